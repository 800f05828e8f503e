// The shared menu bar's keys in the built program under an X server, pressed as the user presses them,
// with a main window and then the lookup window in front.
#include "e2e/ProgramUnderXvfb.h"

#include <gtest/gtest.h>
#include <QJsonObject>

namespace {

bool Front(const QJsonObject& state, const char* windowClass) {
    return state["frontWindowClass"] == QLatin1String(windowClass);
}

}  // namespace

/// The program started, with its first main window on screen.
class MenuKeysRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QStringList missing = e2e::MissingTools();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
        }
        ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
        ASSERT_TRUE(program.Start()) << program.Output().toStdString();
    }

    testing_support::TestFolder folder;
    e2e::ProgramUnderXvfb program{folder};
};

TEST_F(MenuKeysRoadTest, TheBarsKeysWorkFromTheLookupWindowToo) {
    // Ctrl+D in the main window's search field: the lookup window comes to the front.
    program.ClickControl("SearchTF");
    program.Key("ctrl+d");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return Front(s, "DictionaryAppWindow"); }))
        << program.Output().toStdString();

    // Ctrl+N with the lookup window in front makes a second main window; Ctrl+2, still pressed in the
    // lookup window, brings it to the front.
    program.Key("ctrl+n");
    program.Key("ctrl+2");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) {
        return s["slot"] == 2 && s["active"] == true && Front(s, "MainWindow");
    })) << program.Output().toStdString();

    // Back to the lookup window, then Ctrl+1: the first main window comes to the front.
    program.Key("ctrl+d");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return Front(s, "DictionaryAppWindow"); }))
        << program.Output().toStdString();
    program.Key("ctrl+1");
    EXPECT_TRUE(program.WaitForState([](const QJsonObject& s) {
        return s["slot"] == 1 && s["active"] == true && Front(s, "MainWindow");
    })) << program.Output().toStdString();

    EXPECT_EQ(program.Quit(), 0) << program.Output().toStdString();
}

TEST_F(MenuKeysRoadTest, CtrlQEndsTheProgramWhileAMenuIsOpen) {
    // A menu of the bar open, holding the keyboard: Ctrl+Q, an item of another menu, still ends the program.
    program.ClickControl("pageArea");
    program.ClickControl("Special");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) {
        return s["menuItems"].toObject().contains("Split a pdf file");
    })) << program.Output().toStdString();
    EXPECT_EQ(program.Quit(), 0) << program.Output().toStdString();
}
