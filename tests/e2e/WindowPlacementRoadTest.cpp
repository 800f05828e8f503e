// Where the windows open in the built program under an X server: the main window from a geometry file
// written on a larger screen or damaged, and the erratum window beside a main window right of the middle.
#include "e2e/ProgramUnderXvfb.h"
#include "e2e/SampleGroupRoad.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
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

    /// The program started on the sample groups, in a fresh folder, with the geometry file given (and the
    /// lookup window's, when given); under a window manager (openbox) when asked.
    bool Start(const QByteArray& geometry, bool underWindowManager = false, const QByteArray& lookupGeometry = {}) {
        program.reset();
        folder = std::make_unique<testing_support::TestFolder>();
        if (e2e::CopyProgram(*folder).isEmpty() ||
            sample_data::WriteSampleDictionaryGroups(folder->PathOf("program")).isEmpty()) {
            return false;
        }
        folder->WriteFile(kGeometryFile, geometry);
        if (!lookupGeometry.isNull()) {
            folder->WriteFile("home/.config/Tamlin_SoftWare/Folivant2/DicAppWinPrefs", lookupGeometry);
        }
        program = std::make_unique<e2e::ProgramUnderXvfb>(*folder);
        program->WatchWindowMoves();
        if (underWindowManager) {
            program->UseWindowManager();
        }
        return program->Start();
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

    std::unique_ptr<testing_support::TestFolder> folder;
    std::unique_ptr<e2e::ProgramUnderXvfb> program;
};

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

TEST_F(WindowPlacementRoadTest, TheErratumWindowOpensWithItsWholeFrameOnScreenUnderAWindowManager) {
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty()) {
        GTEST_SKIP() << "missing: openbox or xwininfo";
    }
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
        ASSERT_TRUE(Start(c.geometry, true)) << program->Output().toStdString();
        ASSERT_TRUE(ShowAPageWithAnErratum()) << program->Output().toStdString();
        ASSERT_TRUE(e2e::OpenTheErratumWindow(*program)) << program->Output().toStdString();
        const QString errata = program->State()["frontWindowId"].toString();

        // Its whole frame, the title bar by which it is moved included, is on the screen, and its left edge
        // (the client area's, as the program places its windows) is where the rule puts it; the window manager
        // chose its top.
        const auto placed = [&](const QRect& frame) {
            return kScreen.contains(frame) && program->ClientGeometry(errata).left() == c.left;
        };
        QRect frame = WaitForFrame(errata, placed);
        QRect client = program->ClientGeometry(errata);
        EXPECT_TRUE(kScreen.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_EQ(client.left(), c.left);
        // The window manager did frame it: a title bar stands above the client area.
        EXPECT_LT(frame.top(), client.top());
        // It appeared there, as did the main window: neither jumped into its place once on the screen.
        EXPECT_EQ(program->WindowMovesOnScreen().join("; ").toStdString(), "");

        // Moved by the user, then placed again by the button: the left edge goes back where the rule says, the
        // top stays where the user put it.
        ASSERT_TRUE(program->MoveWindow(errata, QPoint(c.left + 40, 200)));
        const QRect moved = WaitForFrame(errata, [&](const QRect& f) {
            return program->ClientGeometry(errata).topLeft() == QPoint(c.left + 40, 200) && f.top() < 200;
        });
        ASSERT_EQ(program->ClientGeometry(errata).topLeft(), QPoint(c.left + 40, 200));
        ASSERT_TRUE(e2e::OpenTheErratumWindow(*program)) << program->Output().toStdString();
        frame = WaitForFrame(errata, [&](const QRect&) { return program->ClientGeometry(errata).left() == c.left; });
        client = program->ClientGeometry(errata);
        EXPECT_EQ(client.left(), c.left);
        EXPECT_EQ(frame.top(), moved.top());
        EXPECT_TRUE(kScreen.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    }
}

TEST_F(WindowPlacementRoadTest, UnderAWindowManagerTheMainWindowsTitleBarOpensOnScreenAndAPlaceItHadOpensAgainExactly) {
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty()) {
        GTEST_SKIP() << "missing: openbox or xwininfo";
    }
    struct Case {
        const char* what;
        QByteArray geometry;
        std::optional<QPoint> exactly;  ///< where the client area must open; none: wherever the title bar shows
    };
    for (const Case& c : {
             Case{"top 0, as written without a window manager", "100\n0\n700\n550\n0", std::nullopt},
             Case{"dragged above the screen", "100\n-280\n700\n550\n0", std::nullopt},
             Case{"garbage", "left\ntop\nwidth\nheight\n0", std::nullopt},
             Case{"a place it had under this window manager", "100\n120\n700\n550\n0", QPoint(100, 120)},
         }) {
        SCOPED_TRACE(c.what);
        QRect client;
        QRect frame;
        // Opened from the file, then from what it wrote back at the quit: the second time it opens where it was.
        for (const char* round : {"from the file", "from what it wrote back"}) {
            SCOPED_TRACE(round);
            const QByteArray geometry = client.isNull() ? c.geometry : folder->ReadFile(kGeometryFile);
            ASSERT_TRUE(Start(geometry, true)) << program->Output().toStdString();
            ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["windowGeometry"].isArray(); }))
                << program->Output().toStdString();
            const QString window = program->State()["windowId"].toString();
            // Read once the window manager has framed it where the program asked: until it handles the request
            // (late on a busy machine) the window stands where it was made, unmapped. The client area is read
            // before and after the frame, so that both are of one moment.
            QRect openedClient;
            const QRect opened = WaitForFrame(window, [&](const QRect& f) {
                openedClient = program->ClientGeometry(window);
                return f.top() < openedClient.top() && f.contains(openedClient) &&
                       openedClient == RectOfArray(program->State()["windowGeometry"]);
            });
            // The window manager framed it: its title bar stands above the client area, and all of it on screen.
            EXPECT_LT(opened.top(), openedClient.top());
            EXPECT_GE(opened.top(), 0) << "frame " << opened.x() << "," << opened.y() << ", client " << openedClient.x()
                                       << "," << openedClient.y() << ", from \"" << geometry.toStdString() << "\"";
            EXPECT_TRUE(kScreen.contains(opened.topLeft()));
            if (c.exactly) {
                EXPECT_EQ(openedClient.topLeft(), *c.exactly);
            }
            if (!client.isNull()) {
                EXPECT_EQ(openedClient, client);
                EXPECT_EQ(opened, frame);
            }
            // It appeared there: it did not jump into its place once on the screen.
            EXPECT_EQ(program->WindowMovesOnScreen().join("; ").toStdString(), "");
            client = openedClient;
            frame = opened;
            EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
        }
    }
}

TEST_F(WindowPlacementRoadTest, UnderAWindowManagerTheLookupWindowsTitleBarOpensOnScreenFromAFileWithTopZero) {
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty()) {
        GTEST_SKIP() << "missing: openbox or xwininfo";
    }
    // Written where no window manager framed it: its client area at the screen's top.
    ASSERT_TRUE(Start("100\n120\n700\n550\n0", true, "700\n0\n378\n300")) << program->Output().toStdString();
    ASSERT_TRUE(program->FocusControl("SearchTF")) << program->Output().toStdString();
    program->Key("ctrl+d");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindow"] == "Dictionary" && s["lookupWindowVisible"] == true;
    })) << program->Output().toStdString();
    const QString lookup = program->State()["lookupWindowId"].toString();
    QRect client;
    const QRect frame = WaitForFrame(lookup, [&](const QRect& f) {
        client = program->ClientGeometry(lookup);
        return f.top() < client.top() && f.contains(client);
    });
    EXPECT_EQ(frame.top(), 0) << "frame " << frame.x() << "," << frame.y() << ", client " << client.x() << ","
                              << client.y();
    EXPECT_EQ(client.left(), 700);
    EXPECT_EQ(program->WindowMovesOnScreen().join("; ").toStdString(), "");
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}
