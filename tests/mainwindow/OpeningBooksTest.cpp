// Books that open slowly: a window closed while its book opens, dictionaries stepped through while their
// books open, several windows opening at once, and the renders of a first lookup.
#include "MainWindowFixture.h"

#include "display/MyPDFView.h"
#include "platform/pdf/PdfOpener.h"
#include "support/DisplayWaits.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

/// Holds every opening of a book before poppler reads it, until the test opens the gate, as a book that
/// poppler takes long over would; records which books began to open. Shared with the openings' threads,
/// which may outlive the test's use of it.
class OpeningGate {
  public:
    static std::shared_ptr<OpeningGate> Install() {
        auto gate = std::make_shared<OpeningGate>();
        platform::PdfOpener::SetBeforeLoadForTests([gate](const FolderItem& file) { gate->Pass(file); });
        return gate;
    }
    ~OpeningGate() = default;

    void Pass(const FolderItem& file) {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ << file.Parent().Parent().Name();  // the dictionary's folder
        open_.wait(lock, [this] { return opened_; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        opened_ = true;
        open_.notify_all();
    }
    /// The dictionaries whose books began to open, in order.
    QStringList Entered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable open_;
    bool opened_ = false;
    QStringList entered_;
};

}  // namespace

class OpeningBooksTest : public MainWindowFixture {
  protected:
    void TearDown() override {
        if (gate) {
            gate->Open();
            platform::PdfOpener::SetBeforeLoadForTests({});
        }
        MainWindowFixture::TearDown();
    }

    /// Asks the window for the page of the headword in the dictionary of that name, without waiting.
    static void LookUpIn(MainWindow* window, const QString& dictionary, const QString& word) {
        window->DicPU->SetListIndex(window->DicPU->findText(dictionary));
        window->SearchTF->setText(word);
        window->Search();
    }

    std::shared_ptr<OpeningGate> gate;
};

TEST_F(OpeningBooksTest, ClosingAWindowWhileItsBookOpensDoesNotWaitForTheOpening) {
    WriteDictionary("A", "X", {"A", "B"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    gate = OpeningGate::Install();
    LookUpIn(window, "X", "b");
    ASSERT_TRUE(WaitUntil([&] { return !gate->Entered().isEmpty(); }));

    // The gate opens a second after the window begins to close: long after a close that does not wait
    // has ended, well before a close that waits for the opening would give up.
    std::atomic<bool> closing{false};
    std::atomic<bool> openedByThen{false};
    std::thread opener([&] {
        while (!closing) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        openedByThen = true;
        gate->Open();
    });
    QPointer<MainWindow> alive(window);
    closing = true;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool waited = openedByThen;
    opener.join();
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(waited) << "closing the window waited for its book to open";
    // The opening ends by itself and goes nowhere.
    EXPECT_TRUE(WaitUntil([] { return platform::JobsRunning() == 0; }));
}

TEST_F(OpeningBooksTest, SteppingThroughBooksThatOpenSlowlyOpensOneAtATimeAndTheLastAsked) {
    const QStringList dictionaries = {"X1", "X2", "X3", "X4", "X5"};
    for (const QString& name : dictionaries) {
        WriteDictionary("A", name, {"A", "B", "C"});
    }
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    gate = OpeningGate::Install();
    for (const QString& name : dictionaries) {
        LookUpIn(window, name, "c");
    }
    ASSERT_TRUE(WaitUntil([&] { return !gate->Entered().isEmpty(); }));
    QTest::qWait(50);
    EXPECT_EQ(gate->Entered().join(",").toStdString(), "X1") << "a book began to open beside the one held";

    gate->Open();
    WaitForPdf(window);
    ASSERT_TRUE(window->PDFdoc);
    EXPECT_TRUE(window->PDFdocFiPath.contains("/X5/"));
    EXPECT_EQ(window->PDFView->currentPage().index(), 2);
    // The requests in between were replaced, never opened.
    EXPECT_EQ(gate->Entered().join(",").toStdString(), "X1,X5");
}

TEST_F(OpeningBooksTest, OnlyAFewBooksOpenAtOnceInTheWholeProgram) {
    constexpr int kWindows = 5;
    std::vector<MainWindow*> windows;
    for (int i = 0; i < kWindows; ++i) {
        WriteDictionary("A", QStringLiteral("W%1").arg(i), {"A", "B"});
    }
    for (int i = 0; i < kWindows; ++i) {
        windows.push_back(NewWindow());
        ChooseGroup(windows.back(), "A");
    }
    gate = OpeningGate::Install();
    for (int i = 0; i < kWindows; ++i) {
        LookUpIn(windows[i], QStringLiteral("W%1").arg(i), "b");
    }
    ASSERT_TRUE(WaitUntil([&] { return !gate->Entered().isEmpty(); }));
    QTest::qWait(50);
    EXPECT_LT(gate->Entered().size(), kWindows - 1) << gate->Entered().join(",").toStdString();

    gate->Open();
    for (int i = 0; i < kWindows; ++i) {
        SCOPED_TRACE(i);
        WaitForPdf(windows[i]);
        ASSERT_TRUE(windows[i]->PDFdoc);
        EXPECT_EQ(windows[i]->PDFView->currentPage().index(), 1);
    }
}

TEST_F(OpeningBooksTest, ABookPopplerFailsOnCannotBeOpenedAndEveryWindowOpensItsNextBook) {
    // poppler runs out of memory on a hostile book: as many such openings as may run at once, each window's
    // next book must still open.
    const int windowCount = platform::MaxRunning(platform::JobLimit::Opening);
    WriteDictionary("A", "Good", {"A", "B"});
    std::vector<MainWindow*> windows;
    for (int i = 0; i < windowCount; ++i) {
        WriteDictionary("A", QStringLiteral("Bad%1").arg(i), {"A", "B"});
    }
    for (int i = 0; i < windowCount; ++i) {
        windows.push_back(NewWindow());
        ChooseGroup(windows.back(), "A");
    }
    platform::PdfOpener::SetBeforeLoadForTests([](const FolderItem& file) {
        if (file.Parent().Parent().Name().startsWith("Bad")) {
            throw std::bad_alloc();
        }
    });
    for (int i = 0; i < windowCount; ++i) {
        LookUpIn(windows[i], QStringLiteral("Bad%1").arg(i), "b");
    }
    for (int i = 0; i < windowCount; ++i) {
        SCOPED_TRACE(i);
        WaitForPdf(windows[i]);
        EXPECT_FALSE(windows[i]->PDFdoc);
        const QString told = QStringLiteral("The PDF file \"%1\" cannot be opened.")
                                 .arg(windows[i]->CurrentDicItem()->PictureFi.NativePath());
        EXPECT_TRUE(dialogs.shown.contains(told)) << dialogs.shown.join("\n").toStdString();
    }
    for (int i = 0; i < windowCount; ++i) {
        LookUpIn(windows[i], "Good", "b");
    }
    for (int i = 0; i < windowCount; ++i) {
        SCOPED_TRACE(i);
        WaitForPdf(windows[i]);
        ASSERT_TRUE(windows[i]->PDFdoc);
        EXPECT_TRUE(windows[i]->PDFdocFiPath.contains("/Good/"));
        EXPECT_EQ(windows[i]->PDFView->currentPage().index(), 1);
    }
    platform::PdfOpener::SetBeforeLoadForTests({});
}

TEST_F(OpeningBooksTest, AFirstLookupRendersOnlyThePageAskedAndItsNeighbours) {
    // At whole page and at page width: the view's document, settings, scale and page are set in turn.
    for (const char* fitWidth : {"0", "1"}) {
        SCOPED_TRACE(fitWidth);
        const QString name = QStringLiteral("F%1").arg(fitWidth);
        WriteDictionary("A", name, {"A", "B", "C", "D", "E", "F"});
        WritePref("A", QStringLiteral("%1\t1\t%2\n").arg(name, fitWidth).toUtf8());
        MainWindow* window = NewWindow();
        window->Show();
        ChooseGroup(window, "A");
        ASSERT_EQ(window->DicPU->ListIndex(), 0);
        MyPDFView* view = window->PDFView;
        const int before = view->renderer().rendersStarted();
        TypeAndReturn(window, "d");
        ASSERT_EQ(view->currentPage().index(), 3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
        testing_support::WaitUntilIdle(view->renderer());
        // Pages 3, then 4 and 2 rendered ahead; nothing of page 0, nor of page 3 at another size.
        EXPECT_EQ(view->renderer().rendersStarted() - before, 3);
        window->close();
    }
}

TEST_F(OpeningBooksTest, PagesNotMeasuredWhenTheBookOpenedComeLaterAtTheirOwnSize) {
    // Four pages; the last one, far from the page looked up, is a wide page.
    WriteDictionary("A", "X", {"A", "B", "C", "D"});
    const QString book = GroupPath("A") + "/X/mImg/Book.pdf";
    {
        QPdfWriter writer(book);
        writer.setPageSize(QPageSize(QSizeF(300, 400), QPageSize::Point));
        QPainter painter(&writer);
        for (int page = 1; page <= 4; ++page) {
            if (page > 1) {
                if (page == 4) {
                    writer.setPageSize(QPageSize(QSizeF(800, 200), QPageSize::Point));
                }
                writer.newPage();
            }
            painter.drawText(QPointF(20, 40), QStringLiteral("Page %1").arg(page));
        }
    }
    MainWindow* window = NewWindow();
    window->Show();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");
    ASSERT_TRUE(window->PDFdoc);
    // Measured once the page asked for is on screen, and handed to the document on the window's thread.
    ASSERT_TRUE(WaitUntil([&] { return window->PDFdoc->pageSizesKnown(); }));
    EXPECT_EQ(window->PDFdoc->pageSize(3).toSize(), QSize(800, 200));
    EXPECT_EQ(window->PDFdoc->pageSize(0).toSize(), QSize(300, 400));
    window->PDFPage(7);
    const QSizeF row = window->PDFView->rowSizeForPage(window->PDFView->currentPage());
    ASSERT_EQ(window->PDFView->currentPage().index(), 3);
    EXPECT_NEAR(row.width() / row.height(), 4.0, 0.05);
}

TEST_F(OpeningBooksTest, ABookTheWindowNoLongerKeepsIsFreedOnceThePageAskedForIsShown) {
    // A window keeps its last four books open: the fifth pushes the first out.
    const QStringList dictionaries = {"X0", "X1", "X2", "X3", "X4"};
    for (const QString& name : dictionaries) {
        WriteDictionary("A", name, {"A", "B"});
    }
    MainWindow* window = NewWindow();
    window->Show();
    ChooseGroup(window, "A");
    std::weak_ptr<platform::PdfDocument> first;
    for (const QString& name : dictionaries) {
        ChooseDictionary(window, name);
        TypeAndReturn(window, "b");
        ASSERT_TRUE(window->PDFdoc);
        ASSERT_TRUE(WaitUntil([&] { return window->PDFView->isCurrentPageRendered(); })) << name.toStdString();
        if (name == dictionaries.first()) {
            first = window->PDFdoc;
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return first.expired(); })) << "the book no longer kept was never freed";
}
