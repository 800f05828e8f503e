/*
 * Checks what opening a dictionary folder does when it reads or builds its index files. When
 * VelDicHeadWord or VelDicImage is missing, the first non-hidden PDF in mImg, or an archive there,
 * is counted and the missing file is written; a Format file holds the zero-padded width of the
 * page numbers. Existing files are read with any line ending. The tests build each folder with the
 * DictionaryFixture helpers (Write, WriteIndex, Reset), open it, and then compare both the bytes
 * left on disk and the DicItem lists. Other cases cover the language marker, the errata map, the
 * viewer mode, the rewriting of older page entries, and the dialogs shown when there is no page
 * source.
 */
#include "DictionaryFixture.h"
#include "dictionary/IndexFile.h"
#include "platform/PdfPageCount.h"
#include "platform/PlatformErrors.h"
#include "support/PdfFixture.h"
#include "support/SampleDictionaries.h"

#include <QDir>

namespace {

// Dialog text expected when mImg offers nothing to build the index from; the fixture's dialogs
// record the exact strings, so this must match the shown message character for character.
const QString kMImgMessage = QStringLiteral("In `mImg', no appropriate file is not found.");
// Dialog text expected after the mImg messages, when the dictionary ends up with no index to
// search.
const QString kConstructMessage = QStringLiteral(
    "You cant search this dictionary, which is to be constructed. Please select `Dictionary edition mode' in FIle "
    "menu.");

// Text for a PDF of count pages, from "page 1" to "page count", one string per page; a count of 0
// gives an empty list.
QStringList Pages(int count) {
    QStringList pages;
    for (int i = 1; i <= count; ++i) {
        pages << QStringLiteral("page %1").arg(i);
    }
    return pages;
}

// Joins the lines as UTF-8, each ended by one LF including the last, which is the layout the
// opening writes generated index files in; an empty list gives empty bytes.
QByteArray Lines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8() + '\n';
    }
    return bytes;
}

using DicItemOpening = DictionaryFixture;

// Twelve pages have two digits, so Format is "00" and entries run from "Lexicon.pdf#01" to "#12".
// VelDicImage lists the pages twice: first for the page-number section, whose headwords are "01"
// to "12", then for the headword section, whose twelve headwords are empty, so both files hold 24
// lines. Only Lexicon.pdf is used; Zweiter.pdf is ignored.
TEST_F(DicItemOpening, GeneratesBothIndexFilesFromTheFirstPdf) {
    ASSERT_TRUE(testing_support::WriteTextPdf(PathOf("mImg/Lexicon.pdf"), Pages(12)));
    ASSERT_TRUE(testing_support::WriteTextPdf(PathOf("mImg/Zweiter.pdf"), Pages(2)));
    // Skipped because its name starts with a dot, so its bytes are never counted as a PDF.
    Write("mImg/.Hidden.pdf", "not even a pdf");

    std::unique_ptr<DicItem> dic = Open(false);

    QStringList entries;
    QStringList numbers;
    for (int i = 1; i <= 12; ++i) {
        // Width 2 padded with '0': 7 becomes "07", which matches the "00" format.
        entries << QStringLiteral("Lexicon.pdf#%1").arg(i, 2, 10, QLatin1Char('0'));
        numbers << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    // The headword section starts empty, one empty line per page.
    const QStringList headwords = numbers + QStringList(12, QString());
    EXPECT_EQ(Read("VelDicImage"), Lines(entries + entries));
    EXPECT_EQ(Read("VelDicHeadWord"), Lines(headwords));
    EXPECT_EQ(Read("Format"), QByteArray("00\n"));
    EXPECT_EQ(dic->DicImage, entries + entries);
    EXPECT_EQ(dic->HeadWords, headwords);
    EXPECT_EQ(dic->PageNumFormat, QStringLiteral("00"));
    EXPECT_EQ(dic->ViewerMode, 0);
    EXPECT_FALSE(dic->DicImageIsZip);
    EXPECT_FALSE(dic->ZipDic.has_value());
    EXPECT_EQ(dic->DicName, QStringLiteral("Lexicon"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // A freshly generated index has no older entries to convert, so no backup is made.
    EXPECT_FALSE(Exists("VelDicImage-original"));
}

// Each case starts with a three-page PDF, so generated lines use one digit and Format is "0". The
// user's own files use CR and CRLF endings to show that existing files stay byte for byte and are
// still split into lines. Format goes with the headword file: when only VelDicImage is generated
// ("headwords present"), no Format appears.
TEST_F(DicItemOpening, GeneratesOnlyTheMissingFile) {
    const QByteArray generatedImage =
        Lines({"Lexicon.pdf#1", "Lexicon.pdf#2", "Lexicon.pdf#3", "Lexicon.pdf#1", "Lexicon.pdf#2", "Lexicon.pdf#3"});
    const QByteArray generatedHeadwords = Lines({"1", "2", "3", "", "", ""});
    const QByteArray ownImage = "L.pdf#3\r\nL.pdf#2";
    const QByteArray ownHeadwords = "C\rB\r";
    struct Case {
        const char* what;
        bool headwordFile;
        bool imageFile;
        QByteArray headwords;  ///< VelDicHeadWord after the opening
        QByteArray image;      ///< VelDicImage after the opening
        QByteArray format;     ///< "Format" after the opening; empty: not written
    };
    const Case cases[] = {
        {"both missing", false, false, generatedHeadwords, generatedImage, "0\n"},
        {"headwords present", true, false, ownHeadwords, generatedImage, {}},
        {"page entries present", false, true, generatedHeadwords, ownImage, "0\n"},
        {"both present", true, true, ownHeadwords, ownImage, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without Reset, the Format written by an earlier case would still exist and the Exists
        // check would fail.
        Reset();
        ASSERT_TRUE(testing_support::WriteTextPdf(PathOf("mImg/Lexicon.pdf"), Pages(3)));
        if (c.headwordFile) {
            Write("VelDicHeadWord", ownHeadwords);
        }
        if (c.imageFile) {
            Write("VelDicImage", ownImage);
        }
        std::unique_ptr<DicItem> dic = Open(false);
        EXPECT_EQ(Read("VelDicHeadWord"), c.headwords);
        EXPECT_EQ(Read("VelDicImage"), c.image);
        // An empty expected format means the file must be absent, and Read of the absent file must
        // then give empty bytes.
        EXPECT_EQ(Exists("Format"), !c.format.isEmpty());
        EXPECT_EQ(Read("Format"), c.format);
        // The lists hold what the folder holds when the opening ends.
        EXPECT_EQ(dic->HeadWords, dictionary::SplitIndexLines(c.headwords));
        EXPECT_EQ(dic->DicImage, dictionary::SplitIndexLines(c.image));
        // PageNumFormat is the Format text without its line end, or empty when no Format file was
        // written.
        EXPECT_EQ(dic->PageNumFormat, QString::fromUtf8(c.format).trimmed());
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
}

// PdfToCount tells, without opening, which PDF an opening would count. There is one only while at
// least one index file is missing and mImg holds a non-hidden PDF. An archive is counted by its
// entries, so it gives none, and pictures alone give none.
TEST_F(DicItemOpening, ThePdfToCountIsTheOneAnOpeningWritesMissingFilesFrom) {
    struct Case {
        const char* what;
        QStringList files;  ///< in the dictionary folder
        QString counted;    ///< the PDF to count, in mImg; empty: none
    };
    const Case cases[] = {
        {"both index files missing", {"mImg/A.pdf", "mImg/B.pdf"}, "A.pdf"},
        {"headwords present", {"VelDicHeadWord", "mImg/A.pdf"}, "A.pdf"},
        {"page entries present", {"VelDicImage", "mImg/A.pdf"}, "A.pdf"},
        {"both present", {"VelDicHeadWord", "VelDicImage", "mImg/A.pdf"}, ""},
        {"a hidden PDF is no source", {"mImg/.A.pdf", "mImg/B.pdf"}, "B.pdf"},
        {"an archive is counted by its entries", {"mImg/A.zip"}, ""},
        {"no page source", {"Greek", "mImg/p0001.png"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        for (const QString& file : c.files) {
            // Only the names matter here; the one-byte contents are never read as a PDF.
            Write(file, "x");
        }
        // A null FolderItem means nothing needs counting.
        const FolderItem pdf = DicItem::PdfToCount(Folder());
        EXPECT_EQ(pdf.IsNull() ? QString() : pdf.NativePath(),
                  c.counted.isEmpty() ? QString() : PathOf(QStringLiteral("mImg/") + c.counted));
    }
}

// Given a CountedPdf of 2 pages, the constructor writes the two-page index and Format "0" from
// that count. The installed counter fails the test if it is called at all.
TEST_F(DicItemOpening, AnOpeningGivenTheCountWritesFromItAndCountsNothing) {
    Write("mImg/Lexicon.pdf", "not read");
    platform::InstallPdfPageCounter([](const QString& path) {
        ADD_FAILURE() << "the opening counted " << path.toStdString();
        return -1;
    });
    // The mImg file is not a PDF, so the result can only come from the count passed in.
    const DicItem dic(Folder(), false, 0, CountedPdf{FolderItem(PathOf("mImg/Lexicon.pdf")), 2});
    EXPECT_EQ(Read("VelDicImage"), Lines({"Lexicon.pdf#1", "Lexicon.pdf#2", "Lexicon.pdf#1", "Lexicon.pdf#2"}));
    EXPECT_EQ(Read("VelDicHeadWord"), Lines({"1", "2", "", ""}));
    EXPECT_EQ(Read("Format"), QByteArray("0\n"));
}

// A format file spelt "format" is found and rewritten in place, so no second file named "Format"
// is created. One page gives width 1, so "0\n" replaces the old text.
TEST_F(DicItemOpening, AnExistingFormatFileIsRewrittenUnderItsOwnName) {
    ASSERT_TRUE(testing_support::WriteTextPdf(PathOf("mImg/Lexicon.pdf"), Pages(1)));
    Write("format", "00=0=00\n");
    std::unique_ptr<DicItem> dic = Open();
    EXPECT_EQ(Read("format"), QByteArray("0\n"));
    EXPECT_FALSE(Exists("Format"));
    EXPECT_EQ(dic->PageNumFormat, QStringLiteral("0"));
}

// With only a PNG in mImg there is no source: the mImg message is shown twice, then the construct
// message. No index file is written, the lists stay empty and ViewerMode is 0.
TEST_F(DicItemOpening, WithoutPageSourcesNothingIsWrittenAndTheUserIsTold) {
    Write("mImg/p0001.png", "png");
    std::unique_ptr<DicItem> dic = Open(false);
    EXPECT_EQ(dialogs.shown, (QStringList{kMImgMessage, kMImgMessage, kConstructMessage}));
    EXPECT_TRUE(dic->DicImage.isEmpty());
    EXPECT_TRUE(dic->HeadWords.isEmpty());
    EXPECT_EQ(dic->ViewerMode, 0);
    EXPECT_FALSE(Exists("VelDicImage"));
    EXPECT_FALSE(Exists("VelDicHeadWord"));

    dialogs.shown.clear();
    // Empty lists still create both index files, so the second opening finds an index and shows
    // nothing.
    WriteIndex({}, {});
    Open(true);  // an opened dictionary skips the entry check
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// 120 pictures give width 3, so entries run from "Atlas.jpg#001" to "#120" and Format is "000". An
// entry joins the archive's base name with the pictures' extension, not ".zip".
TEST_F(DicItemOpening, ArchivesCountOnlyTheirPictures) {
    std::vector<sample_data::ZipItem> items{{"Atlas/", {}}};
    for (int i = 1; i <= 120; ++i) {
        items.push_back({QStringLiteral("Atlas/%1.jpg").arg(i, 3, 10, QLatin1Char('0')), "jpg"});
    }
    // An entry whose name starts with "._" is a hidden file and not a page.
    items.push_back({"Atlas/._001.jpg", "resource fork"});
    items.push_back({"Atlas/readme.txt", "not a page"});
    items.push_back({"Atlas/sub/", {}});
    ASSERT_TRUE(sample_data::WriteZip(PathOf("mImg/Atlas.zip"), items));

    std::unique_ptr<DicItem> dic = Open(false);
    // The folder entries, the hidden file and the text file are no pages: 120 pictures, 120 pages.
    ASSERT_EQ(dic->DicImage.size(), 240);
    EXPECT_EQ(dic->DicImage.first(), QStringLiteral("Atlas.jpg#001"));
    EXPECT_EQ(dic->DicImage[119], QStringLiteral("Atlas.jpg#120"));
    // Index 120 starts the second copy of the pages, the headword section.
    EXPECT_EQ(dic->DicImage[120], QStringLiteral("Atlas.jpg#001"));
    EXPECT_EQ(dic->HeadWords[119], QStringLiteral("120"));
    EXPECT_EQ(Read("Format"), QByteArray("000\n"));
    EXPECT_TRUE(dic->DicImageIsZip);
    // Picture entries give viewer mode 1, where PDF entries give 0.
    EXPECT_EQ(dic->ViewerMode, 1);
}

// The folder entry "Atlas/" listed after the picture must not replace the extension taken from it,
// so the entries stay "Atlas.jpg#1".
TEST_F(DicItemOpening, AFolderEntryLastKeepsThePicturesExtension) {
    ASSERT_TRUE(sample_data::WriteZip(PathOf("mImg/Atlas.zip"), {{"Atlas/1.jpg", "x"}, {"Atlas/", {}}}));
    std::unique_ptr<DicItem> dic = Open();
    EXPECT_EQ(dic->DicImage, (QStringList{"Atlas.jpg#1", "Atlas.jpg#1"}));
}

// With both kinds in mImg, the entries come from the PDF, yet the archive still sets DicImageIsZip
// and is listed in ZipDic under its base name. The hidden zip is left out, so Count is 1.
TEST_F(DicItemOpening, APdfBesideAnArchiveMakesAnArchiveDictionary) {
    ASSERT_TRUE(testing_support::WriteTextPdf(PathOf("mImg/Lexicon.pdf"), Pages(2)));
    ASSERT_TRUE(sample_data::WriteZip(PathOf("mImg/Atlas.zip"), {{"Atlas/1.jpg", "x"}}));
    Write("mImg/.Hidden.zip", "ignored");
    std::unique_ptr<DicItem> dic = Open();
    EXPECT_EQ(dic->DicImage.first(), QStringLiteral("Lexicon.pdf#1"));
    EXPECT_TRUE(dic->DicImageIsZip);
    ASSERT_TRUE(dic->ZipDic.has_value());
    EXPECT_EQ(dic->ZipDic->Count(), 1);
    EXPECT_EQ(dic->ZipDic->Key(0), QStringLiteral("Atlas"));
}

// A count of 0 pages still writes both index files, empty, and Format "0", so a PDF of no pages is
// not treated like a missing source.
TEST_F(DicItemOpening, APdfOfNoPagesGivesEmptyIndexFiles) {
    Write("mImg/Lexicon.pdf", "%PDF-1.4");
    platform::InstallPdfPageCounter([](const QString&) { return 0; });
    std::unique_ptr<DicItem> dic = Open();
    EXPECT_TRUE(Exists("VelDicImage"));
    EXPECT_EQ(Read("VelDicImage"), QByteArray());
    EXPECT_EQ(Read("VelDicHeadWord"), QByteArray());
    EXPECT_EQ(Read("Format"), QByteArray("0\n"));
    EXPECT_TRUE(dic->DicImage.isEmpty());
}

// CR, LF and CRLF each end a line. The CRLF after "A\n" adds one empty headword, while a final
// line end adds nothing. Only the first line of "FORMAT" is read, and the name matches ignoring
// case, so no "Format" is created.
TEST_F(DicItemOpening, ReadsEveryLineEndAndTheFormatFileInAnyCase) {
    Write("VelDicHeadWord", "01\r\n02\rA\n\r\n");
    Write("VelDicImage", "L.pdf#1\nL.pdf#2\r\nL.pdf#1\rL.pdf#2");
    Write("VelDicTOC", "L.pdf#2\tB\r\n");
    Write("FORMAT", "00\r\nignored\r\n");
    std::unique_ptr<DicItem> dic = Open();
    EXPECT_EQ(dic->HeadWords, (QStringList{"01", "02", "A", ""}));
    EXPECT_EQ(dic->DicImage, (QStringList{"L.pdf#1", "L.pdf#2", "L.pdf#1", "L.pdf#2"}));
    EXPECT_EQ(dic->TOC, (QStringList{"L.pdf#2\tB"}));
    EXPECT_EQ(dic->PageNumFormat, QStringLiteral("00"));
    EXPECT_FALSE(Exists("Format"));
}

// CheckLanguage gives the name of the language marker found in the folder, as spelt on disk, or
// empty when there is none; "UV" and "IJUV" are not markers.
TEST_F(DicItemOpening, LanguageIsTheFirstMarkerPresent) {
    struct Case {
        QStringList markers;
        QString language;
    };
    const Case cases[] = {
        {{}, ""},
        {{"UV", "Greek"}, "Greek"},
        {{"UV", "Spanish"}, "Spanish"},
        {{"IJUV", "Mittelhochdeutsch"}, "Mittelhochdeutsch"},
        {{"greek/"}, "greek"},  // a folder, spelt in small letters
    };
    for (const Case& c : cases) {
        testing_support::TestFolder folder;
        for (const QString& marker : c.markers) {
            // A trailing slash makes a folder instead of a file, so a marker need not be a file.
            marker.endsWith(QLatin1Char('/')) ? folder.MakeFolder(marker) : folder.WriteFile(marker, "content");
        }
        EXPECT_EQ(DicItem::CheckLanguage(folder.Item()), c.language) << c.markers.join(' ').toStdString();
    }
}

// Each VelDicPimg line maps a page entry to Note.html in a folder of mPimg. Keys ignore case, so
// "lexicon.pdf#3" replaces the earlier "Lexicon.pdf#3", the lookup in capitals finds e2, and
// fields after the second are dropped. The ".." line and the line with nothing after its tab are
// still counted (3), but they give no page.
TEST_F(DicItemOpening, ErrataMapPageEntriesIgnoringCase) {
    WriteIndex({"A"}, {"Lexicon.pdf#3"});
    WriteLines("VelDicPimg", {"Lexicon.pdf#3\te1", "lexicon.pdf#3\te2\textra", "Lexicon.pdf#4\t..", "Lexicon.pdf#5\t"});
    std::unique_ptr<DicItem> dic = Open();
    EXPECT_EQ(dic->PimgDic.Count(), 3);
    EXPECT_EQ(dic->PimgDic.Lookup("LEXICON.PDF#3"), PathOf("mPimg/e2/Note.html"));
    // Names that would leave mPimg give no erratum page.
    EXPECT_TRUE(dic->PimgDic.Lookup("Lexicon.pdf#4").isEmpty());
    EXPECT_TRUE(dic->PimgDic.Lookup("Lexicon.pdf#5").isEmpty());
}

// A line without a tab, the empty one included, adds nothing, so only the third line is mapped.
TEST_F(DicItemOpening, ErrataLinesWithoutTabAreSkipped) {
    WriteIndex({"A"}, {"Lexicon.pdf#3"});
    WriteLines("VelDicPimg", {"Lexicon.pdf#2 e0", "", "Lexicon.pdf#3\te1"});
    std::unique_ptr<DicItem> dic = Open();
    ASSERT_TRUE(dic);
    EXPECT_EQ(dic->PimgDic.Count(), 1);
    EXPECT_EQ(dic->PimgDic.Lookup("Lexicon.pdf#3"), PathOf("mPimg/e1/Note.html"));
}

// Mode 0 only when the first non-empty entry has ".pdf" as its second "."-field, ignoring case.
// "my.lexicon.pdf#3" takes "lexicon" as its extension and gives 1, as do pictures and lists with
// no non-empty entry.
TEST_F(DicItemOpening, ViewerModeFromTheFirstNonEmptyPageEntry) {
    struct Case {
        QStringList entries;
        int mode;
    };
    const Case cases[] = {
        {{"", "", "Lexicon.pdf#012"}, 0},
        {{"LEXICON.PDF#1"}, 0},
        {{"Atlas.jpg#007"}, 1},
        {{"my.lexicon.pdf#3"}, 1},
        {{"p0001.png"}, 1},
        {{"", ""}, 1},
        {{}, 1},
    };
    for (const Case& c : cases) {
        // The headwords are as many empty strings, so only the entries decide the mode.
        WriteIndex(QStringList(c.entries.size(), QString()), c.entries);
        EXPECT_EQ(Open()->ViewerMode, c.mode) << c.entries.join('|').toStdString();
    }
}

// With the usual ItemFromNativePath none of these first entries is rewritten: the index is kept,
// no VelDicImage-original appears and no dialog is shown.
TEST_F(DicItemOpening, FirstOpeningLeavesCurrentEntriesAlone) {
    ASSERT_TRUE(testing_support::WriteTextPdf(PathOf("mImg/Lexicon.pdf"), Pages(2)));
    for (const char* first : {"Lexicon.pdf#001", "Lexicon.pdf/12", "12"}) {
        WriteIndex({"01"}, {QString::fromUtf8(first)});
        std::unique_ptr<DicItem> dic = Open(false);
        EXPECT_EQ(dic->DicImage.first(), QString::fromUtf8(first));
        EXPECT_FALSE(Exists("VelDicImage-original"));
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
}

TEST_F(DicItemOpening, TheEntryCheckRewritesOlderEntriesWhenTheFileIsNotNamedAgain) {
    // The check converts only when the page file it found is not named again by its own path, which a
    // Linux file system never gives: the seam stands in for a file system that does.
    struct Restore {
        // Saved on entry and put back by the destructor, so the replaced function cannot leak into
        // later tests even when an assertion returns early.
        std::function<FolderItem(const QString&)> saved = DicItem::ItemFromNativePath;
        ~Restore() { DicItem::ItemFromNativePath = saved; }
    } restore;
    // Every path handed over comes back with ".gone" appended, so no page file is found again
    // under its own path and every entry is converted.
    DicItem::ItemFromNativePath = [](const QString& nativePath) { return FolderItem(nativePath + ".gone"); };
    Write("mImg/A.pdf", "x");
    Write("mImg/B.pdf", "x");
    Write("mImg/12", "x");
    // Bare numbers, with or without ".pdf", become entries of the first PDF, A.pdf, keeping their
    // number: "13.pdf" becomes "A.pdf#13".
    const QStringList entries = {"12", "13.pdf", "14"};
    const QStringList converted = {"A.pdf#12", "A.pdf#13", "A.pdf#14"};
    WriteIndex({"A", "B", "C"}, entries);
    const QByteArray before = Read("VelDicImage");
    // First with no backup present, then with one, to show that an existing VelDicImage-original
    // is kept and the old index goes to a new file whose name extends it.
    for (const char* older : {"", "an older backup"}) {
        SCOPED_TRACE(older);
        if (*older) {
            // The backup is written first and the index again after it, so this opening meets a
            // folder that already has a backup.
            Write("VelDicImage-original", older);
            WriteIndex({"A", "B", "C"}, entries);
        }
        std::unique_ptr<DicItem> dic = Open(false);
        EXPECT_EQ(dic->DicImage, converted);
        EXPECT_EQ(dic->HeadWords, (QStringList{"A", "B", "C"}));
        // Joined with LF, no line end after the last entry.
        EXPECT_EQ(Read("VelDicImage"), "A.pdf#12\nA.pdf#13\nA.pdf#14");
        if (*older) {
            EXPECT_EQ(Read("VelDicImage-original"), older) << "an older backup is never overwritten";
            // The pattern needs at least one character after "-original", so the kept backup
            // itself is not matched.
            const QStringList backups = QDir(PathOf("")).entryList({"VelDicImage-original?*"}, QDir::Files);
            ASSERT_EQ(backups.size(), 1);
            EXPECT_EQ(Read(backups.first()), before);
        } else {
            EXPECT_EQ(Read("VelDicImage-original"), before);
        }
    }
}

// A null FolderItem makes the constructor throw NilObjectException instead of opening.
TEST_F(DicItemOpening, ANullFolderIsAMissingObject) {
    EXPECT_THROW(DicItem(FolderItem(), true, 0), platform::NilObjectException);
}

}  // namespace
