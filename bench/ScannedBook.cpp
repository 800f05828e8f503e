#include "ScannedBook.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <algorithm>
#include <vector>

namespace scanned_book {

QImage PagePicture(int number) {
    QImage page(kWidth, kHeight, QImage::Format_Grayscale8);
    page.fill(QColor(238, 236, 232));
    QRandomGenerator random(static_cast<quint32>(1000 + number));
    QPainter painter(&page);
    painter.setPen(Qt::NoPen);
    for (int speck = 0; speck < 5000; ++speck) {
        const int grey = 210 + random.bounded(35);
        painter.fillRect(random.bounded(kWidth), random.bounded(kHeight), 5, 5, QColor(grey, grey, grey));
    }
    // Two columns of lines of words, as a printed dictionary page.
    const int columnWidth = 1000;
    for (int column = 0; column < 2; ++column) {
        const int left = 210 + column * (columnWidth + 60);
        for (int top = 250; top < 3200; top += 34) {
            for (int x = left; x < left + columnWidth;) {
                const int word = std::min(35 + random.bounded(170), left + columnWidth - x);
                const int ink = 15 + random.bounded(45);
                painter.fillRect(x, top, word, 21, QColor(ink, ink, ink));
                x += word + 17;
            }
        }
    }
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 60));
    painter.drawText(QRect(0, 3290, kWidth, 160), Qt::AlignCenter, QString::number(number));
    return page;
}

namespace {

QImage Scanned(const QImage& page, int scanDpi) {
    if (scanDpi >= kDpi) {
        return page;
    }
    return page.scaled(kWidth * scanDpi / kDpi, kHeight * scanDpi / kDpi, Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
}

}  // namespace

bool EnsurePdf(const QString& path, int pages, int distinctScans, int scanDpi) {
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
        std::vector<QImage> scans;
        for (int i = 1; i <= distinctScans; ++i) {
            scans.push_back(Scanned(PagePicture(i), scanDpi));
        }
        painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
        for (int number = 1; number <= pages; ++number) {
            if (number > 1) {
                writer.newPage();
            }
            if (scans.empty()) {
                painter.drawImage(QRect(0, 0, kWidth, kHeight), Scanned(PagePicture(number), scanDpi));
            } else {
                // The same picture object for every page of a scan, which the writer then stores once.
                painter.drawImage(QRect(0, 0, kWidth, kHeight), scans[static_cast<size_t>(number % distinctScans)]);
                painter.fillRect(QRect(0, 3290, kWidth, 160), Qt::white);
                painter.drawText(QRect(0, 3290, kWidth, 160), Qt::AlignCenter, QString::number(number));
            }
        }
    }
    QFile::remove(path);
    return QFile::rename(part, path);
}

}  // namespace scanned_book
