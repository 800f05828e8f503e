// Ctrl+C in the search field of the built program under an X server: the selected word goes to the
// clipboard, and no lookup runs (an X server may give the key as the control character 3, Enter's).
#include "e2e/SampleGroupRoad.h"

#include <QJsonObject>
#include <QStandardPaths>

namespace {

class SearchFieldKeysRoadTest : public e2e::SampleGroupRoad {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("xclip").isEmpty()) {
            GTEST_SKIP() << "missing: xclip";
        }
        SampleGroupRoad::SetUp();
    }

    bool TitleEndsWith(const QString& end) {
        return program->WaitForState([&](const QJsonObject&) { return program->WindowTitle().endsWith(end); });
    }
};

TEST_F(SearchFieldKeysRoadTest, CtrlCCopiesTheSelectedWordAndLooksNothingUp) {
    EXPECT_TRUE(program->OpenPopup("DicGrPU")) << program->Output().toStdString();
    program->Key("1");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["group"] == "1 Latin"; }));
    EXPECT_TRUE(program->OpenPopup("DicPU")) << program->Output().toStdString();
    program->Key("L");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Latinum"; }));
    program->Type("amicus");
    program->Key("Return");
    ASSERT_TRUE(TitleEndsWith("; pdf: 4")) << program->WindowTitle().toStdString();
    program->Key("ctrl+Right");
    ASSERT_TRUE(TitleEndsWith("; pdf: 5")) << program->WindowTitle().toStdString();

    program->Key("ctrl+a");
    program->Key("ctrl+c");
    ASSERT_EQ(program->WaitForClipboard([](const QString& text) { return text == "amicus"; }), "amicus");
    // A lookup would have gone back to page 4 before this next page.
    program->Key("ctrl+Right");
    EXPECT_TRUE(TitleEndsWith("; pdf: 6")) << program->WindowTitle().toStdString();
    EXPECT_EQ(program->State()["searchText"], "amicus");
    EXPECT_EQ(program->Quit(), 0);
}

}  // namespace
