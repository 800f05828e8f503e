// How the built program ends: quitting while work beside the window is still inside a library.
#include "e2e/ProgramUnderXvfb.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonObject>

TEST(EndingRoadTest, QuittingWhileABookStillOpensEndsTheProgramAtOnce) {
    const QStringList missing = e2e::MissingTools();
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
    }
    testing_support::TestFolder folder;
    ASSERT_FALSE(e2e::CopyProgram(folder).isEmpty());
    ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder.PathOf("program")).isEmpty());
    // A dictionary whose book poppler reads for minutes before it refuses it: a PDF header, then sixteen
    // gigabytes of nothing (a sparse file, which takes no room on the disk).
    const QString dictionary = folder.PathOf("program/DictionaryGroupFolder/3 Slow/Slow");
    ASSERT_TRUE(QDir().mkpath(dictionary + "/mImg"));
    ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicHeadWord", {"A"}));
    ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicImage", {"slow.pdf#1"}));
    QFile book(dictionary + "/mImg/slow.pdf");
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    ASSERT_GT(book.write("%PDF-1.4\n"), 0);
    ASSERT_TRUE(book.resize(16LL << 30));
    book.close();

    e2e::ProgramUnderXvfb program(folder);
    ASSERT_TRUE(program.Start()) << program.Output().toStdString();
    program.ClickControl("DicGrPU");
    program.Key("3");
    program.Key("Return");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return s["group"] == "3 Slow"; }));
    program.Type("a");
    program.Key("Return");
    ASSERT_TRUE(program.WaitForState([](const QJsonObject& s) { return s["pdfOpening"].toBool(); }))
        << program.Output().toStdString();

    EXPECT_EQ(program.Quit(), 0) << program.Output().toStdString();
    // poppler goes on with the book for minutes more: nothing waits for it, and nothing of poppler is torn
    // down under it. The program ends at once; a busy machine may take some seconds for that.
    EXPECT_LT(program.QuitMilliseconds(), 30000) << "the program took " << program.QuitMilliseconds() << " ms to end";
}
