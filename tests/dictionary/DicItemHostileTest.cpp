// Dictionaries whose files are uneven, empty, damaged or built to escape their folders: each one either
// opens and answers lookups and page commands without harm, or stops with a platform error that names
// the file at fault. Nothing crashes and nothing is written outside the dictionary and "Folivant2-temp".
#include "DictionaryFixture.h"
#include "dictionary/IndexFileReplace.h"
#include "platform/PdfPageCount.h"
#include "platform/PlatformErrors.h"
#include "support/SampleDictionaries.h"
#include "support/UnansweredFifo.h"

#include <sys/stat.h>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <functional>
#include <map>
#include <optional>

namespace {

// The dictionary's own text when its mImg folder holds no usable file. Cases compare the recorded
// dialogs against it word for word, so it must match exactly.
const QString kMImgMessage = QStringLiteral("In `mImg', no appropriate file is not found.");
// Shown when a dictionary has no usable index yet. The empty-index case expects it once, and the
// missing-mImg case expects it last.
const QString kConstructMessage = QStringLiteral(
    "You cant search this dictionary, which is to be constructed. Please select `Dictionary edition mode' in FIle "
    "menu.");
// The report Search gives for a key with no match; Lookup checks that it comes exactly when
// CurrentNum is -1.
const QString kNoResult = QStringLiteral("No reusult.");

// Adds three helpers to the dictionary fixture: a lookup that cross-checks both ways of reporting
// a miss, a sorted snapshot of the dictionary folder, and a catcher that turns a platform error
// into its message.
class HostileDictionaries : public DictionaryFixture {
  protected:
    /// Looks the key up; the chosen index (-1 for "No reusult.").
    static int Lookup(DicItem& dic, const QString& key) {
        // Search takes its key from SearchWord, not from an argument, so the field is set before
        // the call.
        dic.SearchWord = key;
        const QString report = dic.Search();
        // A hit on index 1 must not also report no result, and a miss must not leave a stale
        // index.
        EXPECT_EQ(report == kNoResult, dic.CurrentNum == -1) << report.toStdString();
        return dic.CurrentNum;
    }
    /// Every file and folder of the dictionary folder, by relative path.
    QStringList Listing() const {
        QStringList names;
        // Hidden entries and sub-folders are included, so a dot-named file written during a failed
        // opening shows up as a difference.
        QDirIterator it(PathOf(QString()), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            names << it.next();
        }
        // Sorted so that two listings of an unchanged folder compare equal whatever order the
        // iterator yields.
        names.sort();
        return names;
    }
    /// The message of the platform error that the call raised; empty when it raised none.
    static QString FailureOf(const std::function<void()>& call) {
        // Only platform::PlatformException is caught; any other exception escapes and fails the
        // test.
        try {
            call();
        } catch (const platform::PlatformException& error) {
            // An error with an empty message still yields a non-empty string, so a thrown error is
            // never taken for a normal return.
            return error.Message().isEmpty() ? QStringLiteral("(no message)") : error.Message();
        }
        // Empty means the call returned normally.
        return {};
    }
};

TEST_F(HostileDictionaries, OpenSafelyOrStopWithAClearMessage) {
    // One hostile layout: how to build it, the flag passed unchanged to Open, the expected failure
    // text or dialog messages, and checks on the result.
    struct Case {
        const char* what;
        std::function<void()> build;
        bool opened;
        QString failure;  ///< non-empty: the opening stops with a platform error whose message holds it
        QStringList messages;
        // Empty in failure cases. It is only called after a successful opening, so it is never
        // called empty.
        std::function<void(DicItem&)> then;  ///< checks on the opened dictionary
    };
    const Case cases[] = {
        {"more headwords than page entries",
         [&] {
             // Three headwords against two page entries, so headword "c" has no page.
             WriteIndex({"a", "b", "c"}, {"p0.png", "p1.png"});
         },
         false,
         {},
         {},
         [&](DicItem& dic) {
             // "b" is index 1, and its page entry is p1.png.
             EXPECT_EQ(Lookup(dic, "b"), 1);
             EXPECT_EQ(Lookup(dic, "z"), -1);  // the page of "c" is not in VelDicImage
             EXPECT_EQ(dic.PictureFi.Name(), QStringLiteral("p1.png"));
             // From index 1, the last headword with a page, PrevAndNextPage(1) is expected to
             // return false rather than move to the page-less "c".
             dic.CurrentNum = 1;
             EXPECT_FALSE(dic.PrevAndNextPage(1));
         }},
        {"more page entries than headwords",
         [&] {
             // Only headword "a", so page entries p1 and p2 have no headword.
             WriteIndex({"a"}, {"p0.png", "p1.png", "p2.png"});
         },
         false,
         {},
         {},
         [&](DicItem& dic) {
             // With a single headword, even "z" is expected to land on index 0.
             EXPECT_EQ(Lookup(dic, "z"), 0);
             // A step of 7 from the first page runs past all three entries; the test expects
             // success with the last entry, p2.png, shown.
             EXPECT_TRUE(dic.PrevAndNextPage(7));
             EXPECT_EQ(dic.PictureFi.Name(), QStringLiteral("p2.png"));
         }},
        {"empty index files at a first opening",
         [&] {
             // Write with no contents gives zero-byte files; only the construct message is
             // expected.
             Write("VelDicHeadWord");
             Write("VelDicImage");
         },
         false,
         {},
         {kConstructMessage},
         [&](DicItem& dic) {
             EXPECT_EQ(Lookup(dic, "a"), -1);
             EXPECT_EQ(Lookup(dic, ""), -1);
             EXPECT_FALSE(dic.PrevAndNextPage(1));
             EXPECT_TRUE(dic.ReturnErrata().IsNull());
             EXPECT_TRUE(dic.PictureFi.IsNull());
         }},
        {"index files of empty lines only",
         [&] {
             // Two blank headword lines against two CRLF-only page lines.
             Write("VelDicHeadWord", "\n\n");
             Write("VelDicImage", "\r\n\r\n");
         },
         false,
         {},
         {},
         [&](DicItem& dic) {
             EXPECT_EQ(Lookup(dic, "a"), -1);
             EXPECT_EQ(Lookup(dic, ""), 1);  // equal to every empty headword: the last one
             EXPECT_TRUE(dic.PictureFi.IsNull());
             EXPECT_EQ(dic.ViewerMode, 1);
         }},
        {"bytes that are not UTF-8, NUL bytes and a byte-order mark",
         [&] {
             static const char kBytes[] =
                 "\xEF\xBB\xBF"
                 "ab\n\xFF\xFE\x00q\n\xC3";
             // The length is given explicitly because the content holds a NUL. sizeof also counts
             // the literal's closing NUL, hence the minus one.
             Write("VelDicHeadWord", QByteArray(kBytes, sizeof kBytes - 1));
             Write("VelDicImage", "p0.png\np1.png\np2.png\n");
         },
         false,
         {},
         {},
         [&](DicItem& dic) {
             // Three lines give three headwords, and the first is expected to read plain "ab".
             EXPECT_EQ(dic.HeadWords.size(), 3);
             EXPECT_EQ(dic.HeadWords.first(), QStringLiteral("ab"));
             EXPECT_EQ(Lookup(dic, "ab"), 0);
             EXPECT_EQ(Lookup(dic, "b"), 0);  // the damaged headwords sort after every letter
         }},
        {"a missing mImg and no index files",
         [&] { QDir(PathOf("mImg")).removeRecursively(); },
         false,
         {},
         {kMImgMessage, kMImgMessage, kConstructMessage},
         [&](DicItem& dic) {
             // With no mImg there is no image source, so DicImage stays empty and is not taken for
             // an archive; two mImg messages precede the construct message.
             EXPECT_TRUE(dic.DicImage.isEmpty());
             EXPECT_FALSE(dic.DicImageIsZip);
             EXPECT_EQ(Lookup(dic, "a"), -1);
         }},
        {"a VelDicImage that is a folder",
         [&] {
             WriteLines("VelDicHeadWord", {"a"});
             // A folder where a file belongs; the opening must fail with an error naming
             // VelDicImage.
             root.MakeFolder(QStringLiteral("Lexicon/VelDicImage"));
         },
         true,
         "VelDicImage",
         {},
         {}},
        {"a VelDicHeadWord that is a folder",
         [&] {
             // The same for the headword file, with a valid page file beside it.
             root.MakeFolder(QStringLiteral("Lexicon/VelDicHeadWord"));
             WriteLines("VelDicImage", {"a.pdf#1"});
         },
         true,
         "VelDicHeadWord",
         {},
         {}},
        {"a damaged PDF and no index files",
         [&] { Write("mImg/Lexicon.pdf", "%PDF-1.4 broken"); },
         false,
         "Lexicon.pdf",
         {},
         {}},
        {"a damaged archive and no index files",
         [&] { Write("mImg/Atlas.zip", "not a zip"); },
         false,
         "Atlas.zip",
         {},
         {}},
        {"an empty archive file and no index files", [&] { Write("mImg/Atlas.zip"); }, false, "Atlas.zip", {}, {}},
        {"a damaged PDF behind existing index files",
         [&] {
             // Index files exist, so opening does not read the PDF; "book.pdf#3" names page 3 of
             // it.
             Write("mImg/book.pdf", "%PDF-1.4 broken");
             WriteIndex({"a"}, {"book.pdf#3"});
         },
         false,
         {},
         {},
         [&](DicItem& dic) {
             // The model names the page; the PDF is read only by the view that shows it.
             EXPECT_EQ(Lookup(dic, "a"), 0);
             // The number after '#' in the page entry becomes PdfPageNum.
             EXPECT_EQ(dic.PdfPageNum, 3);
             EXPECT_TRUE(dic.PictureFi.Exists());
         }},
        {"a damaged archive behind existing index files",
         [&] {
             // A truncated archive, with the index already naming a page inside it.
             Write("mImg/book.zip", "PK\x03\x04 truncated");
             WriteIndex({"a"}, {"book.png#1"});
         },
         false,
         {},
         {},
         [&](DicItem& dic) {
             // Precondition: opening took the pages to come from the archive, so the lookup
             // extracts.
             ASSERT_TRUE(dic.DicImageIsZip);
             // The error comes at lookup, when the page is extracted, must name the archive, and
             // must leave no extracted file.
             const QString failure = FailureOf([&] { Lookup(dic, "a"); });
             EXPECT_TRUE(failure.contains(QStringLiteral("book.zip"))) << failure.toStdString();
             EXPECT_TRUE(ExtractedFiles().isEmpty());
         }},
        {"archive entries and page entries that climb out of the temporary folder",
         [&] {
             // The archive holds an entry whose path climbs out of its folder, next to an ordinary
             // page.
             ASSERT_TRUE(sample_data::WriteZip(PathOf("mImg/book.zip"),
                                               {{"book/../../evil.png", "evil"}, {"book/1.png", "page one"}}));
             // The page entry of "a" also climbs; "b" names the sound page 1.
             WriteIndex({"a", "b"}, {"book.png#../../evil", "book.png#1"});
         },
         false,
         {},
         {},
         [&](DicItem& dic) {
             // Looking up "a" must fail with an error naming the bad entry, writing nothing to the
             // temporary folder or the dictionary folder.
             const QString failure = FailureOf([&] { Lookup(dic, "a"); });
             EXPECT_TRUE(failure.contains(QStringLiteral("evil"))) << failure.toStdString();
             EXPECT_TRUE(ExtractedFiles().isEmpty());
             EXPECT_FALSE(QFile::exists(temporary.PathOf(QStringLiteral("evil.png"))));
             EXPECT_FALSE(QFile::exists(PathOf("evil.png")));
             EXPECT_EQ(Lookup(dic, "b"), 1);  // the sound pages still come out
             // Extracting b's page gives a name joined from dictionary, archive stem and page:
             // "Lexicon" + "book" + "1.png".
             dic.ExtractPictureNow();
             EXPECT_EQ(ExtractedFiles(), QStringList{"Lexiconbook1.png"});
         }},
    };
    // Each case starts from a fresh folder. The listing is taken after building, so anything a
    // failed opening writes shows as a difference.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        c.build();
        const QStringList before = Listing();
        std::unique_ptr<DicItem> dic;
        // dic is assigned inside the lambda, so it stays null when opening throws.
        const QString failure = FailureOf([&] { dic = Open(c.opened); });
        if (!c.failure.isEmpty()) {
            EXPECT_TRUE(failure.contains(c.failure)) << failure.toStdString();
            EXPECT_FALSE(dic);
            EXPECT_EQ(Listing(), before);  // a failed opening writes no index file
            continue;
        }
        // ASSERT ends the test here, since calling then would dereference a null dic.
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        // Dialog messages are compared in order and count, e.g. mImg, mImg, construct.
        EXPECT_EQ(dialogs.shown, c.messages);
        c.then(*dic);
    }
}

TEST_F(HostileDictionaries, AnArchiveFlagWithoutArchivesIsAnErrorNotACrash) {
    WriteIndex({"a"}, {"book.png#1"});
    std::unique_ptr<DicItem> dic = Open();
    dic->DicImageIsZip = true;  // the main window writes the properties directly
    // With the archive flag set but no archive in mImg, both an entry with a page number and a
    // plain file name are expected to throw NilObjectException.
    EXPECT_THROW(dic->GetPictureFi(QStringLiteral("book.png#1")), platform::NilObjectException);
    EXPECT_THROW(dic->GetPictureFi(QStringLiteral("1.png")), platform::NilObjectException);
}

}  // namespace

namespace {

// Each named entry is replaced by a FIFO that no one writes, or by a link to /dev/zero. The
// opening must refuse it as not a regular file rather than block or read without end.
TEST_F(HostileDictionaries, AFifoOrADeviceWhereAFileBelongsStopsTheOpeningWithItsNameAndNeverWaits) {
    const struct {
        const char* what;
        QString name;  ///< the entry made a FIFO, or a link to /dev/zero
        bool fifo;
        QString failure;
    } cases[] = {
        {"a FIFO as VelDicHeadWord", "VelDicHeadWord", true,
         "VelDicHeadWord\" cannot be read: it is not a regular file"},
        {"a FIFO as VelDicImage", "VelDicImage", true, "VelDicImage\" cannot be read: it is not a regular file"},
        {"a FIFO as VelDicTOC", "VelDicTOC", true, "VelDicTOC\" cannot be read: it is not a regular file"},
        {"a FIFO as format", "format", true, "format\" cannot be read: it is not a regular file"},
        {"/dev/zero as VelDicPimg", "VelDicPimg", false, "VelDicPimg\" cannot be read: it is not a regular file"},
        {"a FIFO as the PDF of a dictionary to build", "mImg/Book.pdf", true, "Book.pdf\" cannot be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Cases inside mImg get no index files, so the opening has the PDF to build from; the
        // others get a two-headword index first.
        if (!c.name.startsWith(QLatin1String("mImg"))) {
            WriteIndex({"A", "B"}, {"Book.pdf#1", "Book.pdf#2"});
        }
        // The regular file just written is removed so that the FIFO or link can take its name.
        QFile::remove(PathOf(c.name));
        // Only FIFO cases construct one; a true Rescued() is reported as the opening having waited
        // on the FIFO.
        std::optional<testing_support::UnansweredFifo> fifo;
        if (c.fifo) {
            fifo.emplace(PathOf(c.name));
            // Without a FIFO in place the case would test nothing.
            ASSERT_TRUE(fifo->Made());
        } else {
            // A link rather than a device node, so the entry sits in the folder under its file
            // name.
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), PathOf(c.name)));
        }
        const QString failure = FailureOf([this] { Open(); });
        EXPECT_TRUE(failure.contains(c.failure)) << failure.toStdString();
        if (fifo) {
            EXPECT_FALSE(fifo->Rescued()) << "the opening waited on the FIFO";
        }
    }
}

}  // namespace

namespace {

/// Every entry of the folder (hidden ones and those in sub-folders included) with what it is: a file's
/// bytes, a link's target, "folder" or "fifo". Links are never followed, FIFOs never opened.
std::map<QString, QByteArray> StateOf(const QString& folder) {
    // Keyed by relative path, so two snapshots compare entry by entry, independent of iteration
    // order.
    std::map<QString, QByteArray> state;
    // QDir::System is included so FIFOs and dangling links are listed too.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = QDir(folder).relativeFilePath(path);
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        // Links are checked first, so a link to a file or folder is recorded by its target path
        // and never read through.
        if (S_ISLNK(st.st_mode)) {
            state[name] = "link to " + QFile::encodeName(info.symLinkTarget());
        } else if (S_ISDIR(st.st_mode)) {
            state[name] = "folder";
        } else if (S_ISFIFO(st.st_mode)) {
            state[name] = "fifo";
        } else {
            QFile file(path);
            // A file that cannot be opened still appears, as "unreadable".
            state[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }
    }
    return state;
}

TEST_F(HostileDictionaries, ARecordOfACutOffSaveIsObeyedOnlyWhenItIsTheSavesOwn) {
    // A dictionary folder comes from anywhere; only a record that names nothing but the folder's index
    // files, their numbered backups and the save's own new files (whose names carry the record's random
    // mark) may change files when the dictionary is opened or saved.
    const QByteArray header = "Folivant2 index replacement\n";
    const QByteArray mark = "save\t0123456789abcdef\n";
    // A new-file name built from that mark, as a save writes it.
    const QString own = QStringLiteral(".VelDicHeadWord.folivant2-new-0123456789abcdef");
    testing_support::TestFolder elsewhere;
    // A file outside the dictionary folder, used as the target of planted links.
    const QString outside = elsewhere.WriteFile(QStringLiteral("outside.txt"), "outside\n");
    const struct {
        const char* what;
        QByteArray record;
        std::function<void()> plant;
        bool obeyed;
    } cases[] = {
        {"the removal of a user's file", header + "undo\nNotes.txt\tabsent\t\t0\n", [] {}, false},
        {"a user's file overwritten by another", header + "forward\nNotes.txt\tVelDicHeadWord_1\t\t0\n",
         [&] { Write("VelDicHeadWord_1", "older\n"); }, false},
        {"mImg moved over an index file", header + "undo\nVelDicTOC\t.VelDicTOC.x\tmImg\t1\n", [] {}, false},
        {"mImg as a backup in a record with a mark",
         header + "undo\n" + mark + "VelDicTOC\t.VelDicTOC.folivant2-new-0123456789abcdef\tmImg\t1\n", [] {}, false},
        {"a folder of the user's taken for new content", header + "forward\n" + mark + "VelDicTOC\tScans\t\t0\n", [] {},
         false},
        {"a link in the folder removed", header + "undo\nLink.pdf\tabsent\t\t0\n", [] {}, false},
        {"an index file that is a link replaced",
         header + "forward\n" + mark + "VelDicTOC\t.VelDicTOC.folivant2-new-0123456789abcdef\t\t0\n",
         [&] {
             ASSERT_TRUE(QFile::link(outside, PathOf("VelDicTOC")));
             Write(".VelDicTOC.folivant2-new-0123456789abcdef", "planted\n");
         },
         false},
        {"new content that is a FIFO",
         header + "forward\n" + mark + "VelDicHeadWord\t" + own.toUtf8() + "\tVelDicHeadWord_1\t1\n",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf(own)).constData(), 0600), 0); }, false},
        {"a user's \"new.tmp\" taken for new content", header + "forward\nVelDicHeadWord\tnew.tmp\t\t0\n",
         [&] { Write("new.tmp", "mine\n"); }, false},
        {"a user's hidden file taken for new content", header + "forward\nVelDicImage\t.VelDicImage.2\t\t0\n",
         [&] { Write(".VelDicImage.2", "mine\n"); }, false},
        {"a save's own record, reached through a link",
         {},
         [&] {
             const QString record =
                 elsewhere.WriteFile(QStringLiteral("record"), header + "forward\n" + mark + "VelDicHeadWord\t" +
                                                                   own.toUtf8() + "\tVelDicHeadWord_1\t1\n");
             ASSERT_TRUE(QFile::link(record, PathOf(".folivant2-replacing")));
             Write(own, "PLANTED\n");
         },
         false},
        {"a save's own record",
         header + "forward\n" + mark + "VelDicHeadWord\t" + own.toUtf8() + "\tVelDicHeadWord_1\t1\n",
         [&] { Write(own, "NEW\n"); }, true},
    };
    // Each case runs twice: once followed by an opening, once by a save.
    for (const auto& c : cases) {
        for (const bool saving : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (saving ? ", then a save" : ", then an opening"));
            Reset();
            // Every run starts from the same folder: index files, a user file, a user folder and a
            // link leading out.
            WriteIndex({"A", "B"}, {"Book.pdf#1", "Book.pdf#2"});
            Write("Notes.txt", "my notes\n");
            Write("Scans/1.png", "scan\n");
            ASSERT_TRUE(QFile::link(outside, PathOf("Link.pdf")));
            if (!c.record.isEmpty()) {
                Write(".folivant2-replacing", c.record);
            }
            c.plant();
            // The folder as it stands before the action; each case then edits this to what must
            // remain.
            std::map<QString, QByteArray> expected = StateOf(PathOf(QString()));
            // An obeyed record completes the save. With own holding "NEW\n", VelDicHeadWord must
            // read "NEW\n", the old headwords move to VelDicHeadWord_1, and both the new file and
            // the record vanish.
            if (c.obeyed) {
                expected.erase(QStringLiteral(".folivant2-replacing"));
                expected[QStringLiteral("VelDicHeadWord_1")] = expected.at(QStringLiteral("VelDicHeadWord"));
                expected[QStringLiteral("VelDicHeadWord")] = expected.at(own);
                expected.erase(own);
            } else {
                // A refused record stays, renamed with ".not-obeyed" and its content unchanged.
                // extract moves the node, so only the key changes.
                auto record = expected.extract(QStringLiteral(".folivant2-replacing"));
                // Every case leaves something at the record's name, the link included, so a
                // missing entry means the setup failed.
                ASSERT_FALSE(record.empty());
                record.key() = QStringLiteral(".folivant2-replacing.not-obeyed");
                expected.insert(std::move(record));
            }
            if (saving) {
                // The save rewrites only "format", with "0".
                dictionary::ReplaceIndexFiles({{Folder().ExactChild(QStringLiteral("format")), "0", false}});
                expected[QStringLiteral("format")] = "0";
                // A plain file under a save's own name is a new file that save left behind.
                for (const QString& name : {own, QStringLiteral(".VelDicTOC.folivant2-new-0123456789abcdef")}) {
                    // After a save, plain files under the save's own names are expected gone,
                    // while a FIFO under such a name stays.
                    if (expected.count(name) && expected.at(name) != "fifo") {
                        expected.erase(name);
                    }
                }
            } else {
                // Opening must succeed whether or not the record is obeyed.
                ASSERT_TRUE(Open());
            }
            // The whole folder is compared, so any other change fails the case.
            EXPECT_EQ(StateOf(PathOf(QString())), expected);
        }
    }
}

}  // namespace
