// Where the windows open in the built program under an X server: the main window from a geometry file
// written on a larger screen or damaged, and the erratum window beside a main window right of the middle.
#include "e2e/ProgramUnderXvfb.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <cstdlib>
#include <memory>

namespace {

const QString kGeometryFile = QStringLiteral("home/.config/Tamlin_SoftWare/Folivant2/MainWindowPrefs");
const QRect kScreen(0, 0, e2e::XvfbDisplay::kWidth, e2e::XvfbDisplay::kHeight);

QRect RectOfArray(const QJsonValue& value) {
    const QJsonArray r = value.toArray();
    return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
}

class WindowPlacementRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QStringList missing = e2e::MissingTools();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
        }
    }

    /// The program started on the sample groups, in a fresh folder, with the geometry file given.
    bool Start(const QByteArray& geometry) {
        program.reset();
        folder = std::make_unique<testing_support::TestFolder>();
        if (e2e::CopyProgram(*folder).isEmpty() ||
            sample_data::WriteSampleDictionaryGroups(folder->PathOf("program")).isEmpty()) {
            return false;
        }
        folder->WriteFile(kGeometryFile, geometry);
        program = std::make_unique<e2e::ProgramUnderXvfb>(*folder);
        return program->Start();
    }

    std::unique_ptr<testing_support::TestFolder> folder;
    std::unique_ptr<e2e::ProgramUnderXvfb> program;
};

}  // namespace

TEST_F(WindowPlacementRoadTest, TheMainWindowOpensOnScreenWhateverTheGeometryFileSays) {
    const QByteArray files[] = {
        "-2000\n200\n800\n600\n0",                            // from a screen left of this one
        "2147483647\n2147483647\n2147483647\n2147483647\n1",  // numbers past any screen
        "3000\n-5000\n800\n600\n0",                           // above and right of the screen
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(Start(file)) << program->Output().toStdString();
        ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["windowGeometry"].isArray(); }))
            << program->Output().toStdString();
        const QRect window = RectOfArray(program->State()["windowGeometry"]);
        // No larger than the screen, so that nothing of it lies beyond reach for good.
        EXPECT_LE(window.width(), kScreen.width());
        EXPECT_LE(window.height(), kScreen.height());
        // Its top row, and the controls in it, can be seen and reached.
        const QRect topRow(window.left(), window.top(), window.width(), 60);
        EXPECT_GE(topRow.intersected(kScreen).width(), 200) << window.x() << "," << window.y();
        EXPECT_EQ(topRow.intersected(kScreen).height(), 60) << window.x() << "," << window.y();
        EXPECT_TRUE(kScreen.contains(program->RectOf(program->State(), "DicGrPU").center()));
        // A click in it reaches it.
        program->ClickControl("SearchTF");
        EXPECT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["focus"] == "SearchTF"; }))
            << program->Output().toStdString();
        EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();

        // What it writes back opens it where it stood.
        const QList<QByteArray> lines = folder->ReadFile(kGeometryFile).split('\n');
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(QPoint(lines[0].toInt(), lines[1].toInt()), window.topLeft());
        for (const QByteArray& line : lines) {
            bool number = false;
            EXPECT_LE(std::abs(line.toInt(&number)), 32000) << line.toStdString();
            EXPECT_TRUE(number) << line.toStdString();
        }
    }
}

TEST_F(WindowPlacementRoadTest, TheErratumWindowOpensOnScreenBesideAWindowRightOfTheMiddle) {
    // 700 wide at left 500 on a 1280-wide screen: beside it would start at 1220, past the screen's edge.
    ASSERT_TRUE(Start("500\n100\n700\n550\n0")) << program->Output().toStdString();
    for (const auto& [popup, letter] : {std::pair{"DicGrPU", "1"}, std::pair{"DicPU", "L"}}) {
        EXPECT_TRUE(program->OpenPopup(popup)) << program->Output().toStdString();
        program->Key(letter);
        program->Key("Return");
    }
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Latinum"; }))
        << program->Output().toStdString();
    // AGER stands on the page with an erratum.
    program->Type("ager");
    program->Key("Return");
    ASSERT_TRUE(program->WaitForState([](const QJsonObject& s) { return s["pdfViewPage"] == 2; }))
        << program->Output().toStdString();
    const auto errataInFront = [](const QJsonObject& s) { return s["frontWindow"] == "Errata"; };
    bool opened = false;
    // Each try waits twice as long as the one before, for the button and for the window a click opens.
    for (int wait = 500; wait <= 64000 && !opened; wait *= 2) {
        program->ClickControl("ErrataBV");
        opened = program->WaitForState(errataInFront, wait);
    }
    ASSERT_TRUE(opened) << program->Output().toStdString();
    const QJsonObject state = program->State();
    const QRect errata = RectOfArray(state["frontWindowGeometry"]);
    EXPECT_EQ(errata.width(), 500);
    EXPECT_TRUE(kScreen.contains(QRect(errata.left(), errata.top(), errata.width(), 1)))
        << errata.x() << "," << errata.y();
    // The 500 pixels left of the main window hold it: it hides nothing of the main window.
    const QRect window = RectOfArray(state["windowGeometry"]);
    EXPECT_FALSE(errata.intersects(window)) << errata.x() << "," << errata.y() << " / " << window.x() << ","
                                            << window.y() << " " << window.width() << "x" << window.height();
    EXPECT_EQ(program->Quit(), 0) << program->Output().toStdString();
}
