#pragma once

#include "platform/pdf/PdfLibrary.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

/// Renders the pages of one PDF file, from any number of threads at once. Each render runs on a poppler
/// document of its own, taken from a small pool or opened afresh when every one is busy, so a render never
/// waits for another render nor for the window's own document. A render that never ends (poppler can
/// loop for ever on a broken page, deaf to its abort check) keeps its poppler document to itself: the
/// pool merely does without it, and every other page still renders.
class PdfRenderSource {
  public:
    /// A source of that file; nothing is opened yet. The file is opened again for each poppler document,
    /// which is cheap: poppler reads the pages' content only while it renders them.
    explicit PdfRenderSource(QString path);
    ~PdfRenderSource();
    PdfRenderSource(const PdfRenderSource&) = delete;
    PdfRenderSource& operator=(const PdfRenderSource&) = delete;

    /// Asked before a render begins and at poppler's abort checks (every few drawing operations) for as long
    /// as the render may stop there: true stops it, for good. Once the render has drawn a picture it is not
    /// asked again, so an answer true always stops the render.
    using StopCheck = std::function<bool()>;

    /// Whom a render is for. A page read ahead never takes the kept document that has walked farthest: that
    /// one stays for the page the reader asks for next, which then begins at once on a document that knows
    /// the book, whatever the renders ahead hold (one that poppler never finishes).
    enum class For { PageAskedFor, PageAhead };

    /// Renders a page at a resolution in dots per inch. The render stops early, at poppler's next abort
    /// check, once shouldStop answers true: the image is then null and *aborted true. A render that has
    /// drawn a picture (a scanned page's scan, all but the whole of its work) goes on to its end without
    /// asking again, and is whole: so is one that had drawn everything before it was told to stop. A page
    /// outside the document, or a file that cannot be read, gives a null image.
    QImage Render(int index, double xres, double yres, bool antialias, const StopCheck& shouldStop = {},
                  bool* aborted = nullptr, For use = For::PageAskedFor);

    /// A poppler document of the file, one kept idle or loaded now (null when the file cannot be read), for
    /// one thread's use until it is given back. poppler finds a page by walking the book's page tree up to
    /// it, and keeps what it walked (a page near the end of a 3,000-page book takes it as long as drawing
    /// the page): for the page of that index, the document with the least left to walk is taken, and of
    /// those that have (nearly) reached it the one that walked least, which leaves those that walked far to
    /// pages far on.
    /// `walked` gets how far the document taken has walked (-1: nowhere). For a page ahead, the document that
    /// walked farthest is not taken, and one is loaded when no other is kept.
    PopplerDocument Take(int page = -1, int* walked = nullptr, For use = For::PageAskedFor);
    /// Keeps a poppler document of the file for the renders to come (the opening's own, so that the first
    /// render does not load the book again), which has walked the page tree up to the page of index
    /// `walked`; when enough are kept, the one that walked least is let go.
    void Give(PopplerDocument document, int walked = -1);
    /// How far each document kept has walked, for tests.
    std::vector<int> IdleWalks();

  private:
    const QString path_;
    std::mutex mutex_;
    struct Idle {
        PopplerDocument document;
        int walked = -1;
    };
    std::vector<Idle> idle_;
};

}  // namespace platform
