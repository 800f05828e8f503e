// The user's road through the built program under an X server: choose a group and a dictionary with the
// mouse and the keyboard, type a headword, press Return, and see its page.
#include "e2e/SampleGroupRoad.h"

#include <gtest/gtest.h>
#include <QJsonObject>

namespace {

class UserRoadTest : public e2e::SampleGroupRoad {
  protected:
    /// Opens a pop-up with a click and chooses its row by the row's first letter.
    void Choose(const QString& popup, const QString& firstLetter) {
        EXPECT_TRUE(program->OpenPopup(popup)) << program->Output().toStdString();
        program->Key(firstLetter);
        program->Key("Return");
    }

    /// The page area as the screen shows it.
    QImage PageArea() {
        const QJsonObject state = program->State();
        return program->Grab(e2e::ProgramUnderXvfb::RectOf(state, "pageArea"));
    }
};

}  // namespace

TEST_F(UserRoadTest, ATypedHeadwordShowsItsPage) {
    // Before any choice the page area is not shown and the title is empty.
    EXPECT_FALSE(program->WindowTitle().contains("CURRENT PAGE"));

    Choose("DicGrPU", "1");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["group"] == "1 Latin"; }))
        << program->Output().toStdString();
    Choose("DicPU", "L");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Latinum"; }))
        << program->Output().toStdString();

    // The focus is in the search field after the choice: the keyboard alone looks the word up.
    program->Type("amicus");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["pdfPageNum"] == 4 && s["pdfViewPage"] == 3 && s["pdfPageRendered"] == true &&
               s["pageAreaVisible"] == true;
    })) << program->Output().toStdString();
    EXPECT_EQ(program->State()["searchWord"], "AMICUS");
    ASSERT_TRUE(program->WaitForState([this](const QJsonObject&) {
        return program->WindowTitle().endsWith("◆ CURRENT PAGE ◆ book: 04; pdf: 4");
    })) << program->WindowTitle().toStdString();
    EXPECT_TRUE(program->WindowTitle().startsWith("◆ ORIGINAL SEARCH ◆ word: AMICUS; hit: ALBUS"));
    const QImage fourth = PageArea();
    EXPECT_GT(e2e::DarkShare(fourth), 0.001);

    // A printed page number, in the same window: another page's pixels.
    program->Key("ctrl+a");
    program->Type("7");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["pdfViewPage"] == 6 && s["pdfPageRendered"] == true && s["searchText"] == "";
    })) << program->Output().toStdString();
    const QImage seventh = PageArea();
    EXPECT_GT(e2e::DarkShare(seventh), 0.001);
    EXPECT_NE(seventh, fourth);

    // A dictionary of pictures in a zip archive: its page shows in the picture canvas.
    Choose("DicPU", "A");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Atlas Antiquus"; }));
    program->ClickControl("SearchTF");
    program->Key("ctrl+a");
    program->Type("gallia");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["viewerIndex"] == 1 && s["canvasHasPicture"] == true && s["pageAreaVisible"] == true;
    })) << program->Output().toStdString();
    EXPECT_TRUE(program->State()["pictureFile"].toString().endsWith(".png"));
    EXPECT_GT(e2e::DarkShare(PageArea()), 0.001);
    ASSERT_TRUE(program->WaitForState([this](const QJsonObject& s) {
        return program->WindowTitle().endsWith("◆ CURRENT PAGE IMAGE: " +
                                               QFileInfo(s["pictureFile"].toString()).fileName());
    })) << program->WindowTitle().toStdString();

    // "Next Dictionary" from its shortcut: the word stays and is looked up in the next dictionary.
    program->Key("ctrl+shift+Down");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["dictionary"] == "Lexicon Latinum" && s["searchWord"] == "GALLIA" && s["pdfViewPage"] == 11 &&
               s["viewerIndex"] == 0 && s["pdfPageRendered"] == true;
    })) << program->Output().toStdString();

    // Quitting writes the group's preference file as the user left it.
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
    EXPECT_EQ(folder.ReadFile("home/.config/Tamlin_SoftWare/Folivant2/DictionaryGroup/1 Latin.text"),
              "Atlas Antiquus\t1\t0\nLexicon Latinum\t1\t0\nLexicon Novum\t0\t0");
}

TEST_F(UserRoadTest, AGreekDictionaryTakesTheLatinTransliteration) {
    Choose("DicGrPU", "2");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Graecum"; }))
        << program->Output().toStdString();
    program->Type("thalassa");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["searchWord"] == "ΘΑΛΑΣΣΑ" && s["pdfViewPage"] == 5 && s["pdfPageRendered"] == true;
    })) << program->Output().toStdString();
    EXPECT_GT(e2e::DarkShare(PageArea()), 0.001);
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}
