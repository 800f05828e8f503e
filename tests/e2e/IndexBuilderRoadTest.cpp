// From a folder of scanned PDF parts to a dictionary that opens: the index builder under an X server,
// reached by the Special menu, its folder chosen in the file dialog by typing; then the new dictionary chosen
// in the main window and a printed page looked up.
#include "e2e/ProgramUnderXvfb.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QJsonObject>

namespace {

std::vector<QStringList> Pages(const QString& part, int count) {
    std::vector<QStringList> pages;
    for (int p = 1; p <= count; ++p) {
        QStringList lines;
        for (int line = 1; line <= 20; ++line) {
            lines << QStringLiteral("%1 page %2, line %3 of the scanned part").arg(part).arg(p).arg(line);
        }
        pages.push_back(lines);
    }
    return pages;
}

bool FrontIs(const QJsonObject& state, const char* title) {
    return state.value("frontWindow").toString() == QLatin1String(title);
}

TEST(IndexBuilderRoadTest, BuildTheIndexOfScannedPartsThenLookAPageUp) {
    if (const QStringList missing = e2e::MissingTools(); !missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    const QString dic = folder.MakeFolder("program/DictionaryGroupFolder/1 Scans/Scanned");
    ASSERT_TRUE(sample_data::WritePagesPdf(dic + "/mImg/01.pdf", Pages("one", 12)));
    ASSERT_TRUE(sample_data::WritePagesPdf(dic + "/mImg/02-1.pdf", Pages("two", 3)));
    e2e::ProgramUnderXvfb program(folder);
    ASSERT_TRUE(program.Start()) << program.Output().toStdString();

    // Special > Advanced ... (the second item of the menu).
    program.Click(e2e::ProgramUnderXvfb::RectOf(program.State(), "Special").center());
    program.Key("Down");
    program.Key("Down");
    program.Key("Return");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return FrontIs(s, "Advanced"); }))
        << program.Output().toStdString();

    // Without a window manager no window need take the focus back once a dialog closes: the builder's
    // buttons are clicked where it showed them.
    const QJsonObject builder = program.State();
    // The third button builds all three files: a prompt, then the folder dialog.
    program.ClickControl("BV2");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return s["frontWindowClass"] == "QMessageBox"; }))
        << program.Output().toStdString();
    program.Key("Return");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return s["frontWindowClass"] == "QFileDialog"; }))
        << program.Output().toStdString();
    program.Type(dic);
    // The first Return may only close the name completion's list: Return again while the dialog stays.
    const auto built = [&](const QJsonObject&) { return QFileInfo::exists(dic + "/format"); };
    const auto dialogGone = [&](const QJsonObject& s) { return built(s) || s["frontWindowClass"] != "QFileDialog"; };
    for (int tries = 0; tries < 3 && !dialogGone(program.State()); ++tries) {
        program.Key("Return");
        program.WaitForState(dialogGone, 3000);
    }
    ASSERT_TRUE(program.WaitForState(built)) << program.Output().toStdString();

    QByteArray image;
    for (int p = 1; p <= 12; ++p) {
        image += QStringLiteral("01.pdf#%1\n").arg(p, 2, 10, QLatin1Char('0')).toUtf8();
    }
    image += "02-1.pdf#1\n02-1.pdf#2\n02-1.pdf#3\n";
    EXPECT_EQ(folder.ReadFile("program/DictionaryGroupFolder/1 Scans/Scanned/VelDicImage"), image + image);
    QByteArray headwords;
    for (int p = 1; p <= 12; ++p) {
        headwords += QStringLiteral("01=0=%1\n").arg(p, 2, 10, QLatin1Char('0')).toUtf8();
    }
    headwords += "02=1=01\n02=1=02\n02=1=03\n" + QByteArray(15, '\n');
    EXPECT_EQ(folder.ReadFile("program/DictionaryGroupFolder/1 Scans/Scanned/VelDicHeadWord"), headwords);
    EXPECT_EQ(folder.ReadFile("program/DictionaryGroupFolder/1 Scans/Scanned/format"), "00=0=00\n");

    // "Close" closes the builder; the main window takes the group, opens the new dictionary and finds the
    // second page of part two by its printed number.
    program.Click(e2e::ProgramUnderXvfb::RectOf(builder, "CloseBV").center());
    EXPECT_TRUE(program.OpenPopup("DicGrPU")) << program.Output().toStdString();
    program.Key("1");
    program.Key("Return");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Scanned"; }))
        << program.Output().toStdString();
    program.ClickControl("SearchTF");
    program.Type("2-1-2");
    program.Key("Return");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) {
        return s["pdfFile"].toString().endsWith("/mImg/02-1.pdf") && s["pdfPageNum"] == 2 &&
               s["pdfPageRendered"] == true && s["mode"] == 0;
    })) << program.Output().toStdString();
    EXPECT_EQ(program.State()["searchWord"], "02=1=02");
    EXPECT_GT(e2e::DarkShare(program.Grab(e2e::ProgramUnderXvfb::RectOf(program.State(), "pageArea"))), 0.001);
    EXPECT_EQ(program.Quit(), 0) << program.Output().toStdString();
}

}  // namespace
