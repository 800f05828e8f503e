// Reading a dictionary in the built program under an X server: turn its pages from the keyboard and read
// the title, jump through the contents menu, and switch into edition mode and back through the File menu.
#include "e2e/ProgramUnderXvfb.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>

namespace {

class BrowsingRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QStringList missing = e2e::MissingTools();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
        }
        ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
        ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder.PathOf("program")).isEmpty());
        program = std::make_unique<e2e::ProgramUnderXvfb>(folder);
        ASSERT_TRUE(program->Start()) << program->Output().toStdString();
    }

    /// Opens a pop-up with a click and chooses its row by the row's first letter.
    void Choose(const QString& popup, const QString& firstLetter) {
        EXPECT_TRUE(program->OpenPopup(popup)) << program->Output().toStdString();
        program->Key(firstLetter);
        program->Key("Return");
    }

    /// Waits until the window title ends with the text.
    bool TitleEndsWith(const QString& end) {
        return program->WaitForState([&](const QJsonObject&) { return program->WindowTitle().endsWith(end); });
    }

    /// Opens the File menu with a click and takes its second enabled item ("New main window" is the
    /// first; "Dictionary edition mode" and "Browse mode" are never enabled together).
    void ChooseModeFromFileMenu() {
        program->Click(e2e::ProgramUnderXvfb::RectOf(program->State(), "ファイル").center());
        program->Key("Down");
        program->Key("Down");
        program->Key("Return");
    }

    testing_support::TestFolder folder;
    std::unique_ptr<e2e::ProgramUnderXvfb> program;
};

TEST_F(BrowsingRoadTest, TurnPagesReadTheTitleJumpAndEdit) {
    Choose("DicGrPU", "1");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["group"] == "1 Latin"; }));
    Choose("DicPU", "L");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Latinum"; }));
    program->Type("amicus");
    program->Key("Return");
    ASSERT_TRUE(TitleEndsWith("◆ CURRENT PAGE ◆ book: 04; pdf: 4")) << program->WindowTitle().toStdString();
    const QString lookup = "◆ ORIGINAL SEARCH ◆ word: AMICUS";

    // The page commands' keys, with the focus still in the search field.
    program->Key("ctrl+Right");
    ASSERT_TRUE(TitleEndsWith("◆ CURRENT PAGE ◆ book: 05; pdf: 5")) << program->WindowTitle().toStdString();
    EXPECT_TRUE(program->WindowTitle().startsWith(lookup));
    program->Key("ctrl+Left");
    program->Key("ctrl+Left");
    ASSERT_TRUE(TitleEndsWith("◆ CURRENT PAGE ◆ book: 03; pdf: 3")) << program->WindowTitle().toStdString();
    EXPECT_EQ(program->State()["searchText"], "amicus");
    EXPECT_EQ(program->State()["currentNum"].toInt() % 12, 3);  // the looked-up entry stays

    // The contents menu: its second row ("Littera B") goes to the page where B begins.
    EXPECT_TRUE(program->OpenPopup("ContentsBV")) << program->Output().toStdString();
    program->Key("Down");
    program->Key("Down");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["pdfViewPage"] == 8 && s["pdfPageRendered"] == true;
    })) << program->Output().toStdString();
    ASSERT_TRUE(TitleEndsWith("◆ CURRENT PAGE ◆ book: 09; pdf: 9")) << program->WindowTitle().toStdString();

    // Edition mode: the page view makes room for the edition panel.
    const QJsonArray browsing = program->State()["controls"].toObject()["viewer"].toArray();
    ChooseModeFromFileMenu();
    // The keyboard goes to the headword field of tab "Word" (the one edit field on that tab), where the user
    // types next.
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["mode"] == 1 && s["editTab"] == 0 && s["focus"] == "EditTF";
    })) << program->Output().toStdString();
    const QJsonArray editing = program->State()["controls"].toObject()["viewer"].toArray();
    EXPECT_EQ(editing[0].toInt(), browsing[0].toInt() + 400);
    EXPECT_EQ(editing[2].toInt(), browsing[2].toInt() - 400);

    // And back: the group's first dictionary opens and looks the word up.
    ChooseModeFromFileMenu();
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["mode"] == 0 && s["dictionary"] == "Atlas Antiquus" && s["viewerIndex"] == 1 &&
               s["canvasHasPicture"] == true && s["focus"] == "SearchTF";
    })) << program->Output().toStdString();
    EXPECT_EQ(program->State()["controls"].toObject()["Viewer_Canvas"].toArray(), browsing);
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}

}  // namespace
