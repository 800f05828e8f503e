/*
 * Checks how a DicItem turns page entries into files and how it moves between them. GetPictureFi
 * resolves an entry into PictureFi, PdfPageMode and PdfPageNum. In archive dictionaries it only
 * names a file in the shared Folivant2-temp folder and records the stored entry in
 * PictureInArchive, and ExtractPictureNow must be called afterwards to write the file.
 * PrevAndNextPage, TreatTOC and ReturnErrata work from CurrentNum over the DicImage entries. Each
 * fixture writes the index files and archives before opening, so every case starts from a known
 * folder.
 */
#include "DictionaryFixture.h"
#include "platform/PlatformErrors.h"
#include "support/SampleDictionaries.h"

#include <QDir>
#include <limits>

namespace {

using DicItemPages = DictionaryFixture;

// Outside archive dictionaries any '#' selects PDF mode: "a#3#4" is page 3 of mImg/a. The page is
// the field after the first '#', and an empty, non-numeric or zero page gives 1. Without a '#' the
// entry is a picture path below mImg, even "Lexicon.pdf/12". "BOOK.PDF#2" resolves to the existing
// book.pdf.
TEST_F(DicItemPages, EntriesOfPdfAndPictureDictionaries) {
    Write("mImg/book.pdf", "pdf");
    WriteIndex({"A"}, {"book.pdf#1"});
    std::unique_ptr<DicItem> dic = Open();
    const struct {
        const char* entry;
        bool pdfPage;
        int page;
        const char* file;  ///< relative to the dictionary folder
    } cases[] = {
        {"book.pdf#007", true, 7, "mImg/book.pdf"}, {"a#3#4", true, 3, "mImg/a"},
        {"p12.png", false, 1, "mImg/p12.png"},      {"BOOK.PDF#2", true, 2, "mImg/book.pdf"},
        {"book.pdf#", true, 1, "mImg/book.pdf"},    {"book.pdf#A", true, 1, "mImg/book.pdf"},
        {"book.pdf#0", true, 1, "mImg/book.pdf"},   {"Lexicon.pdf/12", false, 1, "mImg/Lexicon.pdf/12"},
    };
    for (const auto& c : cases) {
        dic->GetPictureFi(QString::fromUtf8(c.entry));
        EXPECT_EQ(dic->PdfPageMode, c.pdfPage) << c.entry;
        EXPECT_EQ(dic->PdfPageNum, c.page) << c.entry;
        EXPECT_EQ(dic->PictureFi.NativePath(), PathOf(QString::fromUtf8(c.file))) << c.entry;
    }
    EXPECT_EQ(dic->CurrentNum, 0);  // resolving an entry does not move the current page

    // An empty entry clears PictureFi instead of throwing.
    dic->GetPictureFi(QString());
    EXPECT_TRUE(dic->PictureFi.IsNull());
    // Entries that climb out of mImg or are absolute throw NilObjectException instead of naming a
    // file.
    for (const char* outside : {"../VelDicImage", "a/../../x.png#1", "/etc/passwd"}) {
        EXPECT_THROW(dic->GetPictureFi(QString::fromUtf8(outside)), platform::NilObjectException) << outside;
    }
}

// book.zip holds pictures under book/, one of them named in capitals. my.zip holds my/3.book and a
// book/x.png of its own, so the bare name x.png gives different bytes depending on which archive
// is read. The index uses both the '#' and the '/' form.
class ArchivePages : public DictionaryFixture {
  protected:
    void SetUp() override {
        DictionaryFixture::SetUp();
        ASSERT_TRUE(sample_data::WriteZip(
            PathOf("mImg/book.zip"),
            {{"book/", {}}, {"book/12.png", "twelve"}, {"book/3.PNG", "three"}, {"book/x.png", "x from book"}}));
        ASSERT_TRUE(
            sample_data::WriteZip(PathOf("mImg/my.zip"), {{"my/3.book", "my three"}, {"book/x.png", "x from my"}}));
        WriteIndex({"A", "B"}, {"book.png#12", "book.png/3"});
    }
    // Reads a file extracted into the shared Folivant2-temp folder of the fixture's temporary
    // directory.
    QByteArray Extracted(const QString& name) const {
        return temporary.ReadFile(QStringLiteral("Folivant2-temp/") + name);
    }
};

// The extracted name is the dictionary folder name (Lexicon), then the archive part as the entry
// spells it, then the page and the extension: "BOOK.png#12" gives "LexiconBOOK12.png" although the
// archive is book.zip. After '#' or '/' the page names the stored file, and later '#' fields are
// ignored.
TEST_F(ArchivePages, EveryFormNamesItsEntryAndExtractsItIntoTheSharedFolder) {
    const struct {
        const char* entry;
        const char* archive;
        const char* stored;
        const char* file;  ///< in "Folivant2-temp"
        const char* bytes;
    } cases[] = {
        {"book.png#12", "book.zip", "book/12.png", "Lexiconbook12.png", "twelve"},
        {"book.png/12", "book.zip", "book/12.png", "Lexiconbook12.png", "twelve"},
        // the archive holds book/3.PNG: names match ignoring case
        {"book.png#3", "book.zip", "book/3.PNG", "Lexiconbook3.png", "three"},
        {"BOOK.png#12", "book.zip", "book/12.png", "LexiconBOOK12.png", "twelve"},  // so do archive base names
        // the second "."-field is the extension
        {"my.book.png#3", "my.zip", "my/3.book", "Lexiconmy3.book", "my three"},
        {"book.png#12#9", "book.zip", "book/12.png", "Lexiconbook12.png", "twelve"},
        // a bare name: inside the first archive's folder
        {"12.png", "book.zip", "book/12.png", "Lexiconbook12.png", "twelve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Emptying the folder first lets ExtractedFiles show only what this case left.
        QDir(temporary.PathOf(QStringLiteral("Folivant2-temp"))).removeRecursively();
        std::unique_ptr<DicItem> dic = Open();  // no reader open yet, for the bare name
        ASSERT_TRUE(dic->DicImageIsZip);
        dic->GetPictureFi(QString::fromUtf8(c.entry));
        EXPECT_FALSE(dic->PdfPageMode);
        EXPECT_EQ(dic->PdfPageNum, 1);
        EXPECT_EQ(dic->PictureFi.NativePath(), temporary.PathOf(QStringLiteral("Folivant2-temp/") + c.file));
        // Only named: the viewer extracts it.
        EXPECT_FALSE(dic->PictureFi.Exists());
        EXPECT_EQ(dic->PictureInArchive.archive.NativePath(), PathOf("mImg/" + QString::fromUtf8(c.archive)));
        EXPECT_EQ(dic->PictureInArchive.entry, QString::fromUtf8(c.stored));
        EXPECT_EQ(dic->PictureInArchive.target, QString::fromUtf8(c.file));
        // Extraction writes the named file and clears PictureInArchive.
        dic->ExtractPictureNow();
        EXPECT_TRUE(dic->PictureInArchive.IsNull());
        EXPECT_EQ(Extracted(QString::fromUtf8(c.file)), QByteArray(c.bytes));
        EXPECT_EQ(dic->CurrentNum, 0);  // resolving an entry does not move the current page
        // Every extraction empties the folder first: only the last page stays.
        EXPECT_EQ(ExtractedFiles(), QStringList{QString::fromUtf8(c.file)});
    }
}

// A bare name goes to the archive whose reader is open, or to the first archive when none is open
// yet. Both extractions give "Lexiconbookx.png", so the file name alone does not tell which
// archive the bytes came from.
TEST_F(ArchivePages, BareNamesReadTheReaderAlreadyOpen) {
    std::unique_ptr<DicItem> dic = Open();
    dic->GetPictureFi(QStringLiteral("x.png"));  // no reader yet: the first archive, book.zip
    dic->ExtractPictureNow();
    EXPECT_EQ(Extracted("Lexiconbookx.png"), QByteArray("x from book"));
    // Resolving an entry of my.zip opens that reader even though nothing is extracted.
    dic->GetPictureFi(QStringLiteral("my.book.png#3"));
    dic->GetPictureFi(QStringLiteral("x.png"));  // the reader of my.zip is kept and used
    dic->ExtractPictureNow();
    EXPECT_EQ(Extracted("Lexiconbookx.png"), QByteArray("x from my"));
    EXPECT_EQ(dic->MyUnZipMBS->File().Name(), QStringLiteral("my.zip"));
}

TEST_F(ArchivePages, MissingPagesAndArchives) {
    std::unique_ptr<DicItem> dic = Open();
    dic->GetPictureFi(QStringLiteral("book.png#12"));
    dic->ExtractPictureNow();
    // A missing stored page is still named, but nothing is queued, so the earlier extracted page
    // is not extracted again under the new name.
    dic->GetPictureFi(QStringLiteral("book.png#99"));
    EXPECT_EQ(dic->PictureFi.Name(), QStringLiteral("Lexiconbook99.png"));
    // Nothing to extract: the page file does not exist, so the older page is not shown in its place.
    EXPECT_TRUE(dic->PictureInArchive.IsNull());
    EXPECT_FALSE(dic->PictureFi.Exists());

    // An archive name that matches no zip in mImg throws.
    EXPECT_THROW(dic->GetPictureFi(QStringLiteral("atlas.png#1")), platform::NilObjectException);
    dic->GetPictureFi(QStringLiteral("book/"));  // a folder entry is no page
    EXPECT_TRUE(dic->PictureInArchive.IsNull());
    EXPECT_FALSE(dic->PictureFi.Exists());
    // A page of an archive named before stays no longer to be extracted once a page file is named.
    dic->GetPictureFi(QStringLiteral("book.png#12"));
    ASSERT_FALSE(dic->PictureInArchive.IsNull());
    // Switching DicImageIsZip off makes the next entry a plain picture, and naming it clears the
    // queued archive page.
    dic->DicImageIsZip = false;
    dic->GetPictureFi(QStringLiteral("p1.png"));
    EXPECT_TRUE(dic->PictureInArchive.IsNull());
}

// Both dictionaries share Folivant2-temp, and every extraction empties it first, so the second
// dictionary's page removes the first one's. The new file starts with "Other", the second
// dictionary's folder name.
TEST_F(ArchivePages, AnotherDictionarysExtractionRemovesThisPage) {
    std::unique_ptr<DicItem> first = Open();
    first->GetPictureFi(QStringLiteral("book.png#12"));
    first->ExtractPictureNow();
    ASSERT_TRUE(first->PictureFi.Exists());

    root.MakeFolder(QStringLiteral("Other/mImg"));
    root.WriteFile(QStringLiteral("Other/VelDicHeadWord"), "A\n");
    root.WriteFile(QStringLiteral("Other/VelDicImage"), "book.png#3\n");
    QFile::copy(PathOf("mImg/book.zip"), root.PathOf(QStringLiteral("Other/mImg/book.zip")));
    DicItem second(FolderItem(root.PathOf(QStringLiteral("Other"))), true, 0);
    second.GetPictureFi(QStringLiteral("book.png#3"));
    second.ExtractPictureNow();

    EXPECT_FALSE(first->PictureFi.Exists());
    EXPECT_EQ(ExtractedFiles(), QStringList{"Otherbook3.png"});
}

// An entry of 2,300,000 bytes whose values vary with their position shows the whole entry arrives
// unchanged.
TEST_F(ArchivePages, LargePagesArriveWhole) {
    QByteArray big(2300000, '\0');
    for (qsizetype i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    }
    ASSERT_TRUE(sample_data::WriteZip(PathOf("mImg/book.zip"), {{"book/1.png", big}}));
    std::unique_ptr<DicItem> dic = Open();
    dic->GetPictureFi(QStringLiteral("book.png#1"));
    dic->ExtractPictureNow();
    EXPECT_EQ(Extracted("Lexiconbook1.png"), big);
}

// A damaged first entry is still listed, so GetPictureFi finds and queues it. ExtractPictureNow
// then throws IOException naming the stored entry and the archive path and adding a reason, and no
// page file is left.
TEST_F(ArchivePages, APageThatCannotBeExtractedIsAnErrorNamingItsEntryAndArchive) {
    const QString archive = PathOf("mImg/book.zip");
    ASSERT_TRUE(sample_data::WriteZip(archive, {{"book/1.png", sample_data::PoorlyCompressible(60000)}}));
    ASSERT_TRUE(sample_data::DamageFirstEntry(archive));
    std::unique_ptr<DicItem> dic = Open();
    dic->GetPictureFi(QStringLiteral("book.png#1"));  // the listing is whole: the entry is found
    ASSERT_FALSE(dic->PictureInArchive.IsNull());
    try {
        dic->ExtractPictureNow();
        ADD_FAILURE() << "a damaged entry was extracted";
    } catch (const platform::IOException& failure) {
        const QString prefix =
            QStringLiteral("The page \"book/1.png\" of the archive \"%1\" cannot be extracted: ").arg(archive);
        EXPECT_TRUE(failure.Message().startsWith(prefix)) << failure.Message().toStdString();
        EXPECT_GT(failure.Message().size(), prefix.size());  // and why
    }
    EXPECT_FALSE(dic->PictureFi.Exists());
}

class Paging : public DictionaryFixture {
  protected:
    // Opens a picture dictionary of count entries, p0.png onwards, with headword "A" for each, so
    // PictureFi's name shows which index was reached.
    std::unique_ptr<DicItem> OpenPictures(int count) {
        QStringList entries;
        for (int i = 0; i < count; ++i) {
            entries << QStringLiteral("p%1.png").arg(i);
        }
        WriteIndex(QStringList(count, QStringLiteral("A")), entries);
        return Open();
    }
};

// Codes 0 and 1 step back and forward by one, 6 goes to the first entry and 7 to the last; codes 2
// to 5 change nothing. Stepping past either end returns false and leaves PictureFi null instead of
// wrapping. A CurrentNum outside 0 to 4 moves to the nearest entry under codes 0 and 1: -1 with
// code 1 lands on 0, not 1. The int extremes neither overflow nor wrap.
TEST_F(Paging, StepsOverAllEntriesWithoutWrapping) {
    std::unique_ptr<DicItem> dic = OpenPictures(5);
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct {
        int from;
        int code;
        bool changed;
        int to;
    } cases[] = {
        {0, 0, false, 0}, {4, 1, false, 4},   {0, 6, false, 0},   {2, 1, true, 3},    {2, 0, true, 1},
        {2, 7, true, 4},  {2, 6, true, 0},    {2, 2, false, 2},   {2, 3, false, 2},   {2, 4, false, 2},
        {2, 5, false, 2}, {-1, 0, true, 0},   {-1, 1, true, 0},   {-1, 6, true, 0},   {-1, 7, true, 4},
        {9, 0, true, 4},  // left outside: nearest entry
        {9, 1, true, 4},  {kMax, 1, true, 4}, {kMax, 0, true, 4}, {kMin, 0, true, 0}, {kMin, 1, true, 0},
    };
    for (const auto& c : cases) {
        dic->CurrentNum = c.from;
        // PictureFi is cleared before each call, so a null afterwards proves nothing was loaded.
        dic->PictureFi = FolderItem();
        EXPECT_EQ(dic->PrevAndNextPage(c.code), c.changed) << c.from << " code " << c.code;
        EXPECT_EQ(dic->CurrentNum, c.to) << c.from << " code " << c.code;
        EXPECT_EQ(dic->PictureFi.IsNull(), !c.changed);
        if (c.changed) {
            EXPECT_EQ(dic->PictureFi.Name(), QStringLiteral("p%1.png").arg(c.to));
        }
    }
}

// Once a PDF entry is resolved, every code tried returns false and CurrentNum stays 0. A
// dictionary with no entries cannot page either.
TEST_F(Paging, NothingMovesInsideAPdfOrAnEmptyDictionary) {
    std::unique_ptr<DicItem> dic = OpenPictures(3);
    dic->GetPictureFi(QStringLiteral("book.pdf#2"));
    for (int code : {0, 1, 6, 7}) {
        EXPECT_FALSE(dic->PrevAndNextPage(code));
    }
    EXPECT_EQ(dic->CurrentNum, 0);
    dic = OpenPictures(0);
    EXPECT_FALSE(dic->PrevAndNextPage(7));
}

// Paging forward from the last page-number entry goes on into the headword section, whose first
// entry is page 1 again.
TEST_F(Paging, TheNextPageAfterThePageNumberSectionIsPageOneAgain) {
    WriteIndex({"1", "2", "A", "B"}, {"p1.png", "p2.png", "p1.png", "p2.png"});
    std::unique_ptr<DicItem> dic = Open();
    dic->CurrentNum = 1;
    EXPECT_TRUE(dic->PrevAndNextPage(1));
    EXPECT_EQ(dic->CurrentNum, 2);
    EXPECT_EQ(dic->PictureFi.Name(), QStringLiteral("p1.png"));
}

// TreatTOC(i) returns contents line i whole and loads the entry before its first tab, matched
// ignoring case. CurrentNum becomes the last matching index, so L.pdf#2 at indexes 1 and 3 gives
// 3. An unmatched entry still loads but leaves CurrentNum as it was, and an index outside the
// lines throws OutOfBoundsException.
TEST_F(DicItemPages, ContentsLinesGoToTheirPage) {
    WriteIndex({"1", "2", "A", "B"}, {"L.pdf#1", "L.pdf#2", "L.pdf#1", "L.pdf#2"});
    WriteLines("VelDicTOC", {"L.pdf#2\tSecond\tpart", "l.PDF#1\tFirst", "L.pdf#9\tNowhere"});
    std::unique_ptr<DicItem> dic = Open();

    EXPECT_EQ(dic->TreatTOC(0), QStringLiteral("L.pdf#2\tSecond\tpart"));
    EXPECT_EQ(dic->CurrentNum, 3);  // the headword-section copy
    EXPECT_EQ(dic->PdfPageNum, 2);

    EXPECT_EQ(dic->TreatTOC(1), QStringLiteral("l.PDF#1\tFirst"));
    EXPECT_EQ(dic->CurrentNum, 2);
    EXPECT_EQ(dic->PictureFi.Name(), QStringLiteral("l.PDF"));  // the entry as the contents line writes it

    dic->TreatTOC(2);
    EXPECT_EQ(dic->CurrentNum, 2);  // no entry matches: the current page stays, the entry still loads
    EXPECT_EQ(dic->PdfPageNum, 9);

    EXPECT_THROW(dic->TreatTOC(3), platform::OutOfBoundsException);
    EXPECT_THROW(dic->TreatTOC(-1), platform::OutOfBoundsException);
}

// ReturnErrata gives the Note.html path mapped to the current entry, matched ignoring case. It is
// null when that entry has no erratum or CurrentNum is outside the entries, and the file need not
// exist.
TEST_F(DicItemPages, ErrataOfTheCurrentPage) {
    WriteIndex({"A", "B"}, {"L.pdf#1", "L.pdf#2"});
    WriteLines("VelDicPimg", {"l.pdf#2\te2"});
    std::unique_ptr<DicItem> dic = Open();
    dic->CurrentNum = 0;
    EXPECT_TRUE(dic->ReturnErrata().IsNull());
    dic->CurrentNum = 1;
    const FolderItem errata = dic->ReturnErrata();
    EXPECT_EQ(errata.NativePath(), PathOf("mPimg/e2/Note.html"));
    EXPECT_FALSE(errata.Exists());
    for (int outside : {-1, 2}) {
        dic->CurrentNum = outside;
        EXPECT_TRUE(dic->ReturnErrata().IsNull());
    }
}

}  // namespace
