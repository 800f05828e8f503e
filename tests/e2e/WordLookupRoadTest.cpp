// The word lookup window in the built program under an X server: opened from the menu, a word typed and
// looked up in a real dictd, then in the Latin tool, its definition read back as the user would copy it.
#include "e2e/ProgramUnderXvfb.h"
#include "support/DictdServer.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>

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
        server = std::make_unique<testing_support::DictdServer>(
            testing_support::DictdServer::Entries{{"amor", "Love, affection; the god of love."}, {"rosa", "A rose."}});
        if (!server->Running()) {
            GTEST_SKIP() << server->Error().toStdString();
        }
        ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
        program = std::make_unique<e2e::ProgramUnderXvfb>(folder);
        program->AddEnvironment("FOLIVANT_DICT_SERVER", server->Address());
        ASSERT_TRUE(program->Start()) << program->Output().toStdString();
    }

    /// What the definition area shows, copied as the user copies it: click in, select all, copy.
    QString DefinitionShown() {
        program->ClickControl("TA");
        program->Key("ctrl+a");
        program->Key("ctrl+c");
        return program->ClipboardText();
    }
    /// Types a word into the word field over what it held.
    void TypeWord(const QString& word) {
        program->ClickControl("TF");
        program->Key("ctrl+a");
        program->Type(word);
    }

    testing_support::TestFolder folder;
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
    QString shown = DefinitionShown();
    EXPECT_TRUE(shown.contains("Love, affection; the god of love.")) << shown.toStdString();

    // "of the TextField " looks up what the field holds.
    TypeWord("xqzt");
    program->Key("ctrl+shift+alt+d");
    EXPECT_EQ(DefinitionShown(), "Sorry. No result !");

    if (!QStandardPaths::findExecutable("whitakers-words").isEmpty()) {
        // "switch LatinWord" ticks the box; the next lookup goes to the Latin tool.
        program->ClickControl("TF");
        program->Key("ctrl+l");
        TypeWord("amo");
        program->Key("Return");
        shown = DefinitionShown();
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
