#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class PdfDocument;
}
namespace testing_support {
class TestFolder;
}

namespace display_testing {

/// Writes a PDF of these pages (one text each) into the folder under a name of its own, and opens it.
std::shared_ptr<platform::PdfDocument> OpenTextPdf(testing_support::TestFolder& folder, const QStringList& pages);

/// Writes a PDF of that many pages, each one large scanned picture (4000 x 5000 grey pixels of noise,
/// which poppler takes tens of milliseconds to draw, between two of its abort checks) and then a few dozen
/// small squares (quick steps, with abort checks between them), and opens it.
std::shared_ptr<platform::PdfDocument> OpenScannedPdf(testing_support::TestFolder& folder, int pages);

/// Writes a PDF of one page of that size in points, filled with one colour, or, with squares above 0, with
/// a checkerboard of squares that many points wide.
bool WritePagePdf(const QString& path, QSizeF points, double squares = 0);

/// Writes a zip archive holding the given entries (a name ending in "/" is a folder entry).
bool WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries);

/// A picture of one colour, encoded in the format its name's extension gives (png, jpg, bmp ...).
QByteArray EncodedPicture(int width, int height, const QColor& color, const char* format = "PNG");

/// A PDF written byte by byte (a few hundred bytes): one page per text, the text on one line, except
/// page endlessPage (from 0), which draws an image that claims 2,147,483,647 rows. poppler reads that
/// image row by row for as long as it claims, without ever asking its abort check: in practice the
/// render of that page never ends, and once begun it never reaches a check (the image is drawn first). The
/// text of that page is drawn too, so it can be found.
QByteArray PdfWithEndlessImage(const QStringList& pageTexts, int endlessPage);

/// A PDF written byte by byte of one page that fills that many small squares, one quick drawing step each:
/// poppler asks its abort check every few squares, and never after a long step, however slow the machine.
QByteArray PdfOfQuickSteps(int squares);

/// Ends the test program when the guarded calls have not returned after some seconds: a call on the
/// window thread that waits for a render that never ends would otherwise hang the whole test run.
class HangGuard {
  public:
    explicit HangGuard(const char* what, int seconds = 60);
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

/// Colour of the pixel of an image, as 0xRRGGBB.
inline unsigned Rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFFu;
}

/// True when two colours differ by at most tolerance in every channel.
bool Near(QRgb a, QRgb b, int tolerance = 24);

}  // namespace display_testing
