/*
 * Builds a temporary program folder with one dictionary group holding one dictionary whose page
 * source is linked to a benchmark file. It opens the application modules on it and makes a main
 * window, then offers waits and timings around that window's PDF view. The constructor writes the
 * index files, points ThisAppModule's folders at the temporary tree, finds the newly made window
 * and selects the group. Settle, WaitUntilShown and Shown drive the event loop until renders
 * finish or a page appears, and PopplerRenderSeconds times poppler directly for comparison.
 * RunScannedBookBenchmarks is the benchmark main: platform, CPU pinning, QApplication, the PDF,
 * then Google Benchmark.
 */
#include "ScannedBookWindow.h"

#include "ScannedBook.h"

#include "app/MainWindowMaker.h"
#include "appservices/ThisAppModule.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"
#include "platform/PopplerPageCount.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfLibrary.h"
#include "text/StringModule.h"

#include <poppler-qt6.h>
#include <sched.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <algorithm>

namespace {

bool WriteLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    // True only when the file opens and a non-empty write succeeds; the lines are joined by
    // newlines, with one trailing newline.
    return file.open(QIODevice::WriteOnly) && file.write((lines.join('\n') + '\n').toUtf8()) > 0;
}

}  // namespace

QString ScannedBookWindow::Headword(int page) {
    return scanned_book::PageMark(page);
}

namespace {

QStringList PdfPageEntries(const QString& fileName, int pages) {
    QStringList entries;
    for (int page = 1; page <= pages; ++page) {
        // The entries are fileName#1 up to fileName#pages, one per page.
        entries << fileName + QStringLiteral("#%1").arg(page);
    }
    return entries;
}

}  // namespace

ScannedBookWindow::ScannedBookWindow(const QString& pdfPath, int pages, const QString& fileName)
    : ScannedBookWindow(pdfPath, fileName, PdfPageEntries(fileName, pages)) {}

ScannedBookWindow::ScannedBookWindow(const QString& sourcePath, const QString& fileName, const QStringList& entries) {
    const QDir dir(root.path());
    // groups/Scans/Book holds the dictionary with its page source in mImg, and
    // prefs/DictionaryGroup holds the group list.
    dir.mkpath(QStringLiteral("groups/Scans/Book/mImg"));
    dir.mkpath(QStringLiteral("prefs/DictionaryGroup"));
    const QString book = dir.filePath(QStringLiteral("groups/Scans/Book"));
    // A symbolic link, so the dictionary reads the source where it lies, without a copy.
    QFile::link(sourcePath, book + QStringLiteral("/mImg/") + fileName);
    QStringList numbers;
    QStringList headwords;
    for (int page = 1; page <= entries.size(); ++page) {
        numbers << QString::number(page);
        headwords << Headword(page);
    }
    // Each index file gets two lists of equal length: VelDicImage the entries twice, and
    // VelDicHeadWord the numbers 1 to n followed by the headwords W0001 onward.
    WriteLines(book + QStringLiteral("/VelDicImage"), entries + entries);
    WriteLines(book + QStringLiteral("/VelDicHeadWord"), numbers + headwords);
    WriteLines(dir.filePath(QStringLiteral("prefs/DictionaryGroup/Scans.text")), {"Book\t1\t0"});

    StringModule::mStrMod_OpenThisModule();
    ThisAppModule::OpenThisAppModule();
    platform::InstallPopplerPageCounter();
    // ThisAppModule's folders are pointed at the temporary tree before the window is made below.
    ThisAppModule::DicGroupeFolder = FolderItem(dir.filePath(QStringLiteral("groups")));
    ThisAppModule::MyPreferencesFolder = FolderItem(dir.filePath(QStringLiteral("prefs")));
    ThisAppModule::MyDicGroupPrefFolder = FolderItem(dir.filePath(QStringLiteral("prefs/DictionaryGroup")));

    // The window made now (another benchmark of the program may have made one before).
    const auto before = ThisAppModule::MainWindows;
    ThisAppModule::MakeMainWindow();
    // Slot 0 is skipped. The first non-null slot whose pointer differs from the copy taken before
    // MakeMainWindow holds the new window.
    for (size_t slot = 1; slot < ThisAppModule::MainWindows.size() && !window; ++slot) {
        if (ThisAppModule::MainWindows[slot] && ThisAppModule::MainWindows[slot] != before[slot]) {
            window = ThisAppModule::MainWindows[slot];
        }
    }
    window->SetWidth(900);
    window->SetHeight(1330);
    window->Show();
    // If the window does not become active, only a warning is given, and the benchmarks run on.
    if (!QTest::qWaitForWindowActive(window)) {
        qWarning("The window did not become active: its menu shortcuts will not reach it.");
    }
    // Selects the first group through the group popup, then puts focus in the search field so key
    // presses reach it.
    window->DicGrPU_MouseDown(0, 0);
    window->DicGrPU->SetListIndex(0);
    window->SearchTF->setFocus();
    Settle();
}

MyPDFView& ScannedBookWindow::View() const {
    return *window->PDFView;
}

int ScannedBookWindow::CurrentIndex() const {
    // -1 while the window holds no document; otherwise the document maps the view's current page
    // to its index.
    return window->PDFdoc ? window->PDFdoc->indexForPage(View().currentPage()) : -1;
}

bool ScannedBookWindow::Shown(int page) const {
    // Page n is index n − 1, and it counts as shown only once its render is ready.
    return CurrentIndex() == page - 1 && View().isCurrentPageRendered();
}

bool ScannedBookWindow::UseUnopenedBook(const QString& pdfPath, int number) {
    // A new name per number gives the window a path it has not opened; the link at mImg/Book.pdf
    // is then replaced to point at it.
    const QString fresh = root.filePath(QStringLiteral("book-%1.pdf").arg(number));
    QFile::remove(fresh);
    // A hard link is tried first; when it fails, e.g. across file systems, the file is copied in
    // full.
    if (::link(QFile::encodeName(pdfPath).constData(), QFile::encodeName(fresh).constData()) != 0 &&
        !QFile::copy(pdfPath, fresh)) {
        return false;
    }
    const QString book = root.filePath(QStringLiteral("groups/Scans/Book/mImg/Book.pdf"));
    QFile::remove(book);
    if (!QFile::link(fresh, book)) {
        return false;
    }
    window->DicGrPU_MouseDown(0, 0);
    window->DicGrPU->SetListIndex(0);
    window->SearchTF->setFocus();
    // Choosing the group again should drop the open book; true if no PDF document is held
    // afterwards.
    return !window->PDFdoc;
}

void ScannedBookWindow::Settle() const {
    QCoreApplication::processEvents();
    // Polls the renderer every 2 ms and handles events between looks until it reports no work.
    while (View().renderer().busy()) {
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
}

void ScannedBookWindow::WaitUntilShown(int page) const {
    while (!Shown(page)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

double ScannedBookWindow::PopplerRenderSeconds(Poppler::Document& document, int index) const {
    // The view goes on rendering the pages around it; poppler alone is timed once they are done.
    Settle();
    const double scale = View().scaleFactor();
    std::unique_ptr<Poppler::Page> page = document.page(index);
    QElapsedTimer timer;
    timer.start();
    // Resolution for the view's present scale, taking 72 dpi as scale 1; e.g. scale 2 renders at
    // 144 dpi.
    QImage image = page->renderToImage(72 * scale, 72 * scale);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Keeps the pixels in use, so the render cannot be optimised away.
    benchmark::DoNotOptimize(image.bits());
    return seconds;
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    // With an even count, the upper of the two middle values: of 4 sorted values, index 2. Returns
    // 0 when empty.
    return times.empty() ? 0.0 : times[times.size() / 2];
}

void ReportAgainstPoppler(benchmark::State& state, const char* name, const std::vector<double>& times,
                          const std::vector<double>& popplerTimes) {
    state.counters[std::string(name) + "_median_ms"] = 1000 * Median(times);
    state.counters["poppler_median_ms"] = 1000 * Median(popplerTimes);
    // A ratio of medians. The divisor is at least 1e-9, so an empty or zero poppler list does not
    // divide by zero.
    state.counters["ratio"] = Median(times) / std::max(Median(popplerTimes), 1e-9);
}

double ResidentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages; times the page size it gives bytes, e.g.
    // 25000 pages of 4096 bytes is 102.4 MB. Returns 0 when the file cannot be read.
    return fields.size() > 1 ? fields[1].toDouble() * sysconf(_SC_PAGESIZE) / 1e6 : 0;
}

int RunScannedBookBenchmarks(int argc, char** argv, const QString& pdfPath, int pages, int distinctScans,
                             bool pinToOneCpu, int scanDpi, bool textLayer) {
    // Set before QApplication is made, since the platform is chosen when it starts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (pinToOneCpu) {
        PinToOneCpu();
    }
    QApplication app(argc, argv);
    // As the program does before any document loads: poppler's first page is drawn once here, not by a
    // yardstick and a render of the program at the same moment (nor timed in either).
    platform::KeepPdfLibraryLoaded();
    // Returns 1, before any benchmark runs, when the PDF cannot be written.
    if (!scanned_book::EnsurePdf(pdfPath, pages, distinctScans, scanDpi, textLayer)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
