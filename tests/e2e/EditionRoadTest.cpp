// The edition road through the built program under an X server: a dictionary without index files opens in
// the edition mode, three pages get their headwords typed, "Save" writes them, and back in browse mode those
// words find their pages; edits not saved are asked about before the program quits.
#include "e2e/SampleGroupRoad.h"

#include <gtest/gtest.h>
#include <QJsonObject>

namespace {

const QString kNovum = QStringLiteral("program/DictionaryGroupFolder/1 Latin/Lexicon Novum/");

class EditionRoadTest : public e2e::SampleGroupRoad {
  protected:
    /// Chooses the group "1 Latin", then its third dictionary, "Lexicon Novum", which has no index files
    /// yet: the window enters the edition mode with one Word row per page.
    void OpenTheNewLexicon() {
        program->ClickControl("DicGrPU");
        program->Key("1");
        program->Key("Return");
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["group"] == "1 Latin"; }))
            << program->Output().toStdString();
        program->ClickControl("DicPU");
        program->Key("Down");
        program->Key("Down");
        program->Key("Return");
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
            return s["dictionary"] == "Lexicon Novum" && s["mode"] == 1 && s["wordRows"] == 6 && s["wordRow"] == 0;
        })) << program->Output().toStdString();
    }

    /// Types the headword of the chosen row into the edit field and presses "Next".
    void GiveHeadword(const QString& word, int nextRow) {
        program->ClickControl("EditTF0");
        program->Type(word);
        program->ClickControl("EditBT0");
        ASSERT_TRUE(program->WaitForState([nextRow](const QJsonObject& s) { return s["wordRow"] == nextRow; }))
            << word.toStdString();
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

}  // namespace

TEST_F(EditionRoadTest, HeadwordsGivenAndSavedFindTheirPages) {
    ASSERT_NO_FATAL_FAILURE(OpenTheNewLexicon());
    const QByteArray generated = folder.ReadFile(kNovum + "VelDicHeadWord");
    ASSERT_EQ(generated, "1\n2\n3\n4\n5\n6\n\n\n\n\n\n\n");

    ASSERT_NO_FATAL_FAILURE(GiveHeadword("deus", 1));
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

    // File > "Browse mode", with the mouse; the group's list is read afresh and its first dictionary chosen,
    // so the user chooses the new lexicon again.
    program->ClickControl(QStringLiteral("ファイル"));
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["menuItems"].toObject().contains("Browse mode");
    })) << program->Output().toStdString();
    program->ClickControl("Browse mode");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["mode"] == 0; }))
        << program->Output().toStdString();
    program->ClickControl("DicPU");
    program->Key("Down");
    program->Key("Down");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Novum"; }))
        << program->Output().toStdString();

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
