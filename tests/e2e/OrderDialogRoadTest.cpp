// The order dialog in the built program: "Set dictionary group ..." from the menu, a row dragged to the top
// with the mouse, a FitWidth box ticked, OK; the group's preference file and the dictionary pop-up follow.
#include "e2e/SampleGroupRoad.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

class OrderDialogRoadTest : public e2e::SampleGroupRoad {
  protected:
    /// The rows of the order dialog's list as the state shows them.
    QJsonArray Rows() { return program->State()["frontRows"].toObject()["LB"].toArray(); }
    static QRect Cell(const QJsonValue& row, int column) {
        const QJsonArray r = row.toObject()["cells"].toArray()[column].toArray();
        return QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
    }
    static QString Text(const QJsonValue& row) { return row.toObject()["text"].toString(); }
};

}  // namespace

TEST_F(OrderDialogRoadTest, ARowDraggedToTheTopAndABoxTickedAreWrittenByOk) {
    EXPECT_TRUE(program->OpenPopup("DicGrPU")) << program->Output().toStdString();
    program->Key("1");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["group"] == "1 Latin"; }))
        << program->Output().toStdString();

    // Dictionary > Set dictionary group ...
    program->Click(e2e::ProgramUnderXvfb::RectOf(program->State(), "Dictionary").center());
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["menuItems"].toObject().contains("Set dictionary group ...");
    })) << program->Output().toStdString();
    program->Click(e2e::ProgramUnderXvfb::RectOf(program->State(), "Set dictionary group ...").center());
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) {
        return s["frontWindow"] == "名称未設定" && s["frontRows"].toObject()["LB"].toArray().size() == 3;
    })) << program->Output().toStdString();

    const QJsonArray before = Rows();
    const QStringList names{Text(before[0]), Text(before[1]), Text(before[2])};
    const bool lastTicked = before[2].toObject()["checked"].toArray()[2].toBool();

    // The last row, taken by its name, dropped on the upper edge of the first.
    const QRect last = Cell(before[2], 0);
    const QRect first = Cell(before[0], 0);
    const auto moved = [&names](const QJsonObject& s) {
        const QJsonArray rows = s["frontRows"].toObject()["LB"].toArray();
        return rows.size() == 3 && rows[0].toObject()["text"] == names[2];
    };
    // A drag the list did not take (on a busy machine the release can come before the drag has begun) leaves
    // the rows as they were: it is tried again, each time slower.
    const auto untouched = [this, &names] {
        const QJsonArray rows = Rows();
        return rows.size() == 3 && Text(rows[2]) == names[2];
    };
    bool dropped = false;
    for (double step = 0.05; step <= 0.8 && !dropped && untouched(); step *= 2) {
        program->Click(last.center());
        program->DragInSteps(last.center(), QPoint(first.center().x(), first.top() + 2), step);
        dropped = program->WaitForState(moved, 5000 + static_cast<int>(step * 40000));
    }
    ASSERT_TRUE(dropped) << program->Output().toStdString();
    const QJsonArray after = Rows();
    EXPECT_EQ(Text(after[1]), names[0]);
    EXPECT_EQ(Text(after[2]), names[1]);
    EXPECT_EQ(after[0].toObject()["checked"].toArray()[2].toBool(), lastTicked);

    // Its FitWidth box turned over with a click on the box.
    const QRect fit = Cell(after[0], 2);
    program->Click(QPoint(fit.left() + 10, fit.center().y()));
    ASSERT_TRUE(program->WaitForState([lastTicked](const QJsonObject& s) {
        return s["frontRows"].toObject()["LB"].toArray()[0].toObject()["checked"].toArray()[2].toBool() != lastTicked;
    })) << program->Output().toStdString();

    program->ClickControl("OKBT");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["frontWindow"] != "名称未設定"; }))
        << program->Output().toStdString();
    QFile prefs(folder.PathOf("home/.config/Tamlin_SoftWare/Folivant2/DictionaryGroup/1 Latin.text"));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(prefs.readAll()).split('\n');
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith(names[2] + '\t')) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].endsWith(lastTicked ? "\t0" : "\t1")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(names[0] + '\t'));
    EXPECT_TRUE(lines[2].startsWith(names[1] + '\t'));
    // The pop-up lists them in the new order: its first row is now the dragged dictionary.
    EXPECT_TRUE(program->OpenPopup("DicPU")) << program->Output().toStdString();
    program->Key("Home");
    program->Key("Return");
    EXPECT_TRUE(program->WaitForState([&names](const QJsonObject& s) { return s["dictionary"] == names[2]; }))
        << program->Output().toStdString();
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}
