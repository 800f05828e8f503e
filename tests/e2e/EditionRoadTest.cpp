// The edition road through the built program under an X server: a dictionary without index files opens in
// the edition mode, three pages get their headwords typed, "Save" writes them, and back in browse mode those
// words find their pages; edits not saved are asked about before the program quits.
#include "e2e/SampleGroupRoad.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

namespace {

const QString kNovum = QStringLiteral("program/DictionaryGroupFolder/1 Latin/Lexicon Novum/");

class EditionRoadTest : public e2e::SampleGroupRoad {
  protected:
    /// Chooses the group "1 Latin", then its third dictionary, "Lexicon Novum", which has no index files
    /// yet: the window enters the edition mode with one Word row per page. Once another window has opened it,
    /// it has them: it opens in browse mode, and File > "Dictionary edition mode" takes it there.
    void OpenTheNewLexicon(bool indexFilesMade = false) {
        ASSERT_TRUE(e2e::ChooseLexiconNovum(*program)) << program->Output().toStdString();
        if (indexFilesMade) {
            ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Novum"; }))
                << program->Output().toStdString();
            program->ClickControl(QStringLiteral("ファイル"));
            ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
                return s["menuItems"].toObject().contains("Dictionary edition mode");
            })) << program->Output().toStdString();
            program->ClickControl("Dictionary edition mode");
        }
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
            return s["dictionary"] == "Lexicon Novum" && s["mode"] == 1 && s["wordRows"] == 6 && s["wordRow"] == 0;
        })) << program->Output().toStdString();
    }

    /// Types the headword of the chosen row into the edit field (clicked first unless it has the keyboard
    /// already) and presses "Next".
    void GiveHeadword(const QString& word, int nextRow, bool clickTheField = true) {
        if (clickTheField) {
            program->ClickControl("EditTF0");
        }
        program->Type(word);
        program->ClickControl("EditBT0");
        ASSERT_TRUE(program->WaitForState([nextRow](const QJsonObject& s) { return s["wordRow"] == nextRow; }))
            << word.toStdString();
    }

    /// File > "Browse mode" with the mouse, then the new lexicon chosen again (the group's list is read
    /// afresh and its first dictionary chosen).
    void BackToTheNewLexiconInBrowseMode() {
        program->ClickControl(QStringLiteral("ファイル"));
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
            return s["menuItems"].toObject().contains("Browse mode");
        })) << program->Output().toStdString();
        program->ClickControl("Browse mode");
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["mode"] == 0; }))
            << program->Output().toStdString();
        EXPECT_TRUE(program->OpenPopup("DicPU")) << program->Output().toStdString();
        program->Key("Down");
        program->Key("Down");
        program->Key("Return");
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Novum"; }))
            << program->Output().toStdString();
    }

    /// Looks the word up from the search field; true when its page came on screen.
    bool LookUp(const QString& word, int pdfPageNum) {
        program->ClickControl("SearchTF");
        program->Key("ctrl+a");
        program->Type(word);
        program->Key("Return");
        return program->WaitForState([pdfPageNum](const QJsonObject& s) {
            return s["pdfPageNum"] == pdfPageNum && s["pdfViewPage"] == pdfPageNum - 1 &&
                   s["pdfPageRendered"] == true && s["pageAreaVisible"] == true;
        });
    }
};

/// The edition road under a window manager (openbox), as on a desktop: it stacks the windows and gives the
/// keyboard to the window it activates.
class EditionUnderAWindowManagerTest : public EditionRoadTest {
  protected:
    bool UnderWindowManager() const override { return true; }
    // The headword window follows the main window it serves.
    bool WindowsMoveOnPurpose() const override { return true; }

    /// Waits until the window manager stacks the headword window above the main window, and the
    /// headword window is transient for it; false when it never does.
    bool HeadwordWindowFloatsAbove(const QString& mainWindowId) {
        QString strip;
        const bool shown = program->WaitForState([&strip](const QJsonObject& s) {
            strip = s["headwordWindowId"].toString();
            return s["headwordWindowVisible"] == true;
        });
        QElapsedTimer clock;
        clock.start();
        const auto above = [this, &strip, &mainWindowId] {
            const QStringList stack = program->StackingOrder();
            return stack.contains(mainWindowId) && stack.indexOf(strip) > stack.indexOf(mainWindowId);
        };
        while (shown && clock.elapsed() < 60000) {
            if (above() && program->TransientFor(strip) == mainWindowId) {
                return true;
            }
            QThread::msleep(50);
        }
        ADD_FAILURE() << "headword window " << strip.toStdString() << (above() ? " above" : " UNDER") << " main window "
                      << mainWindowId.toStdString()
                      << " (stacked bottom first: " << program->StackingOrder().join(' ').toStdString()
                      << "), transient for " << program->TransientFor(strip).toStdString();
        return false;
    }

    /// The left part of the headword window on screen, where its text stands.
    QImage HeadwordTextOnScreen() {
        const QJsonArray at = program->State()["headwordWindowGeometry"].toArray();
        return program->Grab(QRect(at[0].toInt(), at[1].toInt(), 160, at[3].toInt()));
    }

    /// Waits until the headword window's text on screen differs from what it was; false when it never does.
    bool ScreenChanges(const QImage& before) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            if (HeadwordTextOnScreen() != before) {
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }
};

}  // namespace

TEST_F(EditionRoadTest, HeadwordsGivenAndSavedFindTheirPages) {
    ASSERT_NO_FATAL_FAILURE(OpenTheNewLexicon());
    const QByteArray generated = folder.ReadFile(kNovum + "VelDicHeadWord");
    ASSERT_EQ(generated, "1\n2\n3\n4\n5\n6\n\n\n\n\n\n\n");

    // The dictionary pop-up that had the keyboard went with the browse bar: the headword field has it now.
    ASSERT_NO_FATAL_FAILURE(GiveHeadword("deus", 1, false));
    ASSERT_NO_FATAL_FAILURE(GiveHeadword("dies", 2));
    program->ClickControl("EditTF0");
    program->Type("domus");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["editsUnsaved"] == true; }));
    program->ClickControl("SaveBT0");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["editsUnsaved"] == false; }))
        << program->Output().toStdString();
    EXPECT_EQ(folder.ReadFile(kNovum + "VelDicHeadWord"), "1\n2\n3\n4\n5\n6\nDEUS\nDIES\nDOMUS\n\n\n\n");
    EXPECT_EQ(folder.ReadFile(kNovum + "VelDicHeadWord_1"), generated);
    EXPECT_EQ(folder.ReadFile(kNovum + "VelDicImage"), folder.ReadFile(kNovum + "VelDicImage_1"));

    ASSERT_NO_FATAL_FAILURE(BackToTheNewLexiconInBrowseMode());

    const auto pageArea = [this] { return program->Grab(e2e::ProgramUnderXvfb::RectOf(program->State(), "pageArea")); };
    EXPECT_TRUE(LookUp("dies", 2)) << program->Output().toStdString();
    const QImage second = pageArea();
    EXPECT_GT(e2e::DarkShare(second), 0.0);
    EXPECT_TRUE(LookUp("domus", 3)) << program->Output().toStdString();
    const QImage third = pageArea();
    EXPECT_GT(e2e::DarkShare(third), 0.0);
    EXPECT_NE(second, third);
    EXPECT_TRUE(LookUp("deus", 1)) << program->Output().toStdString();
    // A word after the last headword given stays on the last page that has one.
    EXPECT_TRUE(LookUp("dux", 3)) << program->Output().toStdString();

    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    EXPECT_TRUE(folder.ReadFile("home/Desktop/Folivant2-Error.txt").isEmpty());
}

TEST_F(EditionRoadTest, QuittingWithUnsavedHeadwordsAsksFirst) {
    ASSERT_NO_FATAL_FAILURE(OpenTheNewLexicon());
    program->ClickControl("EditTF0");
    program->Type("deus");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["editsUnsaved"] == true; }));

    // Cancel: the program goes on, in the edition mode, with the edit.
    program->Key("ctrl+q");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["frontWindowClass"] == "QMessageBox"; }))
        << program->Output().toStdString();
    program->Key("Escape");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindowClass"] != "QMessageBox" && s["mode"] == 1 && s["editsUnsaved"] == true;
    })) << program->Output().toStdString();
    EXPECT_EQ(folder.ReadFile(kNovum + "VelDicHeadWord"), "1\n2\n3\n4\n5\n6\n\n\n\n\n\n\n");

    // Yes: saved, then the program ends. (The click gives the window back the keyboard the closed box took.)
    program->ClickControl("EditTF0");
    program->Key("ctrl+q");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["frontWindowClass"] == "QMessageBox"; }))
        << program->Output().toStdString();
    program->Key("alt+y");
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    EXPECT_EQ(folder.ReadFile(kNovum + "VelDicHeadWord"), "1\n2\n3\n4\n5\n6\nDEUS\n\n\n\n\n\n");
}

TEST_F(EditionRoadTest, APageNumberTypedAfterARenumberingFindsThePageItNames) {
    ASSERT_NO_FATAL_FAILURE(OpenTheNewLexicon());
    // Six pages numbered 1 to 6 when the index files were made, with the format "0" (in a file that the
    // program spells "Format").
    ASSERT_EQ(folder.ReadFile(kNovum + "Format"), "0\n");

    // The book's first page is printed 8: the numbers pass ten and take two digits.
    program->ClickControl("Page number");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["editTab"] == 1 && s["pageNumberRow"] == 0;
    })) << program->Output().toStdString();
    program->ClickControl("RecountTF");
    program->Key("ctrl+a");
    program->Type("8");
    program->ClickControl("RecountBV");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["pageNumber"] == "08"; }))
        << program->Output().toStdString();
    program->ClickControl("SaveBT1");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["editsUnsaved"] == false; }))
        << program->Output().toStdString();
    EXPECT_EQ(folder.ReadFile(kNovum + "VelDicHeadWord"), "08\n09\n10\n11\n12\n13\n\n\n\n\n\n\n");
    EXPECT_EQ(folder.ReadFile(kNovum + "Format"), "00");
    EXPECT_EQ(folder.ReadFile(kNovum + "Format_1"), "0\n");

    ASSERT_NO_FATAL_FAILURE(BackToTheNewLexiconInBrowseMode());
    EXPECT_TRUE(LookUp("9", 2)) << program->Output().toStdString();
    EXPECT_EQ(program->State()["searchWord"], "09");
    EXPECT_TRUE(LookUp("13", 6)) << program->Output().toStdString();
    EXPECT_TRUE(LookUp("8", 1)) << program->Output().toStdString();

    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    EXPECT_TRUE(folder.ReadFile("home/Desktop/Folivant2-Error.txt").isEmpty());
}

TEST_F(EditionRoadTest, AHeadwordTypedInAnIjuvDictionaryIsFoundOnItsPage) {
    // The lexicon's letters follow the rule of I for J and U for V.
    folder.WriteFile(kNovum + "IJUV", {});
    ASSERT_NO_FATAL_FAILURE(OpenTheNewLexicon());
    // The dictionary pop-up that had the keyboard went with the browse bar: the headword field has it now.
    ASSERT_NO_FATAL_FAILURE(GiveHeadword("deus", 1, false));
    ASSERT_NO_FATAL_FAILURE(GiveHeadword("dies", 2));
    ASSERT_NO_FATAL_FAILURE(GiveHeadword("vivo", 3));
    program->ClickControl("SaveBT0");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["editsUnsaved"] == false; }))
        << program->Output().toStdString();
    EXPECT_EQ(folder.ReadFile(kNovum + "VelDicHeadWord"), "1\n2\n3\n4\n5\n6\nDEUS\nDIES\nUIUO\n\n\n\n");

    ASSERT_NO_FATAL_FAILURE(BackToTheNewLexiconInBrowseMode());
    EXPECT_TRUE(LookUp("vivo", 3)) << program->Output().toStdString();
    EXPECT_TRUE(LookUp("dies", 2)) << program->Output().toStdString();
    EXPECT_TRUE(LookUp("Vivus", 3)) << program->Output().toStdString();

    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    EXPECT_TRUE(folder.ReadFile("home/Desktop/Folivant2-Error.txt").isEmpty());
}

TEST_F(EditionRoadTest, KeysTypedAfterAClickOnATabGoToThatTabsField) {
    ASSERT_NO_FATAL_FAILURE(OpenTheNewLexicon());
    const int viewerIndex = program->State()["viewerIndex"].toInt();
    const struct {
        const char* tab;
        int index;
        const char* field;
    } clicks[] = {{"Page number", 1, "RecountTF"}, {"Table of contents", 2, "EditTF2"}, {"Word", 0, "EditTF0"}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.tab);
        const auto fieldText = [&click](const QJsonObject& s) {
            return s["fieldTexts"].toObject().value(QLatin1String(click.field)).toString();
        };
        const QString typed = fieldText(program->State()) + "7 ";
        program->ClickControl(click.tab);
        ASSERT_TRUE(program->WaitForState([&click](const QJsonObject& s) { return s["editTab"] == click.index; }))
            << program->Output().toStdString();
        program->Type("7 ");
        // Done once the keys are in the field, or once a Space has switched the viewer.
        program->WaitForState(
            [&](const QJsonObject& s) { return fieldText(s) == typed || s["viewerIndex"] != viewerIndex; });
        const QJsonObject state = program->State();
        EXPECT_EQ(fieldText(state), typed) << "the keys went to " << state["focus"].toString().toStdString();
        EXPECT_EQ(state["viewerIndex"], viewerIndex) << "a Space switched the viewer";
    }
}

TEST_F(EditionUnderAWindowManagerTest, TheHeadwordWindowFloatsAboveTheMainWindowTypedInAndFollowsIt) {
    ASSERT_NO_FATAL_FAILURE(OpenTheNewLexicon());
    const QString first = program->State()["windowId"].toString();
    EXPECT_TRUE(HeadwordWindowFloatsAbove(first));
    // It appeared at its place beside the page, as the main window did at its own.
    EXPECT_EQ(program->WindowMovesOnScreen().join("; ").toStdString(), "");

    // What is typed goes to the headword field, and the headword window on screen shows it.
    const QImage input = HeadwordTextOnScreen();
    program->Type("dies");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["fieldTexts"].toObject()["EditTF0"] == "dies" && s["headwordText"] == "DIES";
    })) << program->Output().toStdString();
    // A click in the main window raises it: the headword window stays above it, its text in sight (drawn
    // soon after the state holds it).
    program->ClickControl("Word");
    EXPECT_TRUE(HeadwordWindowFloatsAbove(first));
    EXPECT_TRUE(ScreenChanges(input)) << "the headword window's text is hidden";

    // A second main window, browsed: the headword window stays with the window in the edition mode.
    program->Key("ctrl+n");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["slot"] == 2 && s["active"] == true; }))
        << program->Output().toStdString();
    const QString second = program->State()["windowId"].toString();
    EXPECT_EQ(program->TransientFor(program->State()["headwordWindowId"].toString()), first);

    // The second window in the edition mode too: the headword window floats above it.
    ASSERT_NO_FATAL_FAILURE(OpenTheNewLexicon(true));
    EXPECT_TRUE(HeadwordWindowFloatsAbove(second));

    // Back to the first window (Window menu, Ctrl+1): it follows, and the keys still go to the field.
    program->Key("ctrl+1");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["slot"] == 1 && s["active"] == true; }))
        << program->Output().toStdString();
    EXPECT_TRUE(HeadwordWindowFloatsAbove(first));
    program->Type("x");
    EXPECT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["slot"] == 1 && s["fieldTexts"].toObject()["EditTF0"] == "diesx" && s["headwordText"] == "DIESX";
    })) << program->Output().toStdString();
}
