// Opening and switching dictionaries: the dictionary pop-up, the change codes with their wrap, the page-size
// selector, and what the window does with a dictionary that cannot be opened or has gone.
#include "MainWindowFixture.h"
#include "support/HeldPageCounts.h"

#include <QDir>
#include <QWheelEvent>

class OpeningTest : public MainWindowFixture {
  protected:
    /// Group "A" with the dictionaries X, Y and Z (headwords A to C, one a page), chosen in a new window.
    MainWindow* WindowOnThreeDictionaries() {
        for (const char* name : {"X", "Y", "Z"}) {
            WriteDictionary("A", QLatin1String(name), {"A", "B", "C"});
        }
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        return window;
    }

    /// A folder of that name in group "A": a PDF of three pages without index files.
    void WriteIncomplete(const char* name) {
        sample_data::SampleDictionary incomplete;
        incomplete.folderName = name;
        incomplete.headwords = {"A", "B", "C"};
        incomplete.sourceBaseName = name;
        incomplete.writeIndexFiles = false;
        ASSERT_TRUE(sample_data::WriteSampleDictionary(GroupPath("A"), incomplete));
    }

    /// Group "A" with the dictionary "Complete" and the folder "New", a PDF of three pages without index files.
    void WriteCompleteAndIncomplete() {
        WriteDictionary("A", "Complete");
        WriteIncomplete("New");
    }
};

TEST_F(OpeningTest, ChangeCodesMoveTheChoiceWithWrap) {
    struct Case {
        int selected;  // -1: no row selected (as the order dialog leaves the pop-up)
        int code;
        int expected;
        bool emptied;
    };
    const Case cases[] = {
        {2, 0, 0, false}, {0, 1, 2, false},  {1, 0, 2, false},  {1, 1, 0, false}, {2, 2, 0, true},
        {0, 3, 2, true},  {-1, 0, 0, false}, {-1, 1, 2, false}, {-1, 2, 0, true}, {-1, 3, 2, true},
    };
    MainWindow* window = WindowOnThreeDictionaries();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.selected << ", code " << c.code);
        window->DicPU->SetListIndex(c.selected);
        window->SearchTF->setText("B");
        window->CurrentSearchInfo.clear();
        EXPECT_TRUE(window->_ChangeDic_Action(c.code));
        EXPECT_EQ(window->DicPU->ListIndex(), c.expected);
        EXPECT_EQ(window->CurrentDicItemNum, c.expected);
        EXPECT_EQ(window->SearchTF->text().isEmpty(), c.emptied);
        // The word that stays is looked up in the dictionary chosen.
        if (!c.emptied) {
            EXPECT_EQ(window->DicItems[c.expected]->SearchWord, "B");
            EXPECT_FALSE(window->CurrentSearchInfo.isEmpty());
        }
    }
    EXPECT_TRUE(window->_ChangeDic_Action(7));
    EXPECT_EQ(window->DicPU->ListIndex(), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OpeningTest, ChangeCodesWithOneRowNoRowsAndInEditionMode) {
    WriteDictionary("One", "X");
    folder.MakeFolder("program/DictionaryGroupFolder/None");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "One");
    for (int code = 0; code < 4; ++code) {
        window->SearchTF->setText("A");
        EXPECT_TRUE(window->_ChangeDic_Action(code));
        EXPECT_EQ(window->DicPU->ListIndex(), 0);
        EXPECT_EQ(window->SearchTF->text().isEmpty(), code >= 2);
    }

    // In edition mode no change code acts: the next save would otherwise write one dictionary's headwords
    // into another's folder.
    window->CurrentMode = 1;
    for (int code = 0; code < 4; ++code) {
        window->SearchTF->setText("A");
        EXPECT_TRUE(window->_ChangeDic_Action(code));
        EXPECT_EQ(window->SearchTF->text(), "A");
    }
    window->CurrentMode = 0;

    ChooseGroup(window, "None");
    dialogs.shown.clear();
    for (int code = 0; code < 4; ++code) {
        window->SearchTF->setText("A");
        EXPECT_TRUE(window->_ChangeDic_Action(code));
        EXPECT_EQ(window->DicPU->ListIndex(), -1);
        EXPECT_EQ(window->SearchTF->text().isEmpty(), code >= 2);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OpeningTest, OpeningReadsTheLineAndSetsTheOpenedFlag) {
    struct Case {
        QByteArray line;
        int segment;
        int fitWidth;
        QString after;
    };
    const Case cases[] = {
        {"X\t0\t0", 0, 0, "X\t1\t0"},  {"X\t1\t1", 1, 1, "X\t1\t1"},
        {"X\t01\t2", 1, 2, "X\t1\t2"}, {"X\t1\t0\tkept", 0, 0, "X\t1\t0\tkept"},
        {"X", 0, 0, "X\t1\t0"},
    };
    WriteDictionary("A", "X");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        WritePref("A", c.line);
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        ASSERT_TRUE(window->DicItems[0]);
        EXPECT_EQ(window->DicItems[0]->PDFdisplaysize, c.fitWidth);
        EXPECT_EQ(window->PDFPageSizeSelection->SelectedSegment(), c.segment);
        EXPECT_EQ(window->DictionaryGroupPref[0], c.after);
        EXPECT_TRUE(window->SearchTF->hasFocus() || !window->isActiveWindow());
        CloseAllMainWindows();
    }
}

TEST_F(OpeningTest, EveryOpeningShowsTheSettingsOfTheDictionaryOpened) {
    sample_data::SampleDictionary withContents;
    withContents.folderName = "Lexicon";
    withContents.headwords = {"ALPHA", "ARCUS", "BETA", "CAPUT"};
    withContents.headwordsPerPage = 1;
    withContents.sourceBaseName = "Lexicon";
    withContents.withContentsAndErrata = true;
    ASSERT_TRUE(sample_data::WriteSampleDictionary(GroupPath("A"), withContents));
    sample_data::SampleDictionary plain = withContents;
    plain.folderName = "Vocabulary";
    plain.withContentsAndErrata = false;
    plain.language = "UV";
    ASSERT_TRUE(sample_data::WriteSampleDictionary(GroupPath("A"), plain));

    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    auto expectLexicon = [window] {
        EXPECT_EQ(window->PageTF->text(), "Page form: 0");
        EXPECT_TRUE(window->ContentsBV->isEnabled());
        ASSERT_EQ(window->ContentsBV->MenuRowCount(), 3);
        EXPECT_EQ(window->ContentsBV->MenuRowText(0), "Littera A");
        EXPECT_EQ(window->ContentsBV->MenuRowText(2), "Littera C");
        EXPECT_EQ(window->informationST->text(), "");
        EXPECT_EQ(window->PDFPageSizeSelection->SelectedSegment(), 0);
    };
    expectLexicon();

    ChooseDictionary(window, "Vocabulary");
    window->PDFPageSizeSelection->Click(1);
    EXPECT_FALSE(window->ContentsBV->isEnabled());
    EXPECT_EQ(window->ContentsBV->MenuRowCount(), 0);
    EXPECT_EQ(window->informationST->text(), "UV");

    // Back to the first: its own contents titles, language and page size, not the last opened one's.
    ChooseDictionary(window, "Lexicon");
    expectLexicon();
    ChooseDictionary(window, "Vocabulary");
    EXPECT_EQ(window->PDFPageSizeSelection->SelectedSegment(), 1);
    EXPECT_EQ(window->DictionaryGroupPref, QStringList({"Lexicon\t1\t0", "Vocabulary\t1\t1"}));
}

TEST_F(OpeningTest, PageSizeSelectorWithoutADictionaryDoesNothing) {
    MainWindow* window = NewWindow();
    window->PDFPageSizeSelection->Click(1);
    EXPECT_TRUE(window->DictionaryGroupPref.isEmpty());

    // A slot emptied (as the order dialog leaves it) while a row is current.
    WriteDictionary("A", "X");
    ChooseGroup(window, "A");
    window->DicItems[0].reset();
    window->PDFPageSizeSelection->Click(1);
    EXPECT_EQ(window->DictionaryGroupPref[0], "X\t1\t0");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OpeningTest, ADictionaryThatFailsToOpenLeavesTheWindowOnTheOneOpenBefore) {
    WriteDictionary("A", "Good");
    WriteDictionary("A", "Broken");
    // A page-entry file that cannot be read.
    QFile::remove(GroupPath("A") + "/Broken/VelDicImage");
    QDir().mkpath(GroupPath("A") + "/Broken/VelDicImage");
    WritePref("A", "Good\t1\t0\nBroken\t0\t0");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    ASSERT_EQ(window->CurrentDicItemNum, 0);

    ChooseDictionary(window, "Broken");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(GroupPath("A") + "/Broken")) << dialogs.shown[0].toStdString();
    EXPECT_FALSE(window->DicItems[1]);
    EXPECT_EQ(window->DictionaryGroupPref[1], "Broken\t0\t0");
    EXPECT_EQ(window->CurrentDicItemNum, 0);
    EXPECT_EQ(window->DicPU->ListIndex(), 0);

    // The other dictionary still works.
    TypeAndReturn(window, "b");
    EXPECT_EQ(window->DicItems[0]->PdfPageNum, 2);
}

TEST_F(OpeningTest, ARowWhoseFolderHasGoneSaysSoAndStaysOnTheOpenDictionary) {
    WriteDictionary("A", "X");
    WriteDictionary("A", "Y");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    QDir(GroupPath("A") + "/Y").removeRecursively();
    ChooseDictionary(window, "Y");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("\"Y\"")) << dialogs.shown[0].toStdString();
    EXPECT_EQ(window->DicPU->ListIndex(), 0);
    EXPECT_EQ(window->CurrentDicItemNum, 0);
}

TEST_F(OpeningTest, AnIncompleteDictionaryGetsItsIndexFilesAndOpensInEditionMode) {
    WriteCompleteAndIncomplete();
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    window->SearchTF->setText("A");
    ChooseDictionary(window, "New");
    ASSERT_TRUE(WaitUntil([window] { return !window->IsOpeningDictionary(); }));
    EXPECT_TRUE(QFileInfo::exists(GroupPath("A") + "/New/VelDicHeadWord"));
    EXPECT_TRUE(QFileInfo::exists(GroupPath("A") + "/New/VelDicImage"));
    ASSERT_TRUE(window->DicItems[1]);
    EXPECT_EQ(window->CurrentDicItemNum, 1);
    EXPECT_EQ(window->CurrentMode, 1);
    EXPECT_TRUE(window->BrowsePL->isHidden());
    EXPECT_TRUE(window->DicItems[1]->SearchWord.isEmpty());  // nothing looked up
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OpeningTest, AnIncompleteDictionaryOpensOnceItsPagesAreCountedBesideTheWindow) {
    WriteCompleteAndIncomplete();
    WriteDictionary("B", "Other");
    enum class Then { Counted, AnotherDictionary, AnotherGroup };
    for (const Then then : {Then::Counted, Then::AnotherDictionary, Then::AnotherGroup}) {
        SCOPED_TRACE(static_cast<int>(then));
        const bool chooseAgain = then != Then::Counted;
        QDir(GroupPath("A") + "/New").remove("VelDicHeadWord");
        QDir(GroupPath("A") + "/New").remove("VelDicImage");
        testing_support::HeldPageCounts held(3);
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        ChooseDictionary(window, "New");

        // The window is back to its events while the count is held; nothing of the dictionary is open yet.
        EXPECT_EQ(held.Finished(), 0);
        EXPECT_TRUE(window->IsOpeningDictionary());
        EXPECT_EQ(window->CurrentDicItemNum, 1);
        EXPECT_FALSE(window->DicItems[1]);
        EXPECT_EQ(window->CurrentMode, 0);
        EXPECT_EQ(window->cursor().shape(), Qt::BusyCursor);
        if (then == Then::AnotherDictionary) {
            ChooseDictionary(window, "Complete");
        } else if (then == Then::AnotherGroup) {
            ChooseGroup(window, "B");
        }
        if (chooseAgain) {
            EXPECT_FALSE(window->IsOpeningDictionary());
            EXPECT_NE(window->cursor().shape(), Qt::BusyCursor);
        }
        held.Release();
        ASSERT_TRUE(WaitUntil([&] { return held.Finished() == 1 && !window->IsOpeningDictionary(); }));
        QCoreApplication::processEvents();
        EXPECT_NE(window->cursor().shape(), Qt::BusyCursor);
        if (then == Then::AnotherDictionary) {
            EXPECT_FALSE(QFileInfo::exists(GroupPath("A") + "/New/VelDicHeadWord"));
            EXPECT_FALSE(window->DicItems[1]);
            EXPECT_EQ(window->CurrentDicItemNum, 0);
            EXPECT_EQ(window->CurrentMode, 0);
        } else if (then == Then::AnotherGroup) {
            EXPECT_FALSE(QFileInfo::exists(GroupPath("A") + "/New/VelDicHeadWord"));
            EXPECT_EQ(window->CurrentMode, 0);
        } else {
            EXPECT_EQ(folder.ReadFile("program/DictionaryGroupFolder/A/New/VelDicHeadWord"), "1\n2\n3\n\n\n\n");
            ASSERT_TRUE(window->DicItems[1]);
            EXPECT_EQ(window->DicItems[1]->DicImage.size(), 6);
            EXPECT_EQ(window->CurrentMode, 1);
        }
        EXPECT_TRUE(dialogs.shown.isEmpty());
        window->close();
    }
}

TEST_F(OpeningTest, QuickChoicesCountOnlyAFewBooksAndOpenTheLastAsked) {
    // Each choice of a dictionary whose pages are not counted yet asks for a count; poppler cannot be told
    // to stop one, so quick choices must not pile counts up in front of the book asked for last.
    for (const char* name : {"New1", "New2"}) {
        ASSERT_NO_FATAL_FAILURE(WriteIncomplete(name));
    }
    testing_support::HeldPageCounts held(3);
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    const int first = window->DicPU->findText("New1");
    const int second = window->DicPU->findText("New2");
    constexpr int kChoices = 70;
    for (int choice = 0; choice < kChoices; ++choice) {
        window->DicPU->SetListIndex(choice % 2 == 0 ? second : first);  // New1 last
    }
    const int limit = platform::MaxRunning(platform::JobLimit::PageCount);
    ASSERT_TRUE(WaitUntil([&] { return held.Started() >= limit; }));

    held.Release();
    ASSERT_TRUE(WaitUntil([&] { return !window->IsOpeningDictionary() && window->CurrentMode == 1; }));
    EXPECT_EQ(window->CurrentDicItemNum, first);
    EXPECT_TRUE(window->DicItems[first]);
    EXPECT_FALSE(window->DicItems[second]) << "a dictionary chosen before the last opened";
    // The counts held, then the one of the last choice; those in between never began.
    EXPECT_LE(held.Started(), limit + 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OpeningTest, ACountPopplerFailsOnIsReportedAndTheNextDictionaryOpens) {
    // poppler runs out of memory counting a hostile book: more times than counts may run at once, and the
    // next dictionary still opens.
    for (const char* name : {"Bad", "New"}) {
        ASSERT_NO_FATAL_FAILURE(WriteIncomplete(name));
    }
    WriteDictionary("A", "Complete");
    platform::InstallPdfPageCounter([](const QString& path) -> int {
        if (path.contains("/Bad/")) {
            throw std::bad_alloc();
        }
        return 3;
    });
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    const int failures = platform::MaxRunning(platform::JobLimit::PageCount) + 1;
    for (int i = 0; i < failures; ++i) {
        SCOPED_TRACE(i);
        ChooseDictionary(window, "Complete");
        const qsizetype told = dialogs.shown.size();
        window->DicPU->SetListIndex(window->DicPU->findText("Bad"));
        ASSERT_TRUE(WaitUntil([&] { return dialogs.shown.size() > told && !window->IsOpeningDictionary(); }));
        EXPECT_TRUE(dialogs.shown.last().contains("There was not enough memory."))
            << dialogs.shown.last().toStdString();
        EXPECT_FALSE(window->DicItems[window->DicPU->findText("Bad")]);
        EXPECT_NE(window->cursor().shape(), Qt::BusyCursor);
    }
    const int row = window->DicPU->findText("New");
    window->DicPU->SetListIndex(row);
    ASSERT_TRUE(WaitUntil([&] { return !window->IsOpeningDictionary() && window->CurrentMode == 1; }));
    EXPECT_EQ(window->CurrentDicItemNum, row);
    EXPECT_TRUE(window->DicItems[row]);
}

TEST_F(OpeningTest, TheWheelOverAPopUpChoosesNothing) {
    // A pop-up changes only by a choice from its menu: a page scrolled with the wheel while the pointer
    // crosses the bar must not switch the dictionary or the group.
    WriteDictionary("B", "Other");
    MainWindow* window = WindowOnThreeDictionaries();
    ASSERT_EQ(window->DicGrPU->ListCount(), 2);
    ChooseDictionary(window, "Y");
    window->SearchTF->setText("B");
    for (PopupMenu* popup : {window->DicPU, window->DicGrPU}) {
        SCOPED_TRACE(popup->objectName().toStdString());
        const int before = popup->ListIndex();
        for (int delta : {-120, 120}) {
            const QPointF at(popup->width() / 2.0, popup->height() / 2.0);
            QWheelEvent wheel(at, popup->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(popup, &wheel);
            EXPECT_EQ(popup->ListIndex(), before);
        }
    }
    EXPECT_EQ(window->CurrentDicItemNum, 1);
    EXPECT_EQ(window->SearchTF->text(), "B");
}

TEST_F(OpeningTest, ContentsTitlesAreShownAsTheyStand) {
    // An ampersand in a title is shown, not taken for a menu mnemonic (which would swallow it).
    WriteDictionary("A", "X", {"A", "B", "C"});
    folder.WriteFile("program/DictionaryGroupFolder/A/X/VelDicTOC",
                     "Book.pdf#1\tAbbreviations & Sigla\nBook.pdf#2\tA && B\nBook.pdf#3\tEnd &");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    const QStringList titles = {"Abbreviations & Sigla", "A && B", "End &"};
    ASSERT_EQ(window->ContentsBV->MenuRowCount(), titles.size());
    const QList<QAction*> rows = window->ContentsBV->menu()->actions();
    for (int row = 0; row < titles.size(); ++row) {
        SCOPED_TRACE(titles[row].toStdString());
        EXPECT_EQ(window->ContentsBV->MenuRowText(row), titles[row]);
        EXPECT_TRUE(QKeySequence::mnemonic(rows[row]->text()).isEmpty());
        EXPECT_EQ(rows[row]->text().replace("&&", "&"), titles[row]);
    }
}
