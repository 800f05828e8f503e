// Where the windows open in the built program under an X server: the main window from a geometry file
// written on a larger screen or damaged, and the erratum window beside a main window right of the middle.
#include "e2e/ProgramUnderXvfb.h"
#include "e2e/SampleGroupRoad.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

const QString kGeometryFile = QStringLiteral("home/.config/Tamlin_SoftWare/Folivant2/MainWindowPrefs");
const QRect kScreen(0, 0, e2e::XvfbDisplay::kWidth, e2e::XvfbDisplay::kHeight);

QRect RectOfArray(const QJsonValue& value) {
    const QJsonArray r = value.toArray();
    return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
}

class WindowPlacementRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QStringList missing = e2e::MissingTools();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
        }
    }

    /// How the program is started.
    struct Start_ {
        QByteArray geometry;        ///< the geometry file's content
        QByteArray lookupGeometry;  ///< the lookup window's geometry file's; null: none
        std::optional<e2e::WindowManager> windowManager;
        int holdWindowManagerMs = 0;  ///< the window manager held still that long from the program's start
        QSize screen{e2e::XvfbDisplay::kWidth, e2e::XvfbDisplay::kHeight};
    };

    /// The program started on the sample groups, in a fresh folder, with the geometry file given (and the
    /// lookup window's, when given), its windows watched for moves.
    bool Start(const Start_& how) {
        program.reset();
        folder = std::make_unique<testing_support::TestFolder>();
        if (e2e::CopyProgram(*folder).isEmpty() ||
            sample_data::WriteSampleDictionaryGroups(folder->PathOf("program")).isEmpty()) {
            return false;
        }
        folder->WriteFile(kGeometryFile, how.geometry);
        if (!how.lookupGeometry.isNull()) {
            folder->WriteFile("home/.config/Tamlin_SoftWare/Folivant2/DicAppWinPrefs", how.lookupGeometry);
        }
        program = std::make_unique<e2e::ProgramUnderXvfb>(*folder);
        program->WatchWindowMoves();
        program->SetScreenSize(how.screen);
        if (how.windowManager) {
            program->UseWindowManager(*how.windowManager);
            program->HoldWindowManagerStill(how.holdWindowManagerMs);
        }
        return program->Start();
    }
    bool Start(const QByteArray& geometry, bool underWindowManager = false) {
        Start_ how;
        how.geometry = geometry;
        if (underWindowManager) {
            how.windowManager = e2e::WindowManager::Openbox;
        }
        return Start(how);
    }

    /// Opens the Latin PDF dictionary at AGER, whose page has an erratum.
    bool ShowAPageWithAnErratum() {
        if (!e2e::OpenLexiconLatinum(*program)) {
            return false;
        }
        program->Type("ager");
        program->Key("Return");
        return program->WaitForState([](const QJsonObject& s) { return s["pdfViewPage"] == 2; });
    }

    /// Waits until the X server has the window's frame where the condition wants it; the frame last read.
    QRect WaitForFrame(const QString& windowId, const std::function<bool(const QRect&)>& condition) {
        QRect frame;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            frame = program->FrameGeometry(windowId);
            if (condition(frame)) {
                break;
            }
            QThread::msleep(100);
        }
        return frame;
    }

    /// The frame of a window once the window manager has framed it where the program sees it: until it handles
    /// the window (late on a busy machine) the window stands where it was made, unmapped. The client area is read
    /// before and after the frame, so that both are of one moment; `client` gets it.
    QRect FramedWindow(const QString& windowId, QRect* client, const QString& stateRect = QString()) {
        return WaitForFrame(windowId, [&](const QRect& f) {
            *client = program->ClientGeometry(windowId);
            return f.top() < client->top() && f.contains(*client) &&
                   (stateRect.isEmpty() || *client == RectOfArray(program->State()[stateRect]));
        });
    }

    /// What the moves of the windows were over the whole run, once the program has ended: none.
    void ExpectNoWindowMovedAtAll() { EXPECT_EQ(program->WindowMovesOnScreen().join("; ").toStdString(), ""); }

    std::unique_ptr<testing_support::TestFolder> folder;
    std::unique_ptr<e2e::ProgramUnderXvfb> program;
};

/// The roads run under each window manager a user may have, as the desktop of their choice.
class UnderEachWindowManager : public WindowPlacementRoadTest,
                               public ::testing::WithParamInterface<e2e::WindowManager> {
  protected:
    void SetUp() override {
        WindowPlacementRoadTest::SetUp();
        if (!e2e::ProgramUnderXvfb::WindowManagerInstalled(GetParam()) ||
            QStandardPaths::findExecutable("xwininfo").isEmpty()) {
            GTEST_SKIP() << "missing: " << e2e::ProgramUnderXvfb::WindowManagerName(GetParam()).toStdString()
                         << " or xwininfo";
        }
    }
    Start_ Under(const QByteArray& geometry) const {
        Start_ how;
        how.geometry = geometry;
        how.windowManager = GetParam();
        return how;
    }
};

std::string WindowManagerTestName(const ::testing::TestParamInfo<e2e::WindowManager>& info) {
    return e2e::ProgramUnderXvfb::WindowManagerName(info.param).toStdString();
}

}  // namespace

TEST_F(WindowPlacementRoadTest, TheMainWindowOpensOnScreenWhateverTheGeometryFileSays) {
    const QByteArray files[] = {
        "-2000\n200\n800\n600\n0",                            // from a screen left of this one
        "2147483647\n2147483647\n2147483647\n2147483647\n1",  // numbers past any screen
        "3000\n-5000\n800\n600\n0",                           // above and right of the screen
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(Start(file)) << program->Output().toStdString();
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["windowGeometry"].isArray(); }))
            << program->Output().toStdString();
        const QRect window = RectOfArray(program->State()["windowGeometry"]);
        // No larger than the screen, so that nothing of it lies beyond reach for good.
        EXPECT_LE(window.width(), kScreen.width());
        EXPECT_LE(window.height(), kScreen.height());
        // Its top row, and the controls in it, can be seen and reached.
        const QRect topRow(window.left(), window.top(), window.width(), 60);
        EXPECT_GE(topRow.intersected(kScreen).width(), 200) << window.x() << "," << window.y();
        EXPECT_EQ(topRow.intersected(kScreen).height(), 60) << window.x() << "," << window.y();
        EXPECT_TRUE(kScreen.contains(program->RectOf(program->State(), "DicGrPU").center()));
        // A click in it reaches it.
        program->ClickControl("SearchTF");
        EXPECT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["focus"] == "SearchTF"; }))
            << program->Output().toStdString();
        EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();

        // What it writes back opens it where it stood.
        const QList<QByteArray> lines = folder->ReadFile(kGeometryFile).split('\n');
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(QPoint(lines[0].toInt(), lines[1].toInt()), window.topLeft());
        for (const QByteArray& line : lines) {
            bool number = false;
            EXPECT_LE(std::abs(line.toInt(&number)), 32000) << line.toStdString();
            EXPECT_TRUE(number) << line.toStdString();
        }
    }
}

TEST_F(WindowPlacementRoadTest, TheErratumWindowOpensOnScreenBesideAWindowRightOfTheMiddle) {
    // 700 wide at left 500 on a 1280-wide screen: beside it would start at 1220, past the screen's edge.
    ASSERT_TRUE(Start("500\n100\n700\n550\n0")) << program->Output().toStdString();
    ASSERT_TRUE(ShowAPageWithAnErratum()) << program->Output().toStdString();
    ASSERT_TRUE(e2e::OpenTheErratumWindow(*program)) << program->Output().toStdString();
    const QJsonObject state = program->State();
    const QRect errata = RectOfArray(state["frontWindowGeometry"]);
    EXPECT_EQ(errata.width(), 500);
    EXPECT_TRUE(kScreen.contains(QRect(errata.left(), errata.top(), errata.width(), 1)))
        << errata.x() << "," << errata.y();
    // The 500 pixels left of the main window hold it: it hides nothing of the main window.
    const QRect window = RectOfArray(state["windowGeometry"]);
    EXPECT_FALSE(errata.intersects(window)) << errata.x() << "," << errata.y() << " / " << window.x() << ","
                                            << window.y() << " " << window.width() << "x" << window.height();
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}

TEST_P(UnderEachWindowManager, TheErratumWindowOpensWithItsWholeFrameOnScreen) {
    struct Case {
        const char* what;
        QByteArray geometry;
        int left;
    };
    // The screen is 1280 wide. Room (1280 less the main window's width) of 500 or more: 20 right of the main
    // window; less: 600 left of the screen's right edge. Both places hold the 500 wide window on the screen.
    for (const Case& c : {Case{"beside the main window", "20\n120\n700\n550\n0", 20 + 700 + 20},
                          Case{"600 left of the screen's right edge", "40\n120\n900\n550\n0", 1280 - 600}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Start(Under(c.geometry))) << program->Output().toStdString();
        ASSERT_TRUE(ShowAPageWithAnErratum()) << program->Output().toStdString();
        ASSERT_TRUE(e2e::OpenTheErratumWindow(*program)) << program->Output().toStdString();
        const QString errata = program->State()["frontWindowId"].toString();

        // Its whole frame, the title bar by which it is moved included, is on the screen, and its left edge (the
        // frame's, as the program places its windows) is where the rule puts it.
        const auto placed = [&](const QRect& frame) { return kScreen.contains(frame) && frame.left() == c.left; };
        QRect frame = WaitForFrame(errata, placed);
        QRect client = program->ClientGeometry(errata);
        EXPECT_TRUE(kScreen.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_EQ(frame.left(), c.left);
        // The window manager did frame it: a title bar stands above the client area.
        EXPECT_LT(frame.top(), client.top());
        // It appeared there, as did the main window: neither jumped into its place once on the screen.
        EXPECT_EQ(program->WindowMovesOnScreen().join("; ").toStdString(), "");

        // Moved by the user, then placed again by the button: the left edge goes back where the rule says, the
        // top stays where the user put it.
        // Where the frame goes for such a move is the window manager's to say (some take the point for the frame's
        // corner, some for the client area's): wherever it went, away from where the rule puts it.
        ASSERT_TRUE(program->MoveWindow(errata, QPoint(c.left + 40, 200)));
        const QRect moved =
            WaitForFrame(errata, [&](const QRect& f) { return f.left() > c.left + 20 && f.top() > frame.top() + 40; });
        ASSERT_GT(moved.left(), c.left + 20);
        ASSERT_TRUE(e2e::OpenTheErratumWindow(*program)) << program->Output().toStdString();
        frame = WaitForFrame(errata, [&](const QRect& f) { return f.left() == c.left; });
        EXPECT_EQ(frame.left(), c.left);
        EXPECT_EQ(frame.top(), moved.top());
        EXPECT_TRUE(kScreen.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    }
}

TEST_P(UnderEachWindowManager, TheMainWindowsTitleBarOpensOnScreenAndAPlaceItHadOpensAgainExactly) {
    struct Case {
        const char* what;
        QByteArray geometry;
        QPoint exactly;  ///< where the frame's top-left corner must open
    };
    for (const Case& c : {
             Case{"top 0, as written without a window manager", "100\n0\n700\n550\n0", QPoint(100, 0)},
             Case{"dragged above the screen", "100\n-280\n700\n550\n0", QPoint(100, 0)},
             Case{"garbage", "left\ntop\nwidth\nheight\n0", QPoint(0, 0)},
             Case{"a place it had", "100\n120\n700\n550\n0", QPoint(100, 120)},
         }) {
        SCOPED_TRACE(c.what);
        QRect client;
        QRect frame;
        // Opened from the file, then from what it wrote back at the quit: the second time it opens where it was.
        for (const char* round : {"from the file", "from what it wrote back"}) {
            SCOPED_TRACE(round);
            const QByteArray geometry = client.isNull() ? c.geometry : folder->ReadFile(kGeometryFile);
            ASSERT_TRUE(Start(Under(geometry))) << program->Output().toStdString();
            const QString window = program->State()["windowId"].toString();
            QRect openedClient;
            const QRect opened = FramedWindow(window, &openedClient, "windowGeometry");
            // The window manager framed it: its title bar stands above the client area, the frame's corner where
            // the file puts it, on screen.
            EXPECT_LT(opened.top(), openedClient.top());
            EXPECT_EQ(opened.topLeft(), c.exactly) << "frame " << opened.x() << "," << opened.y() << ", client "
                                                   << openedClient.x() << "," << openedClient.y();
            if (!client.isNull()) {
                EXPECT_EQ(openedClient, client);
                EXPECT_EQ(opened, frame);
            }
            client = openedClient;
            frame = opened;
            EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
            // It appeared there, and never moved: it did not jump into its place once on the screen.
            ExpectNoWindowMovedAtAll();
        }
    }
}

TEST_P(UnderEachWindowManager, TheLookupWindowsTitleBarOpensOnScreenFromAFileWithTopZero) {
    // Written where no window manager framed it: at the screen's top.
    Start_ how = Under("100\n120\n700\n550\n0");
    how.lookupGeometry = "700\n0\n378\n300";
    ASSERT_TRUE(Start(how)) << program->Output().toStdString();
    ASSERT_TRUE(program->FocusControl("SearchTF")) << program->Output().toStdString();
    program->Key("ctrl+d");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindow"] == "Dictionary" && s["lookupWindowVisible"] == true;
    })) << program->Output().toStdString();
    const QString lookup = program->State()["lookupWindowId"].toString();
    QRect client;
    const QRect frame = FramedWindow(lookup, &client);
    EXPECT_EQ(frame.topLeft(), QPoint(700, 0))
        << "frame " << frame.x() << "," << frame.y() << ", client " << client.x() << "," << client.y();
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    ExpectNoWindowMovedAtAll();
}

TEST_P(UnderEachWindowManager, OnAShortScreenTheAboutBoxOpensWithItsTitleBarAndCloseOnScreen) {
    // A laptop's screen, the main window from a file written with its top at the screen's.
    Start_ how = Under("100\n0\n700\n550\n0");
    how.screen = QSize(1280, 800);
    ASSERT_TRUE(Start(how)) << program->Output().toStdString();
    const QRect screen(QPoint(0, 0), how.screen);
    QRect client;
    const QRect main = FramedWindow(program->State()["windowId"].toString(), &client, "windowGeometry");
    EXPECT_EQ(main.topLeft(), QPoint(100, 0));

    program->ClickControl("Canvas1");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindow"] == "About Folivant2" && s["frontControls"].toObject().contains("PushButton1");
    })) << program->Output().toStdString();
    const QString about = program->State()["frontWindowId"].toString();
    const QRect box = FramedWindow(about, &client);
    EXPECT_GE(box.top(), 0) << "frame " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_TRUE(screen.contains(box.topLeft()));
    // Where the program sees the box once it is framed, "Close" lies on the screen, and a click on it closes it.
    ASSERT_TRUE(program->WaitForState([&](const QJsonObject& s) {
        return RectOfArray(s["frontWindowGeometry"]) == program->FrameGeometry(about);
    })) << program->Output().toStdString();
    const QRect close = e2e::ProgramUnderXvfb::RectOf(program->State(), "PushButton1");
    EXPECT_TRUE(screen.contains(close)) << close.x() << "," << close.y() << " " << close.width() << "x"
                                        << close.height();
    EXPECT_TRUE(box.contains(close));
    program->Click(close.center());
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["frontWindow"] != "About Folivant2"; }))
        << program->Output().toStdString();
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    ExpectNoWindowMovedAtAll();
}

TEST_P(UnderEachWindowManager, TheHeadwordWindowOpensAtItsPlaceOverThePage) {
    // From a file written with the main window's top at the screen's: the headword window's frame opens 15 below
    // the main window's and 10 right of the page's left edge, on the screen, and stays there.
    ASSERT_TRUE(Start(Under("100\n0\n700\n550\n0"))) << program->Output().toStdString();
    // The new Latin dictionary has no index files yet: it opens in the edition mode, with the headword window.
    ASSERT_TRUE(e2e::ChooseLexiconNovum(*program)) << program->Output().toStdString();
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["dictionary"] == "Lexicon Novum" && s["mode"] == 1 && s["headwordWindowId"].isString();
    })) << program->Output().toStdString();
    QRect client;
    const QRect main = FramedWindow(program->State()["windowId"].toString(), &client, "windowGeometry");
    const QJsonObject state = program->State();
    const QRect page = e2e::ProgramUnderXvfb::RectOf(state, state["viewerIndex"] == 0 ? "viewer" : "Viewer_Canvas");
    QRect stripClient;
    const QRect strip = FramedWindow(state["headwordWindowId"].toString(), &stripClient);
    EXPECT_EQ(strip.topLeft(), QPoint(main.left() + page.left() - client.left() + 10, main.top() + 15))
        << "strip " << strip.x() << "," << strip.y() << ", main " << main.x() << "," << main.y();
    EXPECT_GE(strip.top(), 0);
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    ExpectNoWindowMovedAtAll();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, UnderEachWindowManager,
                         ::testing::Values(e2e::WindowManager::Openbox, e2e::WindowManager::IceWM,
                                           e2e::WindowManager::Fluxbox),
                         WindowManagerTestName);

TEST_F(WindowPlacementRoadTest, AWindowManagerThatAnswersLateOrNotAtAllFramesTheMainWindowWithItsTitleBarOnScreen) {
    struct Case {
        const char* what;
        e2e::WindowManager windowManager;
        int holdMs;
    };
    // twm tells nothing of the frames it puts (no _NET_FRAME_EXTENTS); openbox held still answers nothing while
    // the program starts, as a window manager starting with the desktop session or starved of the processor.
    for (const Case& c :
         {Case{"twm", e2e::WindowManager::Twm, 0}, Case{"openbox held still", e2e::WindowManager::Openbox, 1500}}) {
        SCOPED_TRACE(c.what);
        if (!e2e::ProgramUnderXvfb::WindowManagerInstalled(c.windowManager) ||
            QStandardPaths::findExecutable("xwininfo").isEmpty()) {
            continue;
        }
        Start_ how;
        how.geometry = "100\n0\n700\n550\n0";
        how.windowManager = c.windowManager;
        how.holdWindowManagerMs = c.holdMs;
        ASSERT_TRUE(Start(how)) << program->Output().toStdString();
        QRect client;
        const QRect frame = FramedWindow(program->State()["windowId"].toString(), &client, "windowGeometry");
        EXPECT_LT(frame.top(), client.top());
        EXPECT_EQ(frame.topLeft(), QPoint(100, 0))
            << "frame " << frame.x() << "," << frame.y() << ", client " << client.x() << "," << client.y();
        // It takes a click and the keys typed next.
        ASSERT_TRUE(program->FocusControl("SearchTF")) << program->Output().toStdString();
        program->Type("ager");
        EXPECT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["searchText"] == "ager"; }))
            << program->Output().toStdString();
        EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
        ExpectNoWindowMovedAtAll();
    }
}

TEST_F(WindowPlacementRoadTest, ADamagedGeometryFileIsReportedOverTheMainWindowAndTheProgramGoesOn) {
    if (QStandardPaths::findExecutable("openbox").isEmpty()) {
        GTEST_SKIP() << "missing: openbox";
    }
    struct Case {
        const char* what;
        std::function<void(testing_support::TestFolder&)> make;
        bool unwritable = false;  ///< the close cannot write it back either, and says so
    };
    const Case cases[] = {
        {"empty", [](testing_support::TestFolder& f) { f.WriteFile(kGeometryFile, ""); }},
        {"two lines", [](testing_support::TestFolder& f) { f.WriteFile(kGeometryFile, "100\n120"); }},
        {"binary",
         [](testing_support::TestFolder& f) { f.WriteFile(kGeometryFile, QByteArray::fromHex("00ff017f454c46")); }},
        {"a link to /dev/zero",
         [](testing_support::TestFolder& f) {
             f.MakeFolder(QFileInfo(kGeometryFile).path());
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), f.PathOf(kGeometryFile)));
         }},
        {"a directory", [](testing_support::TestFolder& f) { f.MakeFolder(kGeometryFile); }, true},
    };
    const auto reportInFront = [](const QJsonObject& s) {
        return s["frontWindowClass"] == "QMessageBox" && s["frontText"].toString().startsWith("Something wrong !");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program.reset();
        folder = std::make_unique<testing_support::TestFolder>();
        ASSERT_FALSE(e2e::CopyProgram(*folder).isEmpty());
        ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder->PathOf("program")).isEmpty());
        c.make(*folder);
        // A directory stays in the way: every start reports it, and every start goes on.
        for (const char* start : {"first start", "next start"}) {
            SCOPED_TRACE(start);
            program = std::make_unique<e2e::ProgramUnderXvfb>(*folder);
            program->UseWindowManager();
            ASSERT_TRUE(program->Start()) << program->Output().toStdString();
            // The report stands over the main window, which is on screen already.
            ASSERT_TRUE(program->WaitForState(reportInFront)) << program->Output().toStdString();
            EXPECT_TRUE(program->State()["windowId"].isString());
            program->Key("Return");
            ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
                return s["frontWindowClass"] == "MainWindow" && s["slot"] == 1;
            })) << program->Output().toStdString();
            // The program runs on: its window takes a word.
            ASSERT_TRUE(program->FocusControl("SearchTF")) << program->Output().toStdString();
            program->Type("ager");
            EXPECT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["searchText"] == "ager"; }))
                << program->Output().toStdString();
            if (!c.unwritable) {
                EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
                break;
            }
            // The close cannot write the file back: it says so, and the program then ends.
            program->Key("ctrl+q");
            ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
                return s["frontText"].toString().contains("could not be written");
            })) << program->Output().toStdString();
            program->Key("Return");
            EXPECT_EQ(program->WaitForEnd(60000), 0) << program->Output().toStdString();
        }
    }
}
