// Saving the edition lists: the exact bytes of the files and of their backups, the format file, a failure
// at any step of a save, and the question asked before unsaved edits would be dropped.
#include "EditionFixture.h"

#include "app/Ending.h"
#include "appservices/MainMenuBar.h"
#include "appservices/MenuItem.h"
#include "support/FailingFileOperations.h"

#include <QDir>
#include <QPointer>

using testing_support::FailingFileOperations;

class EditSaveTest : public EditionFixture {
  protected:
    /// The one-section form of three pages, without a format file.
    MainWindow* WindowOnOneSection() {
        WriteEdited(3, "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\n", "AQUA\n\nCAUSA\n");
        QFile::remove(folder.PathOf(DicFile("format")));
        return OpenForEdition();
    }
};

TEST_F(EditSaveTest, OneSectionFilesComeBackInTwoSectionsWithTheirBackups) {
    MainWindow* window = WindowOnOneSection();
    window->LB(0)->SetListIndex(1);
    window->EditTF(0)->setText("bellum");
    ASSERT_TRUE(window->EditWordsUnsaved);
    QTest::mouseClick(window->SaveBT(0), Qt::LeftButton);

    const QByteArray image = "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\nBook.pdf#1\nBook.pdf#2\nBook.pdf#3\n";
    const QByteArray headwords = "1\n2\n3\nAQUA\nBELLUM\nCAUSA\n";
    std::map<QString, QByteArray> expected{
        {"VelDicHeadWord", headwords},
        {"VelDicHeadWord_1", "AQUA\n\nCAUSA\n"},
        {"VelDicImage", image},
        {"VelDicImage_1", "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\n"},
        {"format", "0"},
    };
    EXPECT_EQ(Files(), expected);
    EXPECT_FALSE(window->EditWordsUnsaved);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(window->CurrentDicItem()->VelDicHeadWord.NativePath(), folder.PathOf(DicFile("VelDicHeadWord")));

    // Saving the page-number tab writes the same; the backups take the next numbers; a format that does not
    // describe the numbers saved is written with them, the former one kept too.
    folder.WriteFile(DicFile("format"), "00\n");
    window->SaveBT_Action(1);
    expected["VelDicHeadWord_2"] = headwords;
    expected["VelDicImage_2"] = image;
    expected["format_1"] = "00\n";
    EXPECT_EQ(Files(), expected);
    // One that does is left as it is.
    window->SaveBT_Action(1);
    expected["VelDicHeadWord_3"] = headwords;
    expected["VelDicImage_3"] = image;
    EXPECT_EQ(Files(), expected);

    // The contents tab writes its file alone; one already there keeps a backup.
    folder.WriteFile(DicFile("VelDicTOC"), "Book.pdf#9\tLost\n");
    window->LB(2)->SetListIndex(2);
    window->EditTF(2)->setText("Index");
    window->LB(2)->SetListIndex(0);
    window->EditTF(2)->setText("Praefatio");
    QTest::mouseClick(window->SaveBT(2), Qt::LeftButton);
    expected["VelDicTOC"] = "Book.pdf#1\tPraefatio\nBook.pdf#3\tIndex\n";
    expected["VelDicTOC_1"] = "Book.pdf#9\tLost\n";
    EXPECT_EQ(Files(), expected);
    EXPECT_FALSE(window->EditContentsUnsaved);

    // Back in browse mode the saved words are found.
    window->ModeConfiguration(0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    TypeAndReturn(window, "bellum");
    EXPECT_EQ(window->CurrentDicItem()->CurrentNum, 4);
    EXPECT_EQ(window->CurrentDicItem()->PdfPageNum, 2);
}

TEST_F(EditSaveTest, ADictionaryFolderSwappedDuringTheEditionGetsItsSavesAndTheFolderAtItsPlaceNothing) {
    MainWindow* window = WindowOnOneSection();
    window->LB(0)->SetListIndex(1);
    window->EditTF(0)->setText("bellum");
    window->LB(2)->SetListIndex(0);
    window->EditTF(2)->setText("Praefatio");
    // While the edits are made, the dictionary folder is moved aside and a link to another dictionary put at
    // its place.
    folder.WriteFile(QStringLiteral("other/VelDicHeadWord"), "OTHER\n");
    folder.WriteFile(QStringLiteral("other/VelDicImage"), "Other.pdf#1\n");
    const QString dic = QFileInfo(folder.PathOf(DicFile("VelDicImage"))).path();
    ASSERT_TRUE(QFile::rename(dic, folder.PathOf(QStringLiteral("aside"))));
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("other")), dic));

    QTest::mouseClick(window->SaveBT(0), Qt::LeftButton);
    QTest::mouseClick(window->SaveBT(2), Qt::LeftButton);

    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('\n').toStdString();
    const auto filesOf = [this](const QString& relative) {
        std::map<QString, QByteArray> files;
        for (const QString& name : testing_support::EntryNames(folder.PathOf(relative))) {
            if (name != QLatin1String("mImg")) {
                files[name] = folder.ReadFile(relative + QLatin1Char('/') + name);
            }
        }
        return files;
    };
    const std::map<QString, QByteArray> saved{
        {"VelDicHeadWord", "1\n2\n3\nAQUA\nBELLUM\nCAUSA\n"},
        {"VelDicHeadWord_1", "AQUA\n\nCAUSA\n"},
        {"VelDicImage", "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\nBook.pdf#1\nBook.pdf#2\nBook.pdf#3\n"},
        {"VelDicImage_1", "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\n"},
        {"VelDicTOC", "Book.pdf#1\tPraefatio\n"},
        {"format", "0"},
    };
    EXPECT_EQ(filesOf(QStringLiteral("aside")), saved);
    const std::map<QString, QByteArray> other{{"VelDicHeadWord", "OTHER\n"}, {"VelDicImage", "Other.pdf#1\n"}};
    EXPECT_EQ(filesOf(QStringLiteral("other")), other);
}

TEST_F(EditSaveTest, FormatAndContentsEdgeCases) {
    struct Case {
        const char* what;
        int pages;
        const char* existingFormat;  ///< name of a format file already there, or nullptr
        QByteArray format;           ///< what "format" (in its spelling) holds afterwards
    };
    const Case cases[] = {
        {"9 rows give one zero", 9, nullptr, "0"},
        {"10 rows give two", 10, nullptr, "00"},
        {"a \"Format\" is rewritten under its spelling for the numbers 01 to 10", 10, "Format", "00"},
        {"a \"FORMAT\" that describes them is kept", 3, "FORMAT", "0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteEdited(c.pages, {}, {});
        QFile::remove(folder.PathOf(DicFile("format")));
        const QString formatName = c.existingFormat ? QLatin1String(c.existingFormat) : QStringLiteral("format");
        if (c.existingFormat) {
            folder.WriteFile(DicFile(formatName), "0\n");
        }
        MainWindow* window = OpenForEdition();
        window->SaveBT_Action(0);
        window->SaveBT_Action(2);
        EXPECT_EQ(Read(formatName), c.format);
        int formatFiles = 0;
        for (const QString& name : testing_support::EntryNames(folder.PathOf(DicFile({})))) {
            formatFiles += name.compare("format", Qt::CaseInsensitive) == 0 ? 1 : 0;
        }
        EXPECT_EQ(formatFiles, 1);
        // No title: the contents file exists and holds nothing.
        EXPECT_TRUE(Has("VelDicTOC"));
        EXPECT_EQ(Read("VelDicTOC"), QByteArray());
        Discard(window);
    }
}

TEST_F(EditSaveTest, PageEntriesAreWrittenFromTheRows) {
    // The page-entry file holds an empty line the lists do not show: written from the rows, the two files
    // keep one line per page, each headword beside its own page.
    WriteEdited(2, "Book.pdf#1\nBook.pdf#2\n\nBook.pdf#1\nBook.pdf#2\n", "1\n2\nAQUA\nBELLUM\n");
    MainWindow* window = OpenForEdition();
    EXPECT_EQ(window->CurrentDicItem()->DicImage.size(), 5);
    window->SaveBT_Action(0);
    EXPECT_EQ(Read("VelDicImage"), QByteArray("Book.pdf#1\nBook.pdf#2\nBook.pdf#1\nBook.pdf#2\n"));
    EXPECT_EQ(Read("VelDicHeadWord"), QByteArray("1\n2\nAQUA\nBELLUM\n"));
}

TEST_F(EditSaveTest, AFailureAtAnyStepOfASaveLosesNothing) {
    // The steps of a whole save, counted once.
    int steps = 0;
    {
        MainWindow* window = WindowOnOneSection();
        FailingFileOperations counting;
        window->SaveBT_Action(0);
        steps = static_cast<int>(counting.steps.size());
        Discard(window);
    }
    ASSERT_GE(steps, 8);
    for (int failAt = 1; failAt <= steps; ++failAt) {
        SCOPED_TRACE(testing::Message() << "failure at step " << failAt);
        MainWindow* window = WindowOnOneSection();
        window->EditTF(0)->setText("abacus");
        const auto before = Files();
        dialogs.shown.clear();
        {
            FailingFileOperations ops({failAt});
            QTest::mouseClick(window->SaveBT(0), Qt::LeftButton);
        }
        const auto after = Files();
        if (dialogs.shown.isEmpty()) {
            // Only a clean-up step failed: the save is whole.
            EXPECT_EQ(Read("VelDicHeadWord"), QByteArray("1\n2\n3\nABACUS\n\nCAUSA\n"));
            EXPECT_FALSE(window->EditWordsUnsaved);
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.shown[0].startsWith("The headwords and page numbers of \"D\" were not saved."));
            EXPECT_EQ(after, before);
            EXPECT_TRUE(window->EditWordsUnsaved);
            // The edits are still there and save whole once the disk works again.
            window->SaveBT_Action(0);
            EXPECT_EQ(Read("VelDicHeadWord"), QByteArray("1\n2\n3\nABACUS\n\nCAUSA\n"));
            EXPECT_EQ(Read("VelDicHeadWord_1"), QByteArray("AQUA\n\nCAUSA\n"));
        }
        Discard(window);
    }
}

TEST_F(EditSaveTest, ALinkAtAnIndexFileIsReplacedNotWrittenThrough) {
    WriteEdited(2, {}, {});
    const QString outside = folder.WriteFile("elsewhere/words", "1\n2\nA0\nB1\n");
    QFile::remove(folder.PathOf(DicFile("VelDicHeadWord")));
    ASSERT_TRUE(QFile::link(outside, folder.PathOf(DicFile("VelDicHeadWord"))));
    MainWindow* window = OpenForEdition();
    window->EditTF(0)->setText("x");
    window->SaveBT_Action(0);
    EXPECT_EQ(folder.ReadFile("elsewhere/words"), QByteArray("1\n2\nA0\nB1\n"));
    EXPECT_FALSE(QFileInfo(folder.PathOf(DicFile("VelDicHeadWord"))).isSymLink());
    EXPECT_EQ(Read("VelDicHeadWord"), QByteArray("1\n2\nX\nB1\n"));
    EXPECT_TRUE(QFileInfo(folder.PathOf(DicFile("VelDicHeadWord_1"))).isSymLink());
}

TEST_F(EditSaveTest, UnsavedEditsAreAskedAboutBeforeTheyAreDropped) {
    struct Case {
        const char* what;
        bool words;
        bool contents;
        std::optional<platform::Answer> answer;  ///< asked exactly when set
        bool left;                               ///< the window left edition mode
        bool wordsSaved;
        bool contentsSaved;
    };
    const Case cases[] = {
        {"nothing unsaved: no question", false, false, {}, true, false, false},
        {"Cancel stays", true, true, platform::Answer::Cancel, false, false, false},
        {"No drops the edits", true, true, platform::Answer::No, true, false, false},
        {"Yes saves the words alone", true, false, platform::Answer::Yes, true, true, false},
        {"Yes saves the contents alone", false, true, platform::Answer::Yes, true, false, true},
        {"Yes saves both", true, true, platform::Answer::Yes, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteEdited(2, {}, {});
        MainWindow* window = OpenForEdition();
        if (c.words) {
            window->EditTF(0)->setText("zz");
        }
        if (c.contents) {
            window->EditTF(2)->setText("Praefatio");
        }
        dialogs.shown.clear();
        if (c.answer) {
            dialogs.answers.push_back(*c.answer);
        }
        window->ModeConfiguration(0);
        EXPECT_EQ(dialogs.shown.size(), c.answer ? 1 : 0);
        EXPECT_EQ(window->CurrentMode, c.left ? 0 : 1);
        EXPECT_EQ(Read("VelDicHeadWord").contains("ZZ"), c.wordsSaved);
        EXPECT_EQ(Has("VelDicTOC"), c.contentsSaved);
        Discard(window);
    }
}

TEST_F(EditSaveTest, ClosingAndQuittingAskToo) {
    WriteEdited(2, {}, {});
    MainWindow* window = OpenForEdition();
    window->EditTF(0)->setText("zz");

    // Cancel keeps the window open with its edits.
    dialogs.answers.push_back(platform::Answer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->EditWordsUnsaved);
    EXPECT_EQ(ThisAppModule::MainWindows[window->MyMainWinIDNum], window);

    // Quitting asks as well, and a Cancel keeps the program and the window.
    dialogs.answers.push_back(platform::Answer::Cancel);
    MenuItem* quit = MainMenuBar::Instance().Lookup(QStringLiteral("FileQuit"));
    ASSERT_TRUE(quit);
    MainMenuBar::Instance().Dispatch(quit);
    EXPECT_TRUE(WaitUntil([&] { return dialogs.shown.size() == 2; }));
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());

    // Yes saves, then the window closes.
    dialogs.answers.push_back(platform::Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Read("VelDicHeadWord"), QByteArray("1\n2\nZZ\nB1\n"));
}

TEST_F(EditSaveTest, YesWhoseSaveThenFailsKeepsTheWindowInEditionModeAndOpen) {
    WriteEdited(2, {}, {});
    MainWindow* window = OpenForEdition();
    window->EditTF(0)->setText("zz");
    const auto before = Files();
    dialogs.shown.clear();
    {
        FailingFileOperations ops({1});
        dialogs.answers.push_back(platform::Answer::Yes);
        window->ModeConfiguration(0);
    }
    EXPECT_EQ(window->CurrentMode, 1);
    EXPECT_FALSE(window->EditTabPanel->isHidden());
    EXPECT_EQ(window->LB(0)->ListCount(), 2);
    {
        FailingFileOperations ops({1});
        dialogs.answers.push_back(platform::Answer::Yes);
        EXPECT_FALSE(window->close());
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ThisAppModule::MainWindows[window->MyMainWinIDNum], window);
    EXPECT_TRUE(window->EditWordsUnsaved);
    EXPECT_EQ(Files(), before);
    // Each time: the question, then the failed save.
    ASSERT_EQ(dialogs.shown.size(), 4);
    EXPECT_TRUE(dialogs.shown[1].startsWith("The headwords and page numbers of \"D\" were not saved."));

    // Once the disk works again, Yes saves and leaves.
    dialogs.answers.push_back(platform::Answer::Yes);
    window->ModeConfiguration(0);
    EXPECT_EQ(window->CurrentMode, 0);
    EXPECT_EQ(Read("VelDicHeadWord"), QByteArray("1\n2\nZZ\nB1\n"));
}

TEST_F(EditSaveTest, AnEndWithNobodyToAskClosesWithoutAQuestionAndLeavesTheIndexFilesAsTheyWere) {
    WriteEdited(2, {}, {});
    MainWindow* window = OpenForEdition();
    window->EditTF(0)->setText("zz");
    ASSERT_TRUE(window->EditWordsUnsaved);
    const auto before = Files();
    dialogs.shown.clear();
    const QPointer<MainWindow> watched(window);

    Ending::EndWithoutUser();  // a signal, or the session's end
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::InstallDialogs(&dialogs);

    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(watched.isNull()) << "the window stayed open";
    EXPECT_EQ(Files(), before);
}
