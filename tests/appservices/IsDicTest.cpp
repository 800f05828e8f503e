// The two tests on dictionary folders.
#include "appservices/ThisAppModule.h"
#include "platform/PlatformErrors.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

using testing_support::TestFolder;

// Makes the folder name with the given files and sub-folders in it; returns the name.
QString LayOut(const TestFolder& folder, const char* name, const QStringList& files, const QStringList& folders) {
    const QString base = QString::fromLatin1(name);
    folder.MakeFolder(base);
    for (const QString& f : files) {
        // Every file gets the same small content, since only the names and kinds of entries matter
        // to the checks.
        folder.WriteFile(base + "/" + f, "x\n");
    }
    for (const QString& d : folders) {
        folder.MakeFolder(base + "/" + d);
    }
    return base;
}

// isDicOrNot needs VelDicHeadWord, VelDicImage and mImg inside the folder, matched in any letter
// case, and mImg may be a file. A folder whose own name starts with a dot and a plain file are
// rejected, and an empty FolderItem throws.
TEST(IsDicTest, CompleteDictionaryFolder) {
    // One TestFolder holds every case, each in its own sub-folder named after the case.
    TestFolder folder;
    struct Case {
        const char* name;
        QStringList files;
        QStringList folders;
        bool expected;
    };
    const Case cases[] = {
        {"Complete", {"VelDicHeadWord", "VelDicImage"}, {"mImg"}, true},
        {"NoHeadWord", {"VelDicImage"}, {"mImg"}, false},
        {"NoImage", {"VelDicHeadWord"}, {"mImg"}, false},
        {"NoImg", {"VelDicHeadWord", "VelDicImage"}, {}, false},
        {"ImgIsAFile", {"VelDicHeadWord", "VelDicImage", "mImg"}, {}, true},
        {"LetterCase", {"veldicheadword", "VELDICIMAGE"}, {"MIMG"}, true},
        {".Hidden", {"VelDicHeadWord", "VelDicImage"}, {"mImg"}, false},
    };
    for (const Case& c : cases) {
        const QString base = LayOut(folder, c.name, c.files, c.folders);
        EXPECT_EQ(ThisAppModule::isDicOrNot(FolderItem(folder.PathOf(base))), c.expected) << c.name;
    }
    folder.WriteFile("plain", "x");
    EXPECT_FALSE(ThisAppModule::isDicOrNot(FolderItem(folder.PathOf("plain"))));
    EXPECT_THROW(ThisAppModule::isDicOrNot(FolderItem()), platform::NilObjectException);
}

// isDicPossibleOrNot throws NilObjectException until OpenThisAppModule has run. After that, a
// folder qualifies when mImg holds a non-hidden entry with a picture extension in any case, such
// as JPG or tiff, or a non-hidden entry named with .zip, even a folder.
TEST(IsDicTest, FolderThatCanBecomeADictionary) {
    TestFolder folder;
    // PictExtDic is reset first, so the throw below does not depend on whether an earlier test
    // opened the module.
    ThisAppModule::PictExtDic.reset();
    folder.WriteFile("early/mImg/cover.JPG", "x");
    EXPECT_THROW(ThisAppModule::isDicPossibleOrNot(FolderItem(folder.PathOf("early"))), platform::NilObjectException);

    ThisAppModule::OpenThisAppModule();
    struct Case {
        const char* name;
        QStringList files;
        QStringList folders;
        bool expected;
    };
    const Case cases[] = {
        {"Cover", {"mImg/cover.JPG"}, {}, true},
        {"MixedCase", {"mImg/p1.Jpg"}, {}, true},
        {"NotesOnly", {"mImg/notes.txt", "mImg/.page.pdf"}, {}, false},
        {"NoImg", {"VelDicImage"}, {}, false},
        {"ZipFolder", {}, {"mImg/scans.zip"}, true},
        {"HiddenZipFolder", {}, {"mImg/.scans.zip"}, false},
        {"Tiff", {"mImg/a.txt", "mImg/b.tiff"}, {}, true},
        {"EmptyImg", {}, {"mImg"}, false},
    };
    for (const Case& c : cases) {
        const QString base = LayOut(folder, c.name, c.files, c.folders);
        EXPECT_EQ(ThisAppModule::isDicPossibleOrNot(FolderItem(folder.PathOf(base))), c.expected) << c.name;
    }
    folder.WriteFile("a file", "x");
    // A plain file is answered false rather than throwing.
    EXPECT_FALSE(ThisAppModule::isDicPossibleOrNot(FolderItem(folder.PathOf("a file"))));
}
