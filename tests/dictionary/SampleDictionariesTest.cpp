/*
 * Writes the sample dictionary groups into a fresh test folder and opens dictionaries from them as
 * DicItem objects. The checks are that typed words land on the PDF page whose text holds them,
 * that the atlas extracts a readable picture from its archive, and that index lists and errata
 * come out as expected. The fixture makes Poppler the page counter and points the temporary folder
 * at a test folder before writing the groups, and TearDown undoes both. The tests expect the
 * ScriptedDialogs list of shown dialogs to stay empty.
 */
#include "dictionary/DicItem.h"
#include "platform/KnownFolders.h"
#include "platform/PdfPageCount.h"
#include "platform/PopplerPageCount.h"
#include "support/SampleDictionaries.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <QImage>

namespace {

// The sample group that the program's run command opens must be usable as it stands: every dictionary
// opens without a message and a typed word finds the page that carries it as text.
class SampleGroup : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallPopplerPageCounter();
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(temporary.Path()));
        groups = sample_data::WriteSampleDictionaryGroups(target.Path());
        // A fatal failure in SetUp skips the test body, which could not run without groups.
        ASSERT_FALSE(groups.isEmpty());
    }
    void TearDown() override {
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt);
        platform::InstallPdfPageCounter({});
    }
    std::unique_ptr<DicItem> Open(const QString& relative) const {
        // Each call builds a new DicItem from a path below the written groups; the tests read its
        // fields right after construction, so opening happens there.
        return std::make_unique<DicItem>(FolderItem(groups + QLatin1Char('/') + relative), false, 0);
    }
    static QString PdfPageText(const FolderItem& pdf, int page) {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf.NativePath());
        // Pages count from 1 as in DicItem, Poppler from 0; a missing file or page gives empty
        // text, so the following contains() check fails. A null QRectF asks for the whole page's
        // text.
        if (!document || page < 1 || page > document->numPages()) {
            return {};
        }
        return document->page(page - 1)->text(QRectF());
    }

    testing_support::TestFolder target;
    testing_support::TestFolder temporary;
    testing_support::ScriptedDialogs dialogs;
    QString groups;
};

TEST_F(SampleGroup, WordsFindThePagesThatCarryThem) {
    EXPECT_EQ(groups, target.PathOf(QStringLiteral("DictionaryGroupFolder")));
    const struct {
        const char* dictionary;
        const char* word;
        int pdfPage;
    } cases[] = {
        {"1 Latin/Lexicon Latinum", "AMICUS", 4},
        {"1 Latin/Lexicon Latinum", "ABACUS", 1},
        {"1 Latin/Lexicon Latinum", "CLARUS", 12},
        {"2 Greek/Lexicon Graecum", "ΓΡΑΜΜΑ", 4},
    };
    for (const auto& c : cases) {
        std::unique_ptr<DicItem> dic = Open(QString::fromUtf8(c.dictionary));
        dic->SearchWord = QString::fromUtf8(c.word);
        dic->Search();
        ASSERT_TRUE(dic->PdfPageMode) << c.word;
        EXPECT_EQ(dic->PdfPageNum, c.pdfPage) << c.word;
        EXPECT_EQ(dic->ViewerMode, 0);
        // The page found must really carry the word as text, not only match the expected number.
        EXPECT_TRUE(PdfPageText(dic->PictureFi, dic->PdfPageNum).contains(dic->SearchWord)) << c.word;
    }
    EXPECT_EQ(Open(QStringLiteral("2 Greek/Lexicon Graecum"))->language, QStringLiteral("Greek"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SampleGroup, TheAtlasShowsPicturesFromItsArchive) {
    std::unique_ptr<DicItem> dic = Open(QStringLiteral("1 Latin/Atlas Antiquus"));
    EXPECT_EQ(dic->ViewerMode, 1);
    dic->SearchWord = QStringLiteral("GERMANIA");
    dic->Search();
    EXPECT_EQ(dic->PictureFi.Name(), QStringLiteral("Atlas AntiquusAtlas5.png"));
    dic->ExtractPictureNow();
    EXPECT_FALSE(QImage(dic->PictureFi.NativePath()).isNull());
}

TEST_F(SampleGroup, TheNewLexiconGetsItsIndexFilesWhenOpened) {
    std::unique_ptr<DicItem> dic = Open(QStringLiteral("1 Latin/Lexicon Novum"));
    const QStringList pages{"Novum.pdf#1", "Novum.pdf#2", "Novum.pdf#3", "Novum.pdf#4", "Novum.pdf#5", "Novum.pdf#6"};
    // Each of the six pages appears twice in DicImage; only the first six have headwords, the page
    // numbers, and the other six are empty.
    EXPECT_EQ(dic->DicImage, pages + pages);
    EXPECT_EQ(dic->HeadWords, (QStringList{"1", "2", "3", "4", "5", "6", "", "", "", "", "", ""}));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    std::unique_ptr<DicItem> lexicon = Open(QStringLiteral("1 Latin/Lexicon Latinum"));
    lexicon->SearchWord = QStringLiteral("AGO");  // on page 3, which has the erratum
    lexicon->Search();
    EXPECT_TRUE(lexicon->ReturnErrata().Exists());
    EXPECT_EQ(lexicon->TreatTOC(1), QStringLiteral("Lexicon.pdf#09\tLittera B"));
    // After TreatTOC(1), which gives the entry and its title joined by a tab, the erratum is
    // expected to be gone.
    EXPECT_TRUE(lexicon->ReturnErrata().IsNull());
}

}  // namespace
