// The keyboard after the group and dictionary pop-ups of the built program under an X server: however a
// pop-up's list closes, the word typed next, without a click, goes into the word field and is looked up
// there; no letter of it chooses a dictionary or a group.
#include "e2e/SampleGroupRoad.h"

#include <QJsonObject>
#include <string>

namespace {

class PopupKeyboardRoadTest : public e2e::SampleGroupRoad {
  protected:
    /// Keys sent while a list is open, or while it is closing, would go to the list.
    bool ListClosed() {
        return program->WaitForState([](const QJsonObject& s) { return !s["popupOpen"].toBool(); });
    }

    /// What the user sees and where the keyboard is, for a failure's message.
    std::string Seen() {
        const QJsonObject s = program->State();
        return QStringLiteral("title \"%1\", field \"%2\", dictionary \"%3\", keyboard in \"%4\", list open %5")
            .arg(program->WindowTitle(), s["searchText"].toString(), s["dictionary"].toString(), s["focus"].toString(),
                 s["popupOpen"].toBool() ? "yes" : "no")
            .toStdString();
    }

    /// Types the word and Return, and waits until the window title reports the word's lookup.
    bool LookUp(const QString& word) {
        program->Type(word);
        program->Key("Return");
        const QString report = "◆ ORIGINAL SEARCH ◆ word: " + word.toUpper() + ";";
        return program->WaitForState([&](const QJsonObject&) { return program->WindowTitle().startsWith(report); });
    }
};

TEST_F(PopupKeyboardRoadTest, AWordTypedAfterAPopUpClosesGoesIntoTheWordField) {
    ASSERT_TRUE(program->OpenPopup("DicGrPU")) << program->Output().toStdString();
    program->Key("1");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState(
        [](const QJsonObject& s) { return s["group"] == "1 Latin" && s["currentDicItemNum"].toInt() == 0; }));
    const QString shown = program->State()["dictionary"].toString();
    ASSERT_NE(shown, "Lexicon Latinum") << "the word typed below would not tell a switch to it";

    // The dictionary shown picked again from its own list.
    ASSERT_TRUE(program->OpenPopup("DicPU")) << program->Output().toStdString();
    program->Key("Return");
    ASSERT_TRUE(ListClosed()) << Seen();
    EXPECT_TRUE(LookUp("lexicon")) << Seen();
    EXPECT_EQ(program->State()["searchText"].toString(), "lexicon");
    EXPECT_EQ(program->State()["dictionary"].toString(), shown);

    // The group list closed with Escape: the group shown stays, with its dictionary.
    ASSERT_TRUE(program->OpenPopup("DicGrPU")) << program->Output().toStdString();
    program->Key("Escape");
    ASSERT_TRUE(ListClosed()) << Seen();
    program->Key("ctrl+a");
    EXPECT_TRUE(LookUp("roma")) << Seen();
    EXPECT_EQ(program->State()["searchText"].toString(), "roma");
    EXPECT_EQ(program->State()["dictionary"].toString(), shown);

    // Another dictionary chosen: the keyboard is still in the field.
    ASSERT_TRUE(program->OpenPopup("DicPU")) << program->Output().toStdString();
    program->Key("L");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Latinum"; }));
    ASSERT_TRUE(ListClosed()) << Seen();
    program->Key("ctrl+a");
    EXPECT_TRUE(LookUp("amicus")) << Seen();
    EXPECT_TRUE(program->WaitForState([&](const QJsonObject&) { return program->WindowTitle().endsWith("; pdf: 4"); }))
        << Seen();
    EXPECT_EQ(program->Quit(), 0);
}

}  // namespace
