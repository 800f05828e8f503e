/*
 * Tests the dialog that reorders a dictionary group and sets its per-dictionary tick flag. The
 * fixture makes a group folder, writes its preference file as tab-separated lines (name, a flag
 * shown in column 1, the tick flag shown in column 2), opens a main window on that group and opens
 * the dialog on the window. Each test edits the dialog's tree the way a drag or click would, then
 * presses OK or Cancel. It then checks the preference file, the window's DictionaryGroupPref, the
 * dictionary pop-up, the DicItems slots and the current item. Tests must call MakeDictionaries
 * before OpenOn, because the window reads the group when it is made.
 */
#include "GroupFixture.h"
#include "dictionary/DicItem.h"
#include "mainwindow/MainWindowFixture.h"
#include "platform/PopplerPageCount.h"
#include "support/QtPrinters.h"
#include "tools/ChangeDictionaryOrderDlg.h"

#include <QFile>
#include <QPointer>
#include <algorithm>

namespace {

/// A main window on the group "1 Group" with the dictionaries A, B and C, whose preference file holds
/// the given lines; the order dialog open on it.
class OrderDialogTest : public MainWindowFixture {
  protected:
    // Every test gets the PDF page counter, the group folder and the path of the group's
    // preference file.
    void SetUp() override {
        MainWindowFixture::SetUp();
        platform::InstallPopplerPageCounter();
        group = folder.MakeFolder(QStringLiteral("program/DictionaryGroupFolder/1 Group"));
        prefFile = ThisAppModule::MyDicGroupPrefFolder.NativePath() + QStringLiteral("/1 Group.text");
    }
    void TearDown() override {
        // The QPointer turns null once the dialog is deleted, so only a dialog that is still alive
        // gets closed.
        if (dialog) {
            dialog->close();
        }
        MainWindowFixture::TearDown();
    }

    void MakeDictionaries(const QStringList& names) const { WriteDictionaries(group, names); }
    /// Writes the preference file, opens a main window on the group and opens the dialog on it.
    void OpenOn(const QByteArray& prefLines) {
        // A null array writes no file at all, which gives a group with no preference file; an
        // empty but non-null array would still write an empty one.
        if (!prefLines.isNull()) {
            QFile out(prefFile);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(prefLines);
        }
        ThisAppModule::MakeMainWindow();
        window = ThisAppModule::MainWindows[1];
        ASSERT_TRUE(window);
        // The mouse-down comes before choosing group 0, as in a real click, so that the window
        // loads the group's dictionaries into DicPU.
        window->DicGrPU_MouseDown(0, 0);
        window->DicGrPU->SetListIndex(0);
        OpenDialog();
    }
    void OpenDialog() {
        dialog = ChangeDictionaryOrderDlg::Instance();
        // ObjMainWindow has to be set before MakeList; without an owner, MakeList throws
        // NilObjectException.
        dialog->ObjMainWindow = window;
        dialog->MakeList();
    }
    QStringList Column(int column) const {
        QStringList texts;
        // Reads one column of every top-level row, in row order.
        for (int i = 0; i < dialog->LB->topLevelItemCount(); ++i) {
            texts << dialog->LB->topLevelItem(i)->text(column);
        }
        return texts;
    }
    QList<bool> Ticks() const {
        QList<bool> ticks;
        for (int i = 0; i < dialog->LB->topLevelItemCount(); ++i) {
            // Only Qt::Checked counts as ticked; any other state reads false.
            ticks << (dialog->LB->topLevelItem(i)->checkState(2) == Qt::Checked);
        }
        return ticks;
    }
    /// What a drag does: the whole row (cells, box and tag) moves.
    void Move(int from, int to) const {
        QTreeWidgetItem* row = dialog->LB->takeTopLevelItem(from);
        dialog->LB->insertTopLevelItem(to, row);
    }
    QStringList PopUp() const {
        QStringList rows;
        for (int i = 0; i < window->DicPU->ListCount(); ++i) {
            // Joining each row's text to its tag name with '@' lets one comparison show that every
            // tag moved with its text.
            rows << window->DicPU->List(i) + QLatin1Char('@') + window->DicPU->RowTag(i).Name();
        }
        return rows;
    }
    QByteArray PrefBytes() const {
        QFile in(prefFile);
        // A missing file reads as "<missing>", so it never equals any expected content, the empty
        // file included.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    bool AllSlotsEmpty() const {
        // True when every slot holds no dictionary item; an empty vector also counts.
        return std::all_of(window->DicItems.begin(), window->DicItems.end(), [](const auto& slot) { return !slot; });
    }

    QString group;
    QString prefFile;
    QPointer<MainWindow> window;
    QPointer<ChangeDictionaryOrderDlg> dialog;
};

TEST_F(OrderDialogTest, MovesAndFlagsAreWrittenToTheWindowAndItsFile) {
    MakeDictionaries({"A", "B", "C"});
    OpenOn("A\t1\t0\nB\t0\t1\nC\t1\t1");
    ASSERT_TRUE(window->DicItems[0]);  // the group's first dictionary was opened
    const int current = window->CurrentDicItemNum;

    EXPECT_EQ(Column(0), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Column(1), (QStringList{"1", "0", "1"}));
    EXPECT_EQ(Ticks(), (QList<bool>{false, true, true}));

    // C,A,B after the move, so index 2 is now B.
    Move(2, 0);
    dialog->LB->topLevelItem(2)->setCheckState(2, Qt::Unchecked);  // B
    QTest::mouseClick(dialog->OKBT, Qt::LeftButton);

    // Row order decides line order; the dialog sets B's third field from its cleared box, and B's
    // second field stays as it was.
    EXPECT_EQ(PrefBytes(), QByteArray("C\t1\t1\nA\t1\t0\nB\t0\t0"));
    EXPECT_EQ(window->DictionaryGroupPref, (QStringList{"C\t1\t1", "A\t1\t0", "B\t0\t0"}));
    EXPECT_EQ(PopUp(), (QStringList{"C@C", "A@A", "B@B"}));
    // After OK, no dictionary is selected and every slot is cleared. The vector keeps one slot per
    // dictionary, and CurrentDicItemNum is left alone.
    EXPECT_EQ(window->DicPU->ListIndex(), -1);
    EXPECT_EQ(window->DicItems.size(), 3u);
    EXPECT_TRUE(AllSlotsEmpty());
    EXPECT_EQ(window->CurrentDicItemNum, current);
    // OK closes the dialog, which is then deleted once deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // Opened again, the dialog shows the order set last.
    OpenDialog();
    EXPECT_EQ(Column(0), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(Ticks(), (QList<bool>{true, false, false}));
}

TEST_F(OrderDialogTest, FlagsOtherThanExactlyOneReadUntickedAndEveryLineKeepsThreeFields) {
    MakeDictionaries({"A", "B", "C", "D", "E", "F"});
    // Only a third field that is exactly "1" reads as ticked, so "", "2" and "1.0" are unticked.
    // E's extra field does not stop its "1" from counting.
    OpenOn("A\t1\t0\nB\tx y\t\nC\t0\t2\nD\t1\t1.0\nE\t0\t1\textra\nF\t1\t0");
    // A hand-edited line may lack its flags; the window's own reader fills them, the dialog must too.
    window->DictionaryGroupPref[5] = QStringLiteral("F");
    // Closing and reopening makes the dialog read DictionaryGroupPref again after the edit.
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenDialog();

    EXPECT_EQ(Ticks(), (QList<bool>{false, false, false, false, true, false}));
    dialog->OKBT_Action();
    // Each line is written with exactly three fields. B keeps "x y", E loses "extra", and F gets
    // "0" for both missing fields.
    EXPECT_EQ(PrefBytes(), QByteArray("A\t1\t0\nB\tx y\t0\nC\t0\t0\nD\t1\t0\nE\t0\t1\nF\t0\t0"));
}

TEST_F(OrderDialogTest, CancelChangesNothing) {
    MakeDictionaries({"A", "B"});
    OpenOn("A\t1\t0\nB\t1\t1");
    const QByteArray before = PrefBytes();
    Move(1, 0);
    // Return is sent to the list; the dialog must stay open, so Return is not bound to OK.
    QTest::keyClick(dialog->LB, Qt::Key_Return);  // Return does not press OK
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->CancelBT, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(PrefBytes(), before);
    EXPECT_EQ(PopUp(), (QStringList{"A@A", "B@B"}));
    // Cancel leaves the pop-up selection and the open dictionary in slot 0 as they were.
    EXPECT_EQ(window->DicPU->ListIndex(), 0);
    EXPECT_TRUE(window->DicItems[0]);
}

TEST_F(OrderDialogTest, AGroupWithoutDictionariesGetsAnEmptyFile) {
    OpenOn(QByteArray());
    EXPECT_EQ(dialog->LB->topLevelItemCount(), 0);
    // With no rows, OK still writes the file, empty, and leaves no pop-up rows and no slots.
    dialog->OKBT_Action();
    EXPECT_EQ(PrefBytes(), QByteArray(""));
    EXPECT_EQ(window->DicPU->ListCount(), 0);
    EXPECT_TRUE(window->DicItems.empty());
}

TEST_F(OrderDialogTest, InEditionModeTheEditedDictionaryMovesWithItsRowAndStaysSelected) {
    MakeDictionaries({"A", "B", "C"});
    OpenOn("A\t1\t0\nB\t1\t0\nC\t1\t0");
    window->DicPU->SetListIndex(1);  // opens B
    ASSERT_EQ(window->CurrentDicItemNum, 1);
    const DicItem* edited = window->DicItems[1].get();
    ASSERT_TRUE(edited);
    window->ModeConfiguration(1);
    ASSERT_EQ(window->CurrentMode, 1);

    // A,B,C becomes A,C,B, so the edited B moves from index 1 to index 2.
    Move(1, 2);
    dialog->OKBT_Action();
    EXPECT_EQ(PopUp(), (QStringList{"A@A", "C@C", "B@B"}));
    EXPECT_EQ(window->CurrentDicItemNum, 2);
    EXPECT_EQ(window->DicPU->ListIndex(), 2);
    // The same DicItem object moves to B's new slot rather than being reopened; the slots that
    // were moved past are left empty.
    EXPECT_EQ(window->DicItems[2].get(), edited);
    EXPECT_FALSE(window->DicItems[0] || window->DicItems[1]);
    EXPECT_EQ(PrefBytes(), QByteArray("A\t1\t0\nC\t1\t0\nB\t1\t0"));
    EXPECT_EQ(window->CurrentMode, 1);

    // Leaving edition mode needs a selected row.
    window->ModeConfiguration(0);
    EXPECT_EQ(window->CurrentMode, 0);
}

TEST_F(OrderDialogTest, AFileThatCannotBeWrittenKeepsTheDialogOpenAndASecondOkWritesIt) {
    MakeDictionaries({"A", "B"});
    OpenOn("A\t1\t0\nB\t1\t0");
    window->DicPU->SetListIndex(1);
    window->CurrentMode = 1;
    const DicItem* edited = window->DicItems[1].get();
    const FolderItem bound = window->DictionaryGroupPrefFi;
    // Points the window at a file inside a folder that does not exist, so writing it fails.
    window->DictionaryGroupPrefFi = FolderItem(folder.PathOf(QStringLiteral("no such folder/1 Group.text")));

    Move(1, 0);
    EXPECT_THROW(dialog->OKBT_Action(), platform::IOException);
    EXPECT_TRUE(dialog && dialog->isVisible());
    // The pop-up is reordered before the write fails, and the dialog stays open for another try.
    EXPECT_EQ(PopUp(), (QStringList{"B@B", "A@A"}));

    window->DictionaryGroupPrefFi = bound;
    // With the file path restored, the same OK writes the file and moves the edited item to slot
    // 0.
    dialog->OKBT_Action();
    EXPECT_EQ(PrefBytes(), QByteArray("B\t1\t0\nA\t1\t0"));
    EXPECT_EQ(window->CurrentDicItemNum, 0);
    EXPECT_EQ(window->DicItems[0].get(), edited);
}

TEST_F(OrderDialogTest, WithoutAnOwnerNothingIsTouched) {
    dialog = ChangeDictionaryOrderDlg::Instance();
    // Without ObjMainWindow, both MakeList and OK throw NilObjectException.
    EXPECT_THROW(dialog->MakeList(), platform::NilObjectException);
    EXPECT_THROW(dialog->OKBT_Action(), platform::NilObjectException);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("名称未設定"));
    // While the dialog lives, Instance hands back that same dialog.
    EXPECT_EQ(ChangeDictionaryOrderDlg::Instance(), dialog.data());
}

}  // namespace
