#pragma once

#include "OneCpu.h"
#include "ScannedBook.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace Poppler {
class Document;
}

class MainWindow;
class MyPDFView;

/// A program folder with one group ("Scans") holding one dictionary ("Book") whose one PDF is a book of
/// scanned pages, each page's first headword "W0001" and so on, and a main window on it whose PDF view
/// is 900 x 1270, shown and active, with the focus in the search field. The PDF's name in the dictionary
/// chooses the viewer: "Book.pdf" the PDF view, a name such as "Book.scans.pdf" the picture canvas.
struct ScannedBookWindow {
    ScannedBookWindow(const QString& pdfPath, int pages, const QString& fileName = QStringLiteral("Book.pdf"));
    /// The same on a page source of any kind (a PDF, a zip archive of page pictures) linked into the
    /// dictionary as `fileName`, with these page entries.
    ScannedBookWindow(const QString& sourcePath, const QString& fileName, const QStringList& entries);

    /// The headword printed first on page n (from 1), in ascending byte order.
    static QString Headword(int page);

    MyPDFView& View() const;
    /// Page n (from 1) is the view's current page and its pixels are ready.
    bool Shown(int page) const;
    /// The index (from 0) of the view's current page.
    int CurrentIndex() const;
    /// Points the dictionary's PDF at pdfPath by a name the window has never opened (one per number), and
    /// chooses the group again, as a reader does before the first lookup: the window keeps the books it
    /// opened last, known by their resolved path, and the book of the page on screen by the path it was
    /// asked by (the link's, which stays), until the group is chosen. A hard link where the file system allows
    /// it, so that the file's pages stay in the system's cache. True when the window then holds no book.
    bool UseUnopenedBook(const QString& pdfPath, int number);
    /// Lets every render asked for finish and arrive. Sleeps between looks: a busy wait here would take half
    /// the one CPU from the renders.
    void Settle() const;
    /// Handles events until page n (from 1) is shown.
    void WaitUntilShown(int page) const;
    /// poppler's own render of the page (index from 0) at the view's present scale, on this thread, once the
    /// view's renders are done; seconds.
    double PopplerRenderSeconds(Poppler::Document& document, int index) const;

    QTemporaryDir root;
    MainWindow* window = nullptr;
};

/// The resident memory of the process, in MB.
double ResidentMB();

double Median(std::vector<double> times);

/// The main of a scanned-book benchmark: the offscreen platform unless another is set, one CPU when
/// pinToOneCpu, the book's PDF made when missing (distinctScans, scanDpi and textLayer as
/// scanned_book::EnsurePdf takes them), then every benchmark of the program.
int RunScannedBookBenchmarks(int argc, char** argv, const QString& pdfPath, int pages, int distinctScans,
                             bool pinToOneCpu, int scanDpi = scanned_book::kDpi, bool textLayer = false);

/// The counters "<name>_median_ms", "poppler_median_ms" and "ratio" (the first median over poppler's).
void ReportAgainstPoppler(benchmark::State& state, const char* name, const std::vector<double>& times,
                          const std::vector<double>& popplerTimes);
