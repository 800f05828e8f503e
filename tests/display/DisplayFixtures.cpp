/*
 * Builds the inputs the display tests need: PDFs drawn with QPdfWriter or written byte by byte,
 * zip archives through libzip, encoded one-colour pictures, and a colour comparison with a
 * tolerance. The byte-written PDFs share PdfOfObjects, which numbers the given objects from 1 and
 * adds the cross-reference table and trailer that point at them. HangGuard runs a detached thread
 * that waits on a shared flag and ends the whole process if the guard is not destroyed in time.
 */
#include "DisplayFixtures.h"

#include "platform/pdf/PdfDocument.h"
#include "support/PdfFixture.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace display_testing {

std::shared_ptr<platform::PdfDocument> OpenTextPdf(testing_support::TestFolder& folder, const QStringList& pages) {
    // The counter gives each call a new name (doc1.pdf, doc2.pdf ...), so documents opened earlier
    // are never overwritten.
    static int count = 0;
    QString path = folder.PathOf(QString("doc%1.pdf").arg(++count));
    // EXPECT rather than ASSERT because the function returns a value; a failed write is recorded
    // and Open is still tried.
    EXPECT_TRUE(testing_support::WriteTextPdf(path, pages));
    return platform::PdfDocument::Open(FolderItem(path));
}

bool WritePagePdf(const QString& path, QSizeF points, double squares) {
    QPdfWriter writer(path);
    // At 72 units an inch one painter unit is one point, so the rectangles below are given in the
    // page's own points.
    writer.setResolution(72);
    // ExactMatch keeps the size as given instead of rounding it to a nearby standard paper size.
    writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF());
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    painter.fillRect(QRectF(QPointF(0, 0), points), Qt::darkCyan);
    // squares > 0 stops the loops at once for a plain page; with 0, row * squares would stay below
    // the height forever. Rows start their columns at 0 and 1 by turns, giving a checkerboard: 100
    // x 300 points in squares of 5 gives 60 rows.
    for (int row = 0; squares > 0 && row * squares < points.height(); ++row) {
        for (int column = row % 2; column * squares < points.width(); column += 2) {
            painter.fillRect(QRectF(column * squares, row * squares, squares, squares), Qt::yellow);
        }
    }
    return painter.end();
}

std::shared_ptr<platform::PdfDocument> OpenScannedPdf(testing_support::TestFolder& folder, int pages) {
    const QString path = folder.PathOf(QStringLiteral("scanned-%1.pdf").arg(pages));
    {
        QImage scan(4000, 5000, QImage::Format_Grayscale8);
        // A fixed seed makes the noise the same on every run.
        QRandomGenerator random(7);
        for (int y = 0; y < scan.height(); ++y) {
            uchar* line = scan.scanLine(y);
            // Four random bytes per step; 4000 is a multiple of 4, so each copy stays inside the
            // line.
            for (int x = 0; x < scan.width(); x += 4) {
                const quint32 bits = random.generate();
                std::memcpy(line + x, &bits, 4);
            }
        }
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                writer.newPage();
            }
            // One picture object for every page, as the writer stores the same image once.
            painter.drawImage(QRect(QPoint(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size()),
                              scan);
            // 40 squares of 80 in a 10 x 4 grid, 300 apart, their red rising by 6 up to 234.
            for (int square = 0; square < 40; ++square) {
                painter.fillRect(QRect(100 + 300 * (square % 10), 100 + 300 * (square / 10), 80, 80),
                                 QColor(6 * square, 0, 0));
            }
        }
    }
    return platform::PdfDocument::Open(FolderItem(path));
}

namespace {

/// A PDF file of these objects, numbered from 1 in their order (the first is the catalog).
QByteArray PdfOfObjects(const std::vector<QByteArray>& objects) {
    QByteArray pdf = "%PDF-1.4\n";
    // Each object's byte offset is recorded for the cross-reference table.
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Size counts object 0 too; its free entry heads the table. Every entry is 20 bytes: 10 digits
    // of offset, a space, 5 of generation, a space, n or f, a space and a newline.
    pdf += "xref\n0 " + QByteArray::number(static_cast<int>(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(static_cast<int>(objects.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray Stream(const QByteArray& content) {
    // Length counts the content alone, not the newline before endstream.
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

}  // namespace

QByteArray PdfWithEndlessImage(const QStringList& pageTexts, int endlessPage) {
    const int pages = static_cast<int>(pageTexts.size());
    // Objects: 1 catalog, 2 page tree, 3 font, 4 image, then a page and its content for each text.
    std::vector<QByteArray> objects;
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        // Page i is object 5 + 2i and its content 6 + 2i, the order in which they are pushed
        // below; page 0 is 5, its content 6.
        kids += QByteArray::number(5 + 2 * i) + " 0 R ";
    }
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objects.push_back(
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 2147483647 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Length 4 >>\nstream\n\x80\x80\x80\x80\nendstream");
    for (int i = 0; i < pages; ++i) {
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 3 0 R >> "
            "/XObject << /Im0 4 0 R >> >> /Contents " +
            QByteArray::number(6 + 2 * i) + " 0 R >>");
        QByteArray content = "BT /F1 20 Tf 30 350 Td (" + pageTexts[i].toLatin1() + ") Tj ET";
        // With endlessPage outside 0 to pages - 1, no page draws the image.
        if (i == endlessPage) {
            // First: poppler asks its abort check only after a few operations (a text shown counts many).
            content = "q 100 0 0 100 50 50 cm /Im0 Do Q " + content;
        }
        objects.push_back(Stream(content));
    }
    return PdfOfObjects(objects);
}

QByteArray PdfOfQuickSteps(int squares) {
    QByteArray content;
    for (int i = 0; i < squares; ++i) {
        // Squares move 5 points a step, 56 to a row and 76 rows, at x 10 to 285 and y 10 to 385,
        // inside the 300 x 400 page; past 56 x 76 = 4256 squares their places repeat.
        content +=
            QByteArray::number(10 + 5 * (i % 56)) + " " + QByteArray::number(10 + 5 * (i / 56 % 76)) + " 3 3 re f\n";
    }
    return PdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R >>", Stream(content)});
}

// Shared through shared_ptr, so the detached thread still has the flag after the guard is gone.
struct HangGuard::State {
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
};

HangGuard::HangGuard(const char* what, int seconds) : state_(std::make_shared<State>()) {
    std::thread([state = state_, what, seconds] {
        std::unique_lock<std::mutex> lock(state->mutex);
        // wait_for with a predicate returns false only when the time ran out with the flag unset;
        // _Exit then ends the process without running destructors.
        if (!state->done.wait_for(lock, std::chrono::seconds(seconds), [&state] { return state->returned; })) {
            std::fprintf(stderr, "%s: still blocked after %d s\n", what, seconds);
            std::_Exit(1);
        }
    }).detach();
}

HangGuard::~HangGuard() {
    // The flag is set under the lock before the notify, so the watcher cannot miss it between its
    // check and its wait.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->returned = true;
    state_->done.notify_all();
}

bool WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE starts from an empty archive when the file exists.
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return false;
    }
    for (const auto& [name, bytes] : entries) {
        QByteArray utf8 = name.toUtf8();
        if (name.endsWith(QLatin1Char('/'))) {
            zip_dir_add(archive, utf8.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip frees the copy once the archive is written.
        void* copy = std::malloc(std::max<qsizetype>(bytes.size(), 1));
        std::memcpy(copy, bytes.constData(), bytes.size());
        zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
        if (source == nullptr || zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_discard drops the archive without writing anything.
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

QByteArray EncodedPicture(int width, int height, const QColor& color, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 for formats that compress lossily, such as jpg.
    image.save(&buffer, format, 100);
    return bytes;
}

// Only red, green and blue are compared; alpha is ignored.
bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace display_testing
