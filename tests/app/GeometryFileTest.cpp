// The geometry file "MainWindowPrefs": reading with its screen checks, writing, and the 5K switch.
#include "AppFixture.h"

#include "platform/PlatformErrors.h"
#include "support/UnansweredFifo.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <optional>

// Each test starts with the test folders opened and one screen whose usable area begins 25 pixels
// down. The helpers read and write the main windows' geometry file as raw bytes, so a test can put
// any content there, malformed included, before a window reads it.
class GeometryFileTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenFolders();
        platform::OverrideScreens(std::vector<QRect>{QRect(0, 25, 1400, 875)});
    }
    void WritePrefs(const QByteArray& bytes) {
        folder.WriteFile("config/Tamlin_SoftWare/Folivant2/MainWindowPrefs", bytes);
    }
    QByteArray ReadPrefs() const { return folder.ReadFile("config/Tamlin_SoftWare/Folivant2/MainWindowPrefs"); }
    /// A window that could not read its file reports it from the event loop, once it is made: the reports made by
    /// then, after the window's making is done.
    const QStringList& ReportsOnceMade() {
        // Two rounds of the event loop, so a report posted while the first round runs is also
        // shown before the list is returned.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return dialogs.shown;
    }
};

TEST_F(GeometryFileTest, ReadingAppliesTheLinesAndTheScreenChecks) {
    struct Case {
        QByteArray file;
        int screenHeight;
        QRect expected;  // left, top, width, height
        bool fiveK;
    };
    // A top above the screen's area goes to the area's top; the window's top is that of its frame, title bar
    // included, so that is what stands there.
    const int belowTheTop = 25;
    // Worked cases: a top of 0 or -5.5 lies above the area's top of 25 and becomes 25. A left of
    // 100.9 is expected as 100. A top of 300 with height 700 ends at 1000, past the area's bottom
    // at 900, but 700 fits in 875, so it is kept. Lines after the fifth are ignored, and the CRLF
    // file is expected to leave FiveK off.
    const Case cases[] = {
        {"100\n200\n800\n600\n1", 875, QRect(100, 200, 800, 600), true},
        {"100\n0\n800\n600\n0", 875, QRect(100, belowTheTop, 800, 600), false},
        {"100\n300\n800\n700\n1", 875, QRect(100, 300, 800, 700), true},  // past the bottom, not larger: kept
        {"100.9\n-5.5\n800\n600\n1", 875, QRect(100, belowTheTop, 800, 600), true},
        {"100\r\n200\r\n800\r\n600\r\n1\r\n", 875, QRect(100, 200, 800, 600), false},
        {"100\n200\n800\n600\n1\nextra\nlines", 875, QRect(100, 200, 800, 600), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        platform::OverrideScreens(std::vector<QRect>{QRect(0, 25, 1400, c.screenHeight)});
        // Starts the flag at the opposite of what the case expects, so a pass shows that the file
        // set it, not a value left from the previous case.
        ThisAppModule::FiveK = !c.fiveK;
        WritePrefs(c.file);
        MainWindow* window = NewWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(QRect(window->Left(), window->Top(), window->Width(), window->Height()), c.expected);
        EXPECT_EQ(ThisAppModule::FiveK, c.fiveK);
        EXPECT_EQ(window->FiveKSel->SegmentSelected(0), c.fiveK);
        CloseAllMainWindows();
    }
    // None of these files counts as damaged, so no report is expected for any of them.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(GeometryFileTest, TheWindowOpensWhereItsTopRowCanBeSeen) {
    struct Case {
        const char* what;
        QByteArray file;
        QPoint expected;  // left, top
        bool reported;
    };
    // At the screen's left edge, the frame's left border with it.
    const int left = 0;
    // Worked cases: a top of 5000 is below every screen, so the window is moved up until its
    // 600-pixel height ends at the main area's bottom, 25 + 875 = 900, giving 300. A left of 3000
    // is right of both screens and goes to 1400 - 800 = 600. A left of -500 leaves 300 of its 800
    // pixels showing and is kept.
    const Case cases[] = {
        {"from a screen left of this one", "-2000\n200\n800\n600\n1", QPoint(left, 200), false},
        {"below every screen: wholly on the main screen", "100\n5000\n800\n600\n1", QPoint(100, 900 - 600), false},
        {"right of the main screen, on the second one", "1500\n100\n800\n600\n1", QPoint(1500, 100), false},
        {"right of both screens", "3000\n100\n800\n600\n1", QPoint(600, 100), false},
        {"partly out, its top row still shown wide enough", "-500\n100\n800\n600\n1", QPoint(-500, 100), false},
        {"a short file", "-2000\n200\n800", QPoint(left, 200), true},
    };
    // Set once for every case: the main screen as in SetUp and a second one from x 1400 to 2400,
    // whose area starts at y 0.
    platform::OverrideScreens(std::vector<QRect>{QRect(0, 25, 1400, 875), QRect(1400, 0, 1000, 700)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.shown.clear();
        WritePrefs(c.file);
        MainWindow* window = NewWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(QPoint(window->Left(), window->Top()), c.expected);
        // Left and Top are the frame's corner, title bar and border included, not the client
        // area's.
        EXPECT_EQ(window->frameGeometry().topLeft(), c.expected);
        EXPECT_EQ(window->Width(), 800);
        EXPECT_EQ(ReportsOnceMade().size(), c.reported ? 1 : 0);
        CloseAllMainWindows();
    }
}

// Measures on a first window what the menu bar and the platform's frame add. It then checks that a
// window too large for its screen fills that screen at most, that the close writes the fitted size
// back, and that the written file gives the same frame again.
TEST_F(GeometryFileTest, AWindowLargerThanItsScreenIsFittedToItAndWrittenBackFitted) {
    // The menu bar is part of the window the screen must hold, not of the file's height; so is the frame that
    // the platform puts around the window.
    int menuBar = 0;
    QMargins frame;
    {
        MainWindow* window = NewWindow();
        // Height excludes the menu bar, so the window's geometry height less Height is the menu
        // bar's height.
        menuBar = window->geometry().height() - window->Height();
        frame = window->windowHandle()->frameMargins();
        CloseAllMainWindows();
    }
    struct Case {
        const char* what;
        std::vector<QRect> screens;
        QByteArray file;
        QRect whole;  ///< the window with its frame
    };
    const QRect main(0, 25, 1400, 875);
    const QRect second(1400, 25, 1000, 700);
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // Worked cases: a file 900 high on the 875-high main screen gets a whole frame from y 25 to
    // 900. A left of -2000 with width 5000 becomes the full 1400 width at x 0, its 600 height
    // kept. A window 1200 by 900 at x 1500 opens on the second screen and takes all of it.
    const Case cases[] = {
        {"a damaged file",
         {QRect(0, 25, 1600, 700)},
         "2147483647\n2147483647\n2147483647\n2147483647\n1",
         QRect(0, 25, 1600, 700)},
        {"taller than the screen", {main}, "100\n300\n800\n900\n1", QRect(100, 25, 800 + frameWidth, 875)},
        {"as high as the screen, with the menu bar beyond it",
         {QRect(0, 25, 1400, 700)},
         "100\n50\n800\n800\n1",
         QRect(100, 25, 800 + frameWidth, 700)},
        {"wider than the screen: the height kept",
         {main},
         "-2000\n200\n5000\n600\n1",
         QRect(0, 200, 1400, 600 + menuBar + frameHeight)},
        {"larger than the second screen, on which it opens", {main, second}, "1500\n100\n1200\n900\n1", second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::OverrideScreens(c.screens);
        WritePrefs(c.file);
        MainWindow* window = NewWindow();
        ASSERT_TRUE(window);
        const QRect client = c.whole.marginsRemoved(frame);
        EXPECT_EQ(window->frameGeometry(), c.whole);
        EXPECT_EQ(window->geometry(), client);
        window->close();
        // The frame's left and top are written, but the client's width and the client's height
        // less the menu bar, the same form in which the lines were read.
        EXPECT_EQ(ReadPrefs(), QStringLiteral("%1\n%2\n%3\n%4\n1")
                                   .arg(c.whole.left())
                                   .arg(c.whole.top())
                                   .arg(client.width())
                                   .arg(client.height() - menuBar)
                                   .toUtf8());

        // Read again, the file written gives the same window.
        MainWindow* next = NewWindow();
        EXPECT_EQ(next->frameGeometry(), c.whole);
        CloseAllMainWindows();
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// With every number at the int maximum, the window fills its screen from the frame's corner and
// stays within 8192 each way. The close writes five lines of plain integers no larger than 32000
// in size, which a second window reads back to the same place.
TEST_F(GeometryFileTest, NumbersPastAnyScreenAreBoundedAndWrittenBackReadable) {
    WritePrefs("2147483647\n2147483647\n2147483647\n2147483647\n1");
    MainWindow* window = NewWindow();
    ASSERT_TRUE(window);
    // Larger than the screen: its frame's top-left corner at the screen's.
    EXPECT_EQ(QPoint(window->Left(), window->Top()), QPoint(0, 25));
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(0, 25));
    EXPECT_LE(window->Width(), 8192);
    EXPECT_LE(window->Height(), 8192);
    window->close();
    const QList<QByteArray> lines = ReadPrefs().split('\n');
    // Five parts from splitting on newlines means five lines with no newline after the last.
    ASSERT_EQ(lines.size(), 5);
    for (const QByteArray& line : lines.mid(0, 4)) {
        bool number = false;
        EXPECT_LE(std::abs(line.toInt(&number)), 32000) << line.toStdString();
        EXPECT_TRUE(number) << line.toStdString();
    }

    // Read again, that file puts the window where it stood.
    MainWindow* next = NewWindow();
    EXPECT_EQ(QPoint(next->Left(), next->Top()), QPoint(lines[0].toInt(), lines[1].toInt()));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(GeometryFileTest, WithoutAFileTheWindowKeepsItsDesignSize) {
    MainWindow* window = NewWindow();
    EXPECT_EQ(window->Width(), 700);
    EXPECT_EQ(window->Height(), 550);
    EXPECT_FALSE(ThisAppModule::FiveK);
}

// Left, top and width are applied. The height line is missing, and with no fifth line the FiveK
// value set before stays true. One report follows.
TEST_F(GeometryFileTest, ShortFileAppliesTheLinesBeforeTheMissingOneAndIsReported) {
    WritePrefs("120\n140\n900");
    ThisAppModule::FiveK = true;
    MainWindow* window = NewWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Left(), 120);
    EXPECT_EQ(window->Top(), 140);
    EXPECT_EQ(window->Width(), 900);
    EXPECT_TRUE(ThisAppModule::FiveK);
    ASSERT_EQ(ReportsOnceMade().size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith("Something wrong !\n"));
}

// Each case leaves something unusable at the file's name. The window must still open, visible and
// 700 wide, and show no report while being made. One report must follow, and its handler must see
// a numbered window already visible. Where the file held a place, the window takes it and the
// close writes it back.
TEST_F(GeometryFileTest, ADamagedFileIsReportedOverTheOpenWindowWhichKeepsWhatTheFileGave) {
    const QString relative = QStringLiteral("config/Tamlin_SoftWare/Folivant2/MainWindowPrefs");
    const QString path = folder.PathOf(relative);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::optional<QPoint> place;  ///< where the file's lines put the window
    };
    const Case cases[] = {
        {"empty", [&] { WritePrefs(""); }, std::nullopt},
        {"two lines", [&] { WritePrefs("100\n120"); }, QPoint(100, 120)},
        {"four lines", [&] { WritePrefs("100\n120\n700\n550"); }, QPoint(100, 120)},
        {"binary",
         [&] {
             WritePrefs(
                 QByteArray("\x7f"
                            "ELF\x02\x01\x00\x00\xff\xfe",
                            10));
         },
         std::nullopt},
        {"a directory", [&] { folder.MakeFolder(relative); }, std::nullopt},
        {"a link to /dev/zero", [&] { QFile::link(QStringLiteral("/dev/zero"), path); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both a folder and a file or link left by the previous case are removed, so each case
        // starts with nothing at the name.
        QDir(path).removeRecursively();
        QFile::remove(path);
        c.make();
        dialogs.shown.clear();
        bool windowOnScreen = false;
        // Runs at the moment a report is shown and records whether any window in the module's
        // slots with an ID number above 0 was visible then.
        dialogs.onShown = [&](const QString&) {
            for (const auto& slot : ThisAppModule::MainWindows) {
                windowOnScreen = windowOnScreen || (slot && slot->isVisible() && slot->MyMainWinIDNum > 0);
            }
        };
        MainWindow* window = NewWindow();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        // Nothing is reported while the window is being made; once made, the report comes over it.
        EXPECT_TRUE(dialogs.shown.isEmpty());
        ASSERT_GE(ReportsOnceMade().size(), 1);
        EXPECT_TRUE(dialogs.shown[0].startsWith("Something wrong !\n")) << dialogs.shown[0].toStdString();
        dialogs.onShown = nullptr;
        // The report stands over the window, made and in its slot: answered, it leaves the window open, not the
        // program without one.
        EXPECT_TRUE(windowOnScreen);
        if (c.place) {
            EXPECT_EQ(QPoint(window->Left(), window->Top()), *c.place);
        }
        EXPECT_EQ(window->Width(), 700);
        window->close();
        if (c.place) {
            // The place the file gave is kept in what the close writes.
            EXPECT_TRUE(ReadPrefs().startsWith(QStringLiteral("%1\n%2\n").arg(c.place->x()).arg(c.place->y()).toUtf8()))
                << ReadPrefs().toStdString();
        }
        CloseAllMainWindows();
    }
}

TEST_F(GeometryFileTest, WrittenAtCloseAndReadByTheNextWindow) {
    MainWindow* window = NewWindow();
    window->SetLeft(130);
    window->SetTop(160);
    window->SetWidth(820);
    window->SetHeight(640);
    window->FiveKSel->Click(0);
    EXPECT_TRUE(ThisAppModule::FiveK);
    window->close();
    EXPECT_EQ(ReadPrefs(), QByteArray("130\n160\n820\n640\n1"));

    MainWindow* next = NewWindow();
    EXPECT_EQ(QRect(next->Left(), next->Top(), next->Width(), next->Height()), QRect(130, 160, 820, 640));
    // The segment is cleared and its action is then called directly, where the first window used
    // Click.
    next->FiveKSel->SetSegmentSelected(0, false);
    next->FiveKSel_Action(0);
    EXPECT_FALSE(ThisAppModule::FiveK);
    next->close();
    EXPECT_EQ(ReadPrefs(), QByteArray("130\n160\n820\n640\n0"));
}

// The folder is made at the file's name after the window opened, so only the write at close fails.
// The one report names the path and the system's reason.
TEST_F(GeometryFileTest, AGeometryFileThatCannotBeWrittenIsReportedWithTheReason) {
    MainWindow* window = NewWindow();
    const QString path = folder.MakeFolder("config/Tamlin_SoftWare/Folivant2/MainWindowPrefs");
    window->close();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(path + "\" could not be written: Is a directory"))
        << dialogs.shown[0].toStdString();
}

// An open for reading on a FIFO blocks until a writer comes. The window must refuse it as not a
// regular file, keep its 700 design width and report once. fifo.Rescued() staying false shows that
// no wait took place.
TEST_F(GeometryFileTest, AGeometryFileThatIsNoRegularFileIsReportedAndNeverWaitedOn) {
    const QString path = folder.PathOf("config/Tamlin_SoftWare/Folivant2/MainWindowPrefs");
    testing_support::UnansweredFifo fifo(path);
    ASSERT_TRUE(fifo.Made());
    MainWindow* window = NewWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Width(), 700);
    EXPECT_FALSE(fifo.Rescued()) << "the window waited on the FIFO";
    ASSERT_EQ(ReportsOnceMade().size(), 1);
    EXPECT_TRUE(
        dialogs.shown[0].contains(QStringLiteral("\"%1\" could not be read: it is not a regular file").arg(path)))
        << dialogs.shown[0].toStdString();
}
