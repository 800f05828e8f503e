// The reference windows in the built program under an X server: the lookup window opened from the menu or
// by "of the PDF", its words looked up in a real dictd and in the Latin tool, and the erratum window opened
// by the "Errata" button; what they show read back as the user would copy it.
#include "e2e/ProgramUnderXvfb.h"
#include "e2e/SampleGroupRoad.h"
#include "support/DictdServer.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <vector>

namespace {

class WordLookupRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QStringList missing = e2e::MissingTools();
        if (QStandardPaths::findExecutable("xclip").isEmpty()) {
            missing << "xclip";
        }
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
        }
        server = MakeServer();
        if (!server->Running()) {
            GTEST_SKIP() << server->Error().toStdString();
        }
        ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
        program = std::make_unique<e2e::ProgramUnderXvfb>(folder);
        program->AddEnvironment("FOLIVANT_DICT_SERVER", server->Address());
        ASSERT_TRUE(program->Start()) << program->Output().toStdString();
    }

    /// What the definition area shows once the lookup has been answered, copied as the user copies it:
    /// click in, select all, copy; read once the clipboard holds the part expected (all of it, when it
    /// never comes).
    QString DefinitionShown(const QString& expected) {
        EXPECT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["lookupUnderWay"] == false; }))
            << program->Output().toStdString();
        return CopiedFrom("TA", expected);
    }
    /// Clicks into the control until it has the keyboard, selects all of it and copies it; the clipboard's
    /// text once it holds the part expected (all of it, for a word field), or what it holds when that does
    /// not come within the time given.
    QString CopiedFrom(const QString& control, const QString& expected, int milliseconds = 60000) {
        EXPECT_TRUE(program->FocusControl(control)) << program->Output().toStdString();
        program->Key("ctrl+a");
        program->Key("ctrl+c");
        const bool whole = control == QLatin1String("TF");
        return program->WaitForClipboard(
            [&](const QString& text) { return whole ? text == expected : text.contains(expected); }, milliseconds);
    }
    /// Types a word into the word field over what it held.
    void TypeWord(const QString& word, int delayMs = 30) {
        EXPECT_TRUE(program->FocusControl("TF")) << program->Output().toStdString();
        program->Key("ctrl+a");
        program->Type(word, delayMs);
    }

    virtual std::unique_ptr<testing_support::DictdServer> MakeServer() {
        return std::make_unique<testing_support::DictdServer>(entries);
    }

    testing_support::TestFolder folder;
    testing_support::DictdServer::Entries entries{{"amor", "Love, affection; the god of love."}, {"rosa", "A rose."}};
    std::unique_ptr<testing_support::DictdServer> server;
    std::unique_ptr<e2e::ProgramUnderXvfb> program;
};

}  // namespace

TEST_F(WordLookupRoadTest, AWordLooksUpItsLongestKnownBeginningInDictdAndLatinWordsInTheTool) {
    // "Show DicAppWin ..." from the main window opens the lookup window in front.
    program->ClickControl("SearchTF");
    program->Key("ctrl+d");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindow"] == "Dictionary" && s["frontControls"].toObject().contains("TF");
    })) << program->Output().toStdString();

    // Not a headword itself: its longest known beginning answers.
    TypeWord("amorem");
    program->Key("Return");
    QString shown = DefinitionShown("Love, affection; the god of love.");
    EXPECT_TRUE(shown.contains("Love, affection; the god of love.")) << shown.toStdString();

    // "of the TextField " looks up what the field holds.
    TypeWord("xqzt");
    program->Key("ctrl+shift+alt+d");
    EXPECT_EQ(DefinitionShown("Sorry. No result !"), "Sorry. No result !");

    if (!QStandardPaths::findExecutable("whitakers-words").isEmpty()) {
        // "switch LatinWord" ticks the box; the next lookup goes to the Latin tool.
        EXPECT_TRUE(program->FocusControl("TF")) << program->Output().toStdString();
        program->Key("ctrl+l");
        TypeWord("amo");
        program->Key("Return");
        shown = DefinitionShown("✣✣✣✣✣ WORDS Latin-English ✣✣✣✣✣");
        EXPECT_TRUE(shown.startsWith("✣✣✣✣✣ WORDS Latin-English ✣✣✣✣✣")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("love")) << shown.toStdString();
    }

    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    // Its geometry was written as it closed with the program.
    QFile prefs(folder.PathOf("home/.config/Tamlin_SoftWare/Folivant2/DicAppWinPrefs"));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = prefs.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], "378");
    EXPECT_EQ(lines[3], "600");
}

namespace {

/// The screen rows and columns of one line of dark text in a picture of a page.
struct TextLine {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

/// The lines of text in a picture of a page, from the top: bands of rows holding dark pixels.
std::vector<TextLine> TextLines(const QImage& page) {
    std::vector<TextLine> lines;
    bool inLine = false;
    for (int y = 0; y < page.height(); ++y) {
        int left = -1;
        int right = -1;
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 80) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        if (left < 0) {
            inLine = false;
            continue;
        }
        if (!inLine) {
            lines.push_back({y, y, left, right});
            inLine = true;
        }
        TextLine& line = lines.back();
        line.bottom = y;
        line.left = std::min(line.left, left);
        line.right = std::max(line.right, right);
    }
    return lines;
}

class SampleGroupRoadTest : public WordLookupRoadTest {
  protected:
    void SetUp() override {
        entries = {{"albus", "White."}, {"alius", "Other, another."}, {"amicus", "A friend; friendly."}};
        ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder.PathOf("program")).isEmpty());
        WordLookupRoadTest::SetUp();
    }
    bool OpenLexiconLatinum() { return e2e::OpenLexiconLatinum(*program); }
};

}  // namespace

TEST_F(SampleGroupRoadTest, AWordSelectedOnAPdfPageIsDefinedByTheRealDictd) {
    ASSERT_TRUE(OpenLexiconLatinum()) << program->Output().toStdString();
    program->Type("amicus");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["pdfViewPage"] == 3 && s["pdfPageRendered"] == true && s["pageAreaVisible"] == true;
    })) << program->Output().toStdString();

    // The page shows its title and the headwords ALBUS, ALIUS and AMICUS, one a line: drag across the last.
    const QRect area = e2e::ProgramUnderXvfb::RectOf(program->State(), "pageArea");
    const std::vector<TextLine> lines = TextLines(program->Grab(area));
    ASSERT_EQ(lines.size(), 4u) << program->Output().toStdString();
    const TextLine& amicus = lines.back();
    const int middle = area.top() + (amicus.top + amicus.bottom) / 2;
    program->Drag(QPoint(area.left() + amicus.left - 2, middle), QPoint(area.left() + amicus.right + 3, middle));

    // "of the PDF" writes the selection into the lookup window's word field and looks it up.
    program->Key("ctrl+shift+d");
    program->Key("ctrl+d");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindow"] == "Dictionary" && s["frontControls"].toObject().contains("TA");
    })) << program->Output().toStdString();
    const QString shown = DefinitionShown("A friend; friendly.");
    EXPECT_TRUE(shown.contains("A friend; friendly.")) << shown.toStdString();
    EXPECT_EQ(CopiedFrom("TF", "AMICUS"), "AMICUS");
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}

TEST_F(SampleGroupRoadTest, TheErrataButtonShowsThePagesErratum) {
    ASSERT_TRUE(OpenLexiconLatinum()) << program->Output().toStdString();
    // AGER stands on the third page, the one with an erratum.
    program->Type("ager");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["pdfViewPage"] == 2 && s["pdfPageRendered"] == true;
    })) << program->Output().toStdString();
    // The window's timer finds the erratum and enables the button; a click then opens the erratum window.
    ASSERT_TRUE(e2e::OpenTheErratumWindow(*program)) << program->Output().toStdString();
    const QString shown = CopiedFrom("Viewer", "Page 3: read AEDES.");
    EXPECT_TRUE(shown.contains("Corrigenda")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Page 3: read AEDES.")) << shown.toStdString();
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}

namespace {

/// The lookup window against the English dictionary that Debian's dict-gcide installs.
class GcideLookupRoadTest : public WordLookupRoadTest {
  protected:
    std::unique_ptr<testing_support::DictdServer> MakeServer() override {
        return testing_support::DictdServer::InstalledGcide();
    }
};

}  // namespace

TEST_F(GcideLookupRoadTest, AccentedAndQuotedWordsShowTheirPlainHeadwordsEntries) {
    program->ClickControl("SearchTF");
    program->Key("ctrl+d");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindow"] == "Dictionary" && s["frontControls"].toObject().contains("TF");
    })) << program->Output().toStdString();
    struct Case {
        const char* typed;
        const char* headword;
    };
    // gcide's headwords are plain ASCII: "naïve" used to show "Na", "café" "Ca" (calcium), "æther" nothing.
    for (const Case& c :
         {Case{"naïve", "naive"}, Case{"café", "Caf'e"}, Case{"æther", "AEther"}, Case{"\"naïve\"", "naive"}}) {
        SCOPED_TRACE(c.typed);
        // xdotool types a letter beyond the keyboard's by lending it a spare key for a moment, which is
        // lost when the program reads the key after the moment (a slow build on a loaded machine): the field
        // is read back, and typed again, slower, when a letter went missing.
        QString inField;
        for (int attempt = 0; attempt < 4 && inField != QString::fromUtf8(c.typed); ++attempt) {
            TypeWord(QString::fromUtf8(c.typed), attempt == 0 ? 30 : 150 * attempt);
            // A word typed short never comes: the wait is only long enough for a copy on a busy machine.
            inField = CopiedFrom("TF", QString::fromUtf8(c.typed), 15000);
        }
        ASSERT_EQ(inField, QString::fromUtf8(c.typed)) << "the keys did not type the word";
        program->Key("Return");
        const QString shown = DefinitionShown(QLatin1String(c.headword) + QLatin1Char(' '));
        EXPECT_TRUE(shown.startsWith(QLatin1String(c.headword) + QLatin1Char(' '))) << shown.left(300).toStdString();
    }
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}

namespace {

/// The lookup window under a window manager (openbox), as on a desktop: the manager stacks the windows,
/// raises the one clicked and gives it the keyboard.
class LookupWindowUnderAWindowManagerTest : public e2e::SampleGroupRoad {
  protected:
    void SetUp() override {
        // The lookup window opens where its geometry file says: over the right part of the main windows
        // (which open 700 wide from x = 290), clear of their search fields.
        folder.WriteFile("home/.config/Tamlin_SoftWare/Folivant2/DicAppWinPrefs", "700\n420\n378\n300");
        SampleGroupRoad::SetUp();
    }
    bool UnderWindowManager() const override { return true; }

    /// Waits until the window manager stacks the lookup window above each of the main windows; false when it
    /// never does.
    bool LookupWindowFloatsAbove(const QStringList& mainWindowIds) {
        const QString lookup = program->State()["lookupWindowId"].toString();
        const auto above = [&] {
            const QStringList stack = program->StackingOrder();
            return std::all_of(mainWindowIds.begin(), mainWindowIds.end(), [&](const QString& id) {
                return stack.contains(id) && stack.indexOf(lookup) > stack.indexOf(id);
            });
        };
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (above()) {
                return true;
            }
            QThread::msleep(50);
        }
        ADD_FAILURE() << "lookup window " << lookup.toStdString() << " not above the main windows "
                      << mainWindowIds.join(' ').toStdString()
                      << " (stacked bottom first: " << program->StackingOrder().join(' ').toStdString() << ")";
        return false;
    }

    /// Clicks the search field of the main window in front until it has the keyboard, types the word and
    /// waits until that field holds it; false when it never does.
    bool TypeInTheSearchField(int slot, const QString& word) {
        if (!program->FocusControl("SearchTF")) {
            return false;
        }
        program->Key("ctrl+a");
        program->Type(word);
        return program->WaitForState(
            [&](const QJsonObject& s) { return s["slot"] == slot && s["active"] == true && s["searchText"] == word; });
    }
};

}  // namespace

TEST_F(LookupWindowUnderAWindowManagerTest, ItFloatsAboveTheMainWindowsClickedAndLeavesThemTheKeyboard) {
    // The main window takes the keyboard once the window manager has it on screen; "Show DicAppWin ..."
    // then opens the lookup window in front.
    ASSERT_TRUE(program->FocusControl("SearchTF")) << program->Output().toStdString();
    program->Key("ctrl+d");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindow"] == "Dictionary" && s["lookupWindowVisible"] == true;
    })) << program->Output().toStdString();
    const QString first = program->State()["windowId"].toString();
    // Where its geometry file puts it: the corner of the frame that the window manager puts around it.
    const QString lookup = program->State()["lookupWindowId"].toString();
    QRect frame;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        frame = program->FrameGeometry(lookup);
        if (frame.top() < program->ClientGeometry(lookup).top() && frame.topLeft() == QPoint(700, 420)) {
            break;
        }
        QThread::msleep(50);
    }
    EXPECT_EQ(frame.topLeft(), QPoint(700, 420));

    // A click in the main window gives it the keyboard; the lookup window stays above it.
    EXPECT_TRUE(TypeInTheSearchField(1, "amo")) << program->Output().toStdString();
    EXPECT_TRUE(LookupWindowFloatsAbove({first}));

    // A second main window, clicked: the lookup window floats above both, and the keys go to the one clicked.
    program->Key("ctrl+n");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["slot"] == 2 && s["active"] == true; }))
        << program->Output().toStdString();
    const QString second = program->State()["windowId"].toString();
    EXPECT_TRUE(TypeInTheSearchField(2, "rosa")) << program->Output().toStdString();
    EXPECT_TRUE(LookupWindowFloatsAbove({first, second}));

    // Shown again by its command, it is in front and takes the keyboard.
    program->Key("ctrl+d");
    EXPECT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindow"] == "Dictionary" && s["frontActive"] == true && s["slot"] == 2 && s["active"] == false;
    })) << program->Output().toStdString();
    EXPECT_TRUE(LookupWindowFloatsAbove({first, second}));
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}

namespace {

/// "of the PDF" under a window manager: the word selected on the page goes to the lookup window, whose word
/// field takes the keys typed next.
class OfThePdfUnderAWindowManagerTest : public LookupWindowUnderAWindowManagerTest {
  protected:
    /// Opens the Latin PDF dictionary at AMICUS and drags across that headword on the page; false when the
    /// page never shows it.
    bool ShowAmicus() {
        if (!e2e::OpenLexiconLatinum(*program)) {
            return false;
        }
        program->Type("amicus");
        program->Key("Return");
        return program->WaitForState([](const QJsonObject& s) {
            return s["pdfViewPage"] == 3 && s["pdfPageRendered"] == true && s["pageAreaVisible"] == true;
        });
    }
    /// Drags across the last headword of the page on screen, AMICUS. The headwords stand in the left part of
    /// the page, clear of the lookup window, which its geometry file puts from x = 700 on.
    void SelectAmicus() {
        QRect area = e2e::ProgramUnderXvfb::RectOf(program->State(), "pageArea");
        area.setRight(std::min(area.right(), 690));
        const std::vector<TextLine> lines = TextLines(program->Grab(area));
        ASSERT_EQ(lines.size(), 4u) << program->Output().toStdString();
        const TextLine& amicus = lines.back();
        const int middle = area.top() + (amicus.top + amicus.bottom) / 2;
        program->Drag(QPoint(area.left() + amicus.left - 2, middle), QPoint(area.left() + amicus.right + 3, middle));
    }
    /// "of the PDF", then keys typed as a user types them once the lookup window shows in front with the word;
    /// true once its word field holds the selection with those keys after it.
    bool TypedAfterOfThePdf(const QString& typed) {
        program->Key("ctrl+shift+d");
        // A person types at the window they see: the keys of one who typed before it showed went where the
        // keyboard was, and the window manager hands it to a new window only once that window is on screen.
        if (!program->WaitForState([](const QJsonObject& s) {
                return s["frontWindow"] == "Dictionary" && s["frontActive"] == true && s["lookupWord"] == "AMICUS";
            })) {
            return false;
        }
        program->Type(typed);
        return program->WaitForState([&](const QJsonObject& s) { return s["lookupWord"] == "AMICUS" + typed; }, 20000);
    }
};

}  // namespace

TEST_F(OfThePdfUnderAWindowManagerTest, TheWordFieldTakesTheKeysTypedNextWhetherTheWindowWasOpenOrNot) {
    ASSERT_TRUE(program->FocusControl("SearchTF")) << program->Output().toStdString();
    ASSERT_TRUE(ShowAmicus()) << program->Output().toStdString();

    // The lookup window is not open: it opens in front, active, the keys typed going on in its word field.
    SelectAmicus();
    EXPECT_TRUE(TypedAfterOfThePdf("xq")) << program->Output().toStdString();
    EXPECT_EQ(program->State()["frontWindow"].toString(), "Dictionary");
    EXPECT_EQ(program->State()["searchText"].toString(), "amicus");

    // Open, with the main window active again (clicked): it comes back in front and takes the keys.
    ASSERT_TRUE(program->FocusControl("SearchTF")) << program->Output().toStdString();
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["active"] == true; }));
    SelectAmicus();
    EXPECT_TRUE(TypedAfterOfThePdf("zz")) << program->Output().toStdString();
    EXPECT_EQ(program->State()["frontWindow"].toString(), "Dictionary");
    EXPECT_EQ(program->State()["searchText"].toString(), "amicus");
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}
