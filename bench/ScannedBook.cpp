/*
 * Generates repeatable benchmark material: grey page pictures from a generator seeded by the page
 * number, made-up text lines seeded the same way, and A4 PDFs written with QPdfWriter at kDpi.
 * EnsureA4Pdf is the shared writer under EnsureDensePdf (text only) and EnsurePdf (scans,
 * optionally with a text layer). It does nothing when a non-empty file already exists, and it
 * writes to a .part file renamed at the end, so an interrupted run leaves no partial PDF under the
 * final name. The layout constants are shared by PagePicture's word blocks and DrawTextLayer's
 * text, so the two line up.
 */
#include "ScannedBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <algorithm>
#include <vector>

namespace scanned_book {

namespace {

// The two columns of lines of a page, in pixels at kDpi.
constexpr int kColumnWidth = 1000;
constexpr int kFirstLineTop = 250;
constexpr int kLineHeight = 34;
constexpr int kLinesPerColumn = 87;

// Left edge of column 0 or 1: 210 and 210 + 1060 = 1270, leaving a 60-pixel gutter.
int ColumnLeft(int column) {
    return 210 + column * (kColumnWidth + 60);
}

/// Writes the page's text over its scan, each line over a line of word blocks.
void DrawTextLayer(QPainter& painter, int number) {
    const QStringList lines = PageText(number);
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    for (int line = 0; line < lines.size(); ++line) {
        const int column = line / kLinesPerColumn;
        const int top = kFirstLineTop + (line % kLinesPerColumn) * kLineHeight;
        painter.drawText(ColumnLeft(column), top + 21, lines[line]);
    }
    painter.restore();
}

}  // namespace

QString PdfPath(const char* variable, const char* fileName) {
    const QString path = qEnvironmentVariable(variable);
    return path.isEmpty() ? QDir::temp().filePath(QString::fromUtf8(fileName)) : path;
}

QImage PagePicture(int number) {
    QImage page(kWidth, kHeight, QImage::Format_Grayscale8);
    page.fill(QColor(238, 236, 232));
    // Seeded by the page number, so the same number draws the same grain and blocks on every run.
    QRandomGenerator random(static_cast<quint32>(1000 + number));
    QPainter painter(&page);
    painter.setPen(Qt::NoPen);
    for (int speck = 0; speck < 5000; ++speck) {
        const int grey = 210 + random.bounded(35);
        painter.fillRect(random.bounded(kWidth), random.bounded(kHeight), 5, 5, QColor(grey, grey, grey));
    }
    // Two columns of lines of words, as a printed dictionary page.
    for (int column = 0; column < 2; ++column) {
        const int left = ColumnLeft(column);
        for (int top = kFirstLineTop; top < kFirstLineTop + kLinesPerColumn * kLineHeight; top += kLineHeight) {
            for (int x = left; x < left + kColumnWidth;) {
                // Word blocks are 35 to 204 pixels wide and cut short at the column's right edge;
                // the 17-pixel step after each leaves the space between words.
                const int word = std::min(35 + random.bounded(170), left + kColumnWidth - x);
                const int ink = 15 + random.bounded(45);
                painter.fillRect(x, top, word, 21, QColor(ink, ink, ink));
                x += word + 17;
            }
        }
    }
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 60));
    // The page number is centred in a 160-pixel band at the foot of the page.
    painter.drawText(QRect(0, 3290, kWidth, 160), Qt::AlignCenter, QString::number(number));
    return page;
}

QString PageMark(int number) {
    return QStringLiteral("W%1").arg(number, 4, 10, QLatin1Char('0'));
}

QStringList MadeUpLines(int number, quint32 seed, int lines, int width) {
    static const char consonants[] = "bdghklmnprst";
    static const char vowels[] = "aeiou";
    // The seed plus the page number makes each page's lines distinct and repeatable.
    QRandomGenerator random(seed + static_cast<quint32>(number));
    QStringList made;
    for (int line = 0; line < lines; ++line) {
        QString text = line == 0 ? PageMark(number) : QString();
        while (text.size() < width) {
            if (!text.isEmpty()) {
                text += QLatin1Char(' ');
            }
            for (int syllable = 1 + random.bounded(4); syllable > 0; --syllable) {
                text += QLatin1Char(consonants[random.bounded(12)]);
                text += QLatin1Char(vowels[random.bounded(5)]);
            }
        }
        made << text;
    }
    return made;
}

QStringList PageText(int number) {
    // Two columns' worth of lines (174), each at least 40 characters.
    return MadeUpLines(number, 7000, 2 * kLinesPerColumn, 40);
}

namespace {

QImage Scanned(const QImage& page, int scanDpi) {
    // At or above kDpi the full 2480 x 3508 picture is kept; below it both sides scale by integer
    // division, e.g. 200 dpi gives 2480·200/300 = 1653 by 3508·200/300 = 2338.
    if (scanDpi >= kDpi) {
        return page;
    }
    return page.scaled(kWidth * scanDpi / kDpi, kHeight * scanDpi / kDpi, Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
}

}  // namespace

bool EnsureA4Pdf(const QString& path, int pages, const std::function<void(QPainter&, int)>& drawPage) {
    // An existing non-empty file counts as already written; a missing file reports size 0 and is
    // written.
    if (QFileInfo(path).size() > 0) {
        return true;
    }
    const QString part = path + QStringLiteral(".part");
    {
        QPdfWriter writer(part);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(kDpi);
        QPainter painter(&writer);
        for (int number = 1; number <= pages; ++number) {
            // QPdfWriter begins with one page, so only the pages after the first call newPage.
            if (number > 1) {
                writer.newPage();
            }
            drawPage(painter, number);
        }
    }
    // The painter and writer finish the file when the block above ends, before the rename; any old
    // file at path is removed first, because QFile::rename does not overwrite.
    QFile::remove(path);
    return QFile::rename(part, path);
}

bool EnsureDensePdf(const QString& path, int pages) {
    // Shadows the file's 87: each dense page holds 200 lines, columns at x 150 and 1280, rows 31
    // pixels apart from y 200.
    constexpr int kLinesPerColumn = 100;
    return EnsureA4Pdf(path, pages, [](QPainter& painter, int number) {
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 5));
        const QStringList lines = MadeUpLines(number, 90000, 2 * kLinesPerColumn, 60);
        for (int line = 0; line < lines.size(); ++line) {
            const int left = 150 + (line / kLinesPerColumn) * 1130;
            painter.drawText(left, 200 + (line % kLinesPerColumn) * 31, lines[line]);
        }
    });
}

bool EnsurePdf(const QString& path, int pages, int distinctScans, int scanDpi, bool textLayer) {
    std::vector<QImage> scans;
    // The distinct scans are drawn only when the PDF will be written. With distinctScans 0 the
    // vector stays empty, and every page is drawn afresh below.
    if (QFileInfo(path).size() == 0) {
        for (int i = 1; i <= distinctScans; ++i) {
            scans.push_back(Scanned(PagePicture(i), scanDpi));
        }
    }
    return EnsureA4Pdf(path, pages, [&](QPainter& painter, int number) {
        if (scans.empty()) {
            painter.drawImage(QRect(0, 0, kWidth, kHeight), Scanned(PagePicture(number), scanDpi));
        } else {
            // The same picture object for every page of a scan, which the writer then stores once.
            painter.drawImage(QRect(0, 0, kWidth, kHeight), scans[static_cast<size_t>(number % distinctScans)]);
            // The reused scan's own number is covered in white before this page's number is
            // printed.
            painter.fillRect(QRect(0, 3290, kWidth, 160), Qt::white);
            painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
            painter.drawText(QRect(0, 3290, kWidth, 160), Qt::AlignCenter, QString::number(number));
        }
        if (textLayer) {
            DrawTextLayer(painter, number);
        }
    });
}

}  // namespace scanned_book
