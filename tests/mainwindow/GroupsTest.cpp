// Dictionary groups: the group pop-up, the rebuilding of a group's dictionary list from its preference file
// and folder, and the bytes of that file after the user's choices.
#include "MainWindowFixture.h"

#include "appservices/MenuItem.h"

#include <QDir>
#include <functional>
#include <optional>

#include "support/UnansweredFifo.h"

// The fixture adds nothing of its own. Each case builds folders under
// program/DictionaryGroupFolder, then checks the window's lists, the group's preference file
// through PrefPath, ReadPref and PrefExists, and the messages collected in dialogs.shown.
class GroupsTest : public MainWindowFixture {};

TEST_F(GroupsTest, GroupPopUpListsTheGroupsAfreshByTheirLeadingNumber) {
    // The leading numbers must sort as numbers: text order would put "10 Ten" before "2 Two".
    // "Alpha", without a number, follows them, and ".hidden", a dot-name folder, is never listed.
    for (const char* group : {"10 Ten", "2 Two", "Alpha", "1 One", ".hidden"}) {
        folder.MakeFolder(QStringLiteral("program/DictionaryGroupFolder/") + QLatin1String(group));
    }
    // Only folders are groups, so a plain file must stay out of the list even though its name
    // starts with a number.
    folder.WriteFile("program/DictionaryGroupFolder/3 a file, not a group", "x");
    MainWindow* window = NewWindow();
    // Showing and hiding the pop-up is what makes the list get read; no row is picked, so
    // ListIndex stays -1.
    window->DicGrPU->showPopup();
    window->DicGrPU->hidePopup();
    EXPECT_EQ(Rows(window->DicGrPU), QStringList({"1 One", "2 Two", "10 Ten", "Alpha"}));
    EXPECT_EQ(window->DicGrPU->ListIndex(), -1);

    // A group added meanwhile shows at the next press; closing the menu without a choice changes nothing.
    folder.MakeFolder("program/DictionaryGroupFolder/5 Five");
    // Each press reads the folder again, so "5 Five" lands between "2 Two" and "10 Ten".
    window->DicGrPU->showPopup();
    window->DicGrPU->hidePopup();
    EXPECT_EQ(Rows(window->DicGrPU), QStringList({"1 One", "2 Two", "5 Five", "10 Ten", "Alpha"}));
    EXPECT_EQ(window->DicGrPU->ListIndex(), -1);
    // ThanksST, the credits text, stays visible because no group was chosen.
    EXPECT_FALSE(window->ThanksST->isHidden());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(GroupsTest, ChoosingAGroupOpensItsFirstDictionaryHidesTheCreditsAndNamesTheWindowEntry) {
    // Lexicon is written first, yet Atlas is listed first: with no preference file, the row order
    // comes from the folder listing, not from the order of writing.
    WriteDictionary("Latin", "Lexicon");
    WriteDictionary("Latin", "Atlas");
    MainWindow* window = NewWindow();
    // The first window made gets number 1; its Window-menu entry is index 1, index 0 being the
    // hidden template.
    ASSERT_EQ(window->MyMainWinIDNum, 1);
    EXPECT_EQ(window->WindowDicGroupWindow(1)->Text(), "Main window 1");
    window->SearchTF->setText("typed before");

    ChooseGroup(window, "Latin");
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Atlas", "Lexicon"}));
    EXPECT_EQ(window->DicPU->ListIndex(), 0);
    EXPECT_EQ(window->CurrentDicItemNum, 0);
    // DicItems has one slot per listed dictionary; only the opened first one is filled, and the
    // other stays null until chosen.
    ASSERT_EQ(window->DicItems.size(), 2u);
    EXPECT_TRUE(window->DicItems[0]);
    EXPECT_FALSE(window->DicItems[1]);
    EXPECT_TRUE(window->SearchTF->text().isEmpty());
    EXPECT_TRUE(window->ThanksST->isHidden());
    EXPECT_EQ(window->WindowDicGroupWindow(1)->Text(), "Latin");
    EXPECT_EQ(window->WindowDicGroupWindow(0)->Text(), "MainWindow");  // the hidden template keeps its text
    // No file until the window leaves the group or closes.
    EXPECT_FALSE(PrefExists("Latin"));
    window->close();
    // Each line is the name, a tab, the opened flag, a tab and the fit-width flag. Atlas was
    // opened, so its second field is 1; Lexicon never was, so it gets 0.
    EXPECT_EQ(ReadPref("Latin"), "Atlas\t1\t0\nLexicon\t0\t0");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(GroupsTest, PreferenceFileAfterChoosingAndLeavingTheGroup) {
    // Each case fills group "A" and may give a starting file. It states the rows expected, whether
    // to click the fit-width segment, and the exact bytes written once the window leaves for "B".
    struct Case {
        const char* what;
        QStringList folders;  // dictionaries of group "A"
        const char* file;     // nullptr: no file yet
        QStringList rows;
        bool clickPageWidth;
        QByteArray written;
    };
    const Case cases[] = {
        {"no file: the possible dictionaries in folder order",
         {"X", "Y"},
         nullptr,
         {"X", "Y"},
         false,
         "X\t1\t0\nY\t0\t0"},
        {"the file's order and flags stay", {"X", "Y"}, "Y\t1\t1\nX\t0\t0", {"Y", "X"}, false, "Y\t1\t1\nX\t0\t0"},
        {"a vanished folder's line goes, a new folder comes last",
         {"New", "X"},
         "Gone\t1\t0\nX\t1\t0",
         {"X", "New"},
         false,
         "X\t1\t0\nNew\t0\t0"},
        {"a fourth field survives the opened flag", {"X"}, "X\t0\t0\textra", {"X"}, false, "X\t1\t0\textra"},
        {"missing fields read as 0 and are written whole",
         {"X", "Y"},
         "X\nY\t1",
         {"X", "Y"},
         false,
         "X\t1\t0\nY\t1\t0"},
        {"only a plain name names a dictionary",
         {"X"},
         "\t1\t0\n../A\t1\t0\n.\t0\t0\nX/..\t0\t0\nX\t0\t0",
         {"X"},
         false,
         "X\t1\t0"},
        {"a dictionary named again is listed once, by its first line",
         {"X", "Y"},
         "X\t0\t1\nY\t0\t0\nX\t0\t0\nx\t1\t1\nY\t1\t1",
         {"X", "Y"},
         false,
         "X\t1\t1\nY\t0\t0"},
        {"CR LF lines with a final line end",
         {"X", "Y"},
         "X\t1\t0\r\nY\t0\t0\r\n",
         {"X", "Y"},
         false,
         "X\t1\t0\nY\t0\t0"},
        {"a name in other letter case is one dictionary", {"X"}, "x\t1\t0", {"X"}, false, "x\t1\t0"},
        {"an editor's byte-order mark is no part of the first name",
         {"X", "Y"},
         "\xEF\xBB\xBF"
         "Y\t1\t1\nX\t0\t0",
         {"Y", "X"},
         false,
         "Y\t1\t1\nX\t0\t0"},
        {"the page-size selector sets the fit-width flag",
         {"X", "Y"},
         "X\t0\t0\textra\nY\t0\t0",
         {"X", "Y"},
         true,
         "X\t1\t1\nY\t0\t0"},
    };
    // Group "B" exists only as somewhere to go, because leaving "A" is what writes A's file.
    WriteDictionary("B", "Other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an emptied group "A" with no preference file, so no case sees the
        // folders or file of the one before.
        QDir(GroupPath("A")).removeRecursively();
        QFile::remove(folder.PathOf(PrefPath("A")));
        for (const QString& name : c.folders) {
            WriteDictionary("A", name);
        }
        if (c.file) {
            WritePref("A", c.file);
        }
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        EXPECT_EQ(Rows(window->DicPU), c.rows);
        EXPECT_EQ(window->DictionaryGroupPref.size(), c.rows.size());
        EXPECT_EQ(window->DicItems.size(), static_cast<size_t>(c.rows.size()));
        // Clicking segment 1 sets PDFdisplaysize of the open first dictionary to 1. In that case's
        // output, X's line is written whole as "X\t1\t1", and its fourth field "extra" is gone,
        // unlike the case that only opens X.
        if (c.clickPageWidth) {
            window->PDFPageSizeSelection->Click(1);
            EXPECT_EQ(window->DicItems[0]->PDFdisplaysize, 1);
        }
        ChooseGroup(window, "B");
        EXPECT_EQ(ReadPref("A"), c.written);
        // Every window is closed before the next case, since a window that stayed open would write
        // "A" again when it closes; any unexpected dialog texts are joined into the failure
        // message.
        CloseAllMainWindows();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
    }
}

TEST_F(GroupsTest, GroupWithoutDictionariesSaysSoAndWritesAnEmptyFile) {
    // A folder holding only an empty mImg does not count as a dictionary, so this group has none.
    folder.MakeFolder("program/DictionaryGroupFolder/Empty/not a dictionary/mImg");
    WriteDictionary("B", "Other");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "Empty");
    EXPECT_EQ(dialogs.shown, QStringList({"No dictionary is available in this dictionary group !"}));
    EXPECT_EQ(window->DicPU->ListCount(), 0);
    // With nothing to open, the current index is -1 and the slot list is empty.
    EXPECT_EQ(window->CurrentDicItemNum, -1);
    EXPECT_TRUE(window->DicItems.empty());
    ChooseGroup(window, "B");
    // Leaving the group still writes its file, empty but present.
    EXPECT_TRUE(PrefExists("Empty"));
    EXPECT_EQ(ReadPref("Empty"), "");
}

TEST_F(GroupsTest, AFileThatCannotBeReadIsNeverOverwritten) {
    WriteDictionary("A", "X");
    WriteDictionary("B", "Other");
    // A folder where the file should be: it cannot be read as lines.
    folder.MakeFolder(PrefPath("A"));
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("A.text")) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(window->DictionaryGroupPrefFi.IsNull());
    EXPECT_EQ(window->DicPU->ListCount(), 0);
    // Leaving the group and closing the window write nothing over it.
    ChooseGroup(window, "B");
    window->close();
    // Neither leaving nor closing replaced the folder or showed a second message.
    EXPECT_TRUE(QFileInfo(folder.PathOf(PrefPath("A"))).isDir());
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(GroupsTest, ChoosingTheShownGroupAgainSavesReadsBackAndReopensTheFirstDictionary) {
    WriteDictionary("A", "X");
    WriteDictionary("A", "Y");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    // Opening Y sets its opened flag, which the next save writes as "Y\t1\t0".
    ChooseDictionary(window, "Y");
    const DicItem* first = window->DicItems[0].get();
    // Choosing the shown group again first saves its file, then reads it back and rebuilds the
    // list.
    ChooseGroup(window, "A");
    EXPECT_EQ(ReadPref("A"), "X\t1\t0\nY\t1\t0");
    EXPECT_EQ(window->DicPU->ListIndex(), 0);
    EXPECT_EQ(window->CurrentDicItemNum, 0);
    ASSERT_TRUE(window->DicItems[0]);
    // The first item is a new object, and Y's slot is empty again even though Y was opened before.
    EXPECT_NE(window->DicItems[0].get(), first);  // made again
    EXPECT_FALSE(window->DicItems[1]);
}

TEST_F(GroupsTest, MenuItemAccessorsReachNestedItemsAndClosedEntriesAreGone) {
    MainWindow* window = NewWindow();
    MainWindow* second = NewWindow();
    // The accessors find menu items by name or index; PDFMenu(0) has no item, and window 2's entry
    // disappears once that window closes.
    ASSERT_TRUE(window->DicAppWinfromPDF());
    EXPECT_EQ(window->DicAppWinfromPDF()->Name(), "DicAppWinfromPDF");
    EXPECT_EQ(window->ChangeDic(3)->Text(), "Prev. Dic. + delete search word");
    EXPECT_EQ(window->PageManipulation(7)->Text(), "Last page");
    // The two menus that carry an index are reached by it.
    ASSERT_TRUE(window->SpecialMenu(4));
    EXPECT_EQ(window->SpecialMenu(4)->Name(), "SpecialMenu");
    ASSERT_TRUE(window->PDFMenu(1));
    EXPECT_EQ(window->PDFMenu(1)->Name(), "PDFMenu");
    EXPECT_FALSE(window->PDFMenu(0));
    ASSERT_TRUE(window->WindowDicGroupWindow(2));
    second->close();
    EXPECT_FALSE(window->WindowDicGroupWindow(2));
}

TEST_F(GroupsTest, GroupsWhoseNamesDifferOnlyInLetterCaseKeepFilesOfTheirOwn) {
    WriteDictionary("Latin", "Lexicon");
    WriteDictionary("Latin", "Atlas");
    WriteDictionary("latin", "Glossae");
    // The file of "Latin" is written before any window, in an order unlike the folder's, to show
    // it is read back and not rebuilt.
    WritePref("Latin", "Lexicon\t1\t1\nAtlas\t0\t0");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "latin");
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Glossae"}));
    ChooseGroup(window, "Latin");
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Lexicon", "Atlas"}));
    // Each group wrote its own file: "latin" got a new one, and that of "Latin" was never mixed
    // with it.
    EXPECT_EQ(ReadPref("latin"), "Glossae\t1\t0");
    window->close();
    // The written file matches the starting one, since Lexicon, listed first, was opened and
    // already carried 1 and 1.
    EXPECT_EQ(ReadPref("Latin"), "Lexicon\t1\t1\nAtlas\t0\t0");
}

TEST_F(GroupsTest, ADictionaryLinkedIntoAGroupKeepsItsNameAndFlags) {
    // One dictionary shared by two groups through a symbolic link of another name.
    WriteDictionary("Shelf", "Lexicon Latinum");
    WriteDictionary("B", "Other");
    folder.MakeFolder("program/DictionaryGroupFolder/A");
    // The row and the preference line use the link's name "Latin", not the target's name "Lexicon
    // Latinum".
    ASSERT_TRUE(QFile::link(GroupPath("Shelf") + "/Lexicon Latinum", GroupPath("A") + "/Latin"));
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Latin"}));
    window->PDFPageSizeSelection->Click(1);
    ChooseGroup(window, "B");
    EXPECT_EQ(ReadPref("A"), "Latin\t1\t1");
    ChooseGroup(window, "A");
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Latin"}));
    EXPECT_EQ(window->DictionaryGroupPref, QStringList({"Latin\t1\t1"}));
    // Coming back reads the fit-width flag from the file, and the selector shows segment 1 again.
    EXPECT_EQ(window->PDFPageSizeSelection->SelectedSegment(), 1);
}

TEST_F(GroupsTest, AListedFolderKeepsItsRowWhenItIsNoLongerADictionaryOrIsHidden) {
    WriteDictionary("A", "Y");
    WriteDictionary("A", "X");
    WriteDictionary("A", ".Hidden");
    WriteDictionary("B", "Other");
    // With mImg removed, X is no longer a dictionary, yet it keeps its row because the file lists
    // it; ".Hidden" keeps its row the same way.
    QDir(GroupPath("A") + "/X/mImg").removeRecursively();
    WritePref("A", "Y\t1\t0\nX\t1\t1\n.Hidden\t0\t1");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Y", "X", ".Hidden"}));
    ChooseGroup(window, "B");
    EXPECT_EQ(ReadPref("A"), "Y\t1\t0\nX\t1\t1\n.Hidden\t0\t1");
    // Unlisted, neither would be offered.
    QFile::remove(folder.PathOf(PrefPath("A")));
    // Without the file, only Y qualifies: X lacks mImg and ".Hidden" is a dot-name.
    ChooseGroup(window, "A");
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Y"}));
}

TEST_F(GroupsTest, AGroupThatCannotBeSavedStaysShownAndNamedWithTheReason) {
    WriteDictionary("1 Latin", "Lexicon");
    WriteDictionary("2 Greek", "Lexikon");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "1 Latin");
    window->PDFPageSizeSelection->Click(1);
    // Something the new file cannot replace stands at the group file's name.
    folder.MakeFolder(PrefPath("1 Latin"));
    window->SearchTF->setText("ager");

    // The save fails with "Is a directory", so the window stays on "1 Latin" with its list, item
    // and fit-width flag. The search text is still cleared, as the check below shows.
    ChooseGroup(window, "2 Greek");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(
        dialogs.shown[0].contains(folder.PathOf(PrefPath("1 Latin")) + "\" could not be written: Is a directory"))
        << dialogs.shown[0].toStdString();
    EXPECT_EQ(window->DicGrPU->SelectedRowValue(), "1 Latin");
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Lexicon"}));
    ASSERT_TRUE(window->CurrentDicItem());
    EXPECT_EQ(window->CurrentDicItem()->PDFdisplaysize, 1);
    EXPECT_EQ(window->DictionaryGroupPref, QStringList({"Lexicon\t1\t1"}));
    EXPECT_TRUE(window->SearchTF->text().isEmpty());
    EXPECT_TRUE(window->WindowDicGroupWindow(1)->Text() == "1 Latin");

    // Once the file can be written, the choice goes through.
    QDir(folder.PathOf(PrefPath("1 Latin"))).removeRecursively();
    // Retried once the folder is gone, the save keeps the fit-width flag set before the failure,
    // and no new message is shown.
    ChooseGroup(window, "2 Greek");
    EXPECT_EQ(window->DicGrPU->SelectedRowValue(), "2 Greek");
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Lexikon"}));
    EXPECT_EQ(ReadPref("1 Latin"), "Lexicon\t1\t1");
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(GroupsTest, AGroupFileThatIsNoGroupFileIsReportedByNameAndNeverWaitedOn) {
    WriteDictionary("Latin", "Lexicon");
    // The folder holding the group files is made first, so a FIFO, link or large file can be
    // placed at the file's path.
    folder.MakeFolder(QFileInfo(folder.PathOf(PrefPath("Latin"))).path());
    const QString path = folder.PathOf(PrefPath("Latin"));
    const struct {
        const char* what;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"a FIFO", [] {}, "it is not a regular file"},
        {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, "it is not a regular file"},
        {"a 100 MB file",
         [&] { ASSERT_TRUE(QFile::resize(folder.WriteFile(PrefPath("Latin"), "Lexicon\t1\t0\n"), 100 << 20)); },
         "it is larger than 4 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Whatever the previous case left at the path is removed before the next one is made.
        QFile::remove(path);
        std::optional<testing_support::UnansweredFifo> fifo;
        if (QLatin1String(c.what) == QLatin1String("a FIFO")) {
            fifo.emplace(path);
        }
        c.make();
        dialogs.shown.clear();
        MainWindow* window = NewWindow();
        ChooseGroup(window, "Latin");
        EXPECT_EQ(window->DicPU->ListCount(), 0);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].contains(
            QStringLiteral("The dictionary-group file \"%1\" could not be read: %2").arg(path, QLatin1String(c.says))))
            << dialogs.shown[0].toStdString();
        if (fifo) {
            EXPECT_FALSE(fifo->Rescued()) << "the window waited on the FIFO";
        }
        window->close();
        fifo.reset();
    }
}

TEST_F(GroupsTest, AGroupFileRepeatingItsLinesListsEachDictionaryOnce) {
    WriteDictionary("Latin", "Atlas");
    WriteDictionary("Latin", "Lexicon");
    // Nearly 4 MB of lines, most naming the same few dictionaries (or none).
    QByteArray bytes = "Lexicon\t0\t1\n";
    const QByteArray repeated = "Atlas\t1\t1\nLexicon\t1\t0\nGone\t0\t0\nlexicon\t0\t0\n";
    // Each round adds 43 bytes and stops before the total would reach 4,194,204, so the file stays
    // under the 4 MB limit and is read.
    while (bytes.size() + repeated.size() < (4 << 20) - 100) {
        bytes += repeated;
    }
    WritePref("Latin", bytes);
    MainWindow* window = NewWindow();
    ChooseGroup(window, "Latin");
    // Lexicon comes first from the opening line. Its later lines, including "lexicon" in other
    // letter case, are repeats and ignored; Atlas keeps its first line, and "Gone" has no folder.
    EXPECT_EQ(Rows(window->DicPU), QStringList({"Lexicon", "Atlas"}));
    // The first dictionary is open, so its line says so.
    EXPECT_EQ(window->DictionaryGroupPref, QStringList({"Lexicon\t1\t1", "Atlas\t1\t1"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
