// The about box in the built program on a short screen: opened by a click on the logo, wholly on the screen,
// its mail address copied, closed by its "Close" button and by Escape.
#include "e2e/ProgramUnderXvfb.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

QRect FrontWindow(const QJsonObject& state) {
    const QJsonArray r = state["frontWindowGeometry"].toArray();
    return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
}

}  // namespace

TEST(AboutBoxRoadTest, OnAShortScreenTheWholeBoxAndItsCloseButtonAreOnTheScreen) {
    QStringList missing = e2e::MissingTools();
    if (QStandardPaths::findExecutable("xclip").isEmpty()) {
        missing << "xclip";
    }
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    e2e::ProgramUnderXvfb program(folder);
    const QRect screen(0, 0, 1600, 700);
    program.SetScreenSize(screen.size());
    program.WatchWindowMoves();
    ASSERT_TRUE(program.Start()) << program.Output().toStdString();

    const auto aboutInFront = [](const QJsonObject& s) {
        return s["frontWindow"] == "About Folivant2" && s["frontControls"].toObject().contains("PushButton1");
    };
    const auto aboutGone = [](const QJsonObject& s) { return s["frontWindow"] != "About Folivant2"; };

    // A click on the main window's logo opens the box.
    program.ClickControl("Canvas1");
    ASSERT_TRUE(program.WaitForState(aboutInFront)) << program.Output().toStdString();
    const QJsonObject state = program.State();
    const QRect box = FrontWindow(state);
    // The whole window, its menu row included, lies inside the screen, 20 pixels below its top.
    EXPECT_EQ(box.top(), 20);
    EXPECT_TRUE(screen.contains(box)) << box.top() << " + " << box.height();
    const QRect close = e2e::ProgramUnderXvfb::RectOf(state, "PushButton1");
    EXPECT_TRUE(screen.contains(close)) << close.top() << " + " << close.height();
    // It appeared there: no window jumped into its place after it was on the screen.
    EXPECT_EQ(program.WindowMovesOnScreen().join("; ").toStdString(), "");

    program.ClickControl("BevelButton1");
    const QString address = QStringLiteral("mailto:folivant@tamlin-software.example");
    EXPECT_EQ(program.WaitForClipboard([&address](const QString& text) { return text == address; }), address);

    // "Close" can be reached and closes the box; so does Escape.
    program.Click(close.center());
    ASSERT_TRUE(program.WaitForState(aboutGone)) << program.Output().toStdString();
    program.ClickControl("Canvas1");
    ASSERT_TRUE(program.WaitForState(aboutInFront)) << program.Output().toStdString();
    program.Key("Escape");
    ASSERT_TRUE(program.WaitForState(aboutGone)) << program.Output().toStdString();
    // Without a window manager nothing hands the keyboard back to the main window: a click does.
    program.ClickControl("SearchTF");
    EXPECT_EQ(program.Quit(), 0) << program.Output().toStdString();
}
