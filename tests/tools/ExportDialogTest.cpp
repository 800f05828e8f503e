/*
 * Drives the ExpDicDlg export dialog end to end on real folders. The fixture builds dictionary
 * folders under a "groups" folder set as ThisAppModule::DicGroupeFolder, opens the dialog, ticks
 * rows, and presses Export with a destination queued in ScriptedDialogs. The tests check which
 * dictionaries are listed, what gets copied, how links and same-named folders at the destination
 * are handled, which destinations are refused, how failures are gathered into one final report,
 * and that closing the dialog mid-copy stops the export without leaving part of a file.
 * RecordingDesktop records the folder opened after an export finishes.
 */
#include "appservices/ThisAppModule.h"
#include "platform/BackgroundJob.h"
#include "platform/WholeFileWriter.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"
#include "tools/ExpDicDlg.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <semaphore>

using platform::Answer;
using testing_support::EntryNames;
using testing_support::TestFolder;

namespace {

/// Groups under "groups" (the dictionary group folder), the export dialog over them, scripted dialogs
/// and a recording desktop.
class ExportDialogTest : public ::testing::Test {
  protected:
    // Every test lists its dictionaries from this folder.
    void SetUp() override { ThisAppModule::DicGroupeFolder = FolderItem(folder.MakeFolder(QStringLiteral("groups"))); }
    void TearDown() override {
        // The dialog is closed, and deferred deletes are then delivered, so a dialog that deletes
        // itself later is gone before the next test. The QPointer is null if the dialog already
        // went.
        if (dialog) {
            dialog->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Resets the group folder so it no longer points into this test's folder.
        ThisAppModule::DicGroupeFolder = FolderItem();
    }

    /// A complete dictionary folder at the relative path; its files carry the tag so copies can be told apart.
    QString MakeDic(const QString& relative, const QByteArray& tag = "x") const {
        // These three entries make a folder count as a complete dictionary; a folder holding only
        // an empty VelDicHeadWord is not listed.
        folder.WriteFile(relative + QStringLiteral("/VelDicHeadWord"), "01\n" + tag + "\n");
        folder.WriteFile(relative + QStringLiteral("/VelDicImage"), "01.pdf#1\n01.pdf#1\n");
        folder.WriteFile(relative + QStringLiteral("/mImg/01.pdf"), "pdf " + tag);
        return folder.PathOf(relative);
    }
    // The QPointer nulls itself once the dialog is deleted, which several tests check.
    void Open() { dialog = ExpDicDlg::Instance(); }
    QStringList Names() const {
        QStringList names;
        for (int r = 0; r < dialog->MainLB->rowCount(); ++r) {
            // Column 1 holds the dictionary name; column 0 holds the row number and the check box.
            names << dialog->MainLB->item(r, 1)->text();
        }
        return names;
    }
    void Tick(const QString& name) const {
        for (int r = 0; r < dialog->MainLB->rowCount(); ++r) {
            // Every row with a matching name is ticked, so duplicate names would all be ticked.
            if (dialog->MainLB->item(r, 1)->text() == name) {
                dialog->MainLB->item(r, 0)->setCheckState(Qt::Checked);
            }
        }
    }
    /// Presses "Export" with the destination chosen in the folder dialog.
    void ExportTo(const QString& destination) {
        // The queued folder answers the destination prompt that OKBT_Action shows. With nothing
        // queued, the choice counts as cancelled.
        dialogs.chosen.push_back(FolderItem(destination));
        dialog->OKBT_Action();
    }

    TestFolder folder;
    testing_support::ScriptedDialogs dialogs;
    testing_support::RecordingDesktop desktop;
    QPointer<ExpDicDlg> dialog;
};

TEST_F(ExportDialogTest, EveryDictionaryOfEveryGroupIsListedOnceSortedAndNumbered) {
    MakeDic(QStringLiteral("groups/1 Latin/Lewis"), "latin");
    MakeDic(QStringLiteral("groups/1 Latin/gaffiot"));
    folder.WriteFile(QStringLiteral("groups/1 Latin/Partial/VelDicHeadWord"), "");  // incomplete: not listed
    MakeDic(QStringLiteral("groups/2 Greek/Lewis"), "greek");
    MakeDic(QStringLiteral("groups/2 Greek/LEWIS"));
    MakeDic(QStringLiteral("groups/2 Greek/Partial"));
    MakeDic(QStringLiteral("groups/2 Greek/.Hidden"));
    MakeDic(QStringLiteral("groups/.old/Bailly"));
    folder.WriteFile(QStringLiteral("groups/readme"), "not a group");
    const QString real = MakeDic(QStringLiteral("elsewhere/Real"));
    folder.MakeFolder(QStringLiteral("groups/3 Links"));
    ASSERT_TRUE(QFile::link(real, folder.PathOf(QStringLiteral("groups/3 Links/Link"))));

    // The expected rows follow from the setup. Lewis appears once, taken from "1 Latin". LEWIS
    // does not appear beside it. Partial comes from "2 Greek", where it is complete. Real appears
    // through its link. Hidden folders, hidden groups and the readme file are skipped. The sort
    // puts capitals before "gaffiot".
    Open();
    EXPECT_EQ(Names(), (QStringList{"Lewis", "Partial", "Real", "gaffiot"}));
    for (int r = 0; r < dialog->MainLB->rowCount(); ++r) {
        // Column 0 shows the 1-based row number, right-aligned, and every row starts unticked.
        EXPECT_EQ(dialog->MainLB->item(r, 0)->text(), QString::number(r + 1));
        EXPECT_FALSE(dialog->Ticked(r));
        EXPECT_TRUE(dialog->MainLB->item(r, 0)->textAlignment() & Qt::AlignRight);
    }
    EXPECT_EQ(dialog->RowFolder(0).NativePath(), folder.PathOf(QStringLiteral("groups/1 Latin/Lewis")));
    EXPECT_EQ(dialog->RowFolder(1).NativePath(), folder.PathOf(QStringLiteral("groups/2 Greek/Partial")));
    // For a linked dictionary, RowFolder gives the link's target path.
    EXPECT_EQ(dialog->RowFolder(2).NativePath(), real);
}

TEST_F(ExportDialogTest, CheckMenuTicksAndClearsEveryRow) {
    MakeDic(QStringLiteral("groups/g/A"));
    MakeDic(QStringLiteral("groups/g/B"));
    Open();
    // The Check button's menu has two actions: the first ticks every row and the second clears
    // them all.
    ASSERT_EQ(dialog->CheckBV->menu()->actions().size(), 2);
    dialog->CheckBV->menu()->actions()[0]->trigger();
    EXPECT_TRUE(dialog->Ticked(0) && dialog->Ticked(1));
    dialog->CheckBV->menu()->actions()[1]->trigger();
    EXPECT_FALSE(dialog->Ticked(0) || dialog->Ticked(1));
}

TEST_F(ExportDialogTest, APressOnCheckItselfOpensItsMenu) {
    MakeDic(QStringLiteral("groups/g/A"));
    Open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, 60000));
    bool menuShown = false;
    // The zero-delay timer fires while the menu is open inside mouseClick. It records whether the
    // menu is visible, then picks the first action, which ticks every row.
    QTimer::singleShot(0, dialog, [this, &menuShown] {
        QMenu* menu = dialog->CheckBV->menu();
        menuShown = menu->isVisible();
        if (menuShown) {
            menu->actions()[0]->trigger();
            menu->close();
        }
    });
    // On the caption, away from the arrow.
    QTest::mouseClick(dialog->CheckBV, Qt::LeftButton, {}, QPoint(8, dialog->CheckBV->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(dialog->Ticked(0));
}

TEST_F(ExportDialogTest, TheCheckMenuLeavesTheKeyboardInTheList) {
    MakeDic(QStringLiteral("groups/g/A"));
    Open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, 60000));
    // Tab focus only, so a mouse click on the button does not take focus from the list.
    EXPECT_EQ(dialog->CheckBV->focusPolicy(), Qt::TabFocus);
    // A row chosen, or the menu closed with Escape.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        dialog->MainLB->setFocus();
        bool menuShown = false;
        // activePopupWidget finds the open menu. Down moves to the first action, and then Return
        // triggers it or Escape closes the menu.
        QTimer::singleShot(0, dialog, [this, key, &menuShown] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            menuShown = menu == dialog->CheckBV->menu();
            if (menu) {
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, key);
            }
        });
        QTest::mouseClick(dialog->CheckBV, Qt::LeftButton, {}, QPoint(8, dialog->CheckBV->height() / 2));
        QCoreApplication::processEvents();
        EXPECT_TRUE(menuShown);
        // On the Escape pass the row is still ticked from the Return pass, because Escape triggers
        // nothing.
        EXPECT_EQ(dialog->Ticked(0), true);
        // Either way, focus must be back on MainLB once the menu closes.
        EXPECT_EQ(dialog->focusWidget(), dialog->MainLB);
    }
}

TEST_F(ExportDialogTest, NothingTickedOrNoFolderChosenLeavesTheDialogAsItWas) {
    MakeDic(QStringLiteral("groups/g/A"));
    Open();
    // With nothing ticked, not even the destination prompt is shown.
    dialog->OKBT_Action();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    Tick(QStringLiteral("A"));
    dialog->OKBT_Action();  // folder choice cancelled
    // Only the prompt appears. With no folder chosen, the dialog stays open, the tick stays, and
    // nothing is opened on the desktop.
    EXPECT_EQ(dialogs.shown, QStringList{ExpDicDlg::kChooseDestinationPrompt});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->Ticked(0));
    EXPECT_TRUE(desktop.launched.isEmpty());
}

TEST_F(ExportDialogTest, TickedDictionariesAreCopiedWholeUnderTheirOwnNames) {
    const QString a = MakeDic(QStringLiteral("groups/g/A"), "a");
    // Hidden files, even nested ones, are copied, although hidden folders are left out of the
    // list.
    folder.WriteFile(QStringLiteral("groups/g/A/.notes"), "hidden");
    folder.WriteFile(QStringLiteral("groups/g/A/mPimg/.DS/x"), "deep hidden");
    folder.WriteFile(QStringLiteral("scans/scan-one.pdf"), "linked page");
    // A file link inside the dictionary must arrive as a regular file holding the target's
    // content.
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("scans/scan-one.pdf")), a + QStringLiteral("/mImg/02.pdf")));
    // B's mImg is a link to a folder elsewhere: the export holds a real folder of that name.
    folder.WriteFile(QStringLiteral("groups/g/B/VelDicHeadWord"), "01\n\n");
    folder.WriteFile(QStringLiteral("groups/g/B/VelDicImage"), "01.pdf#1\n01.pdf#1\n");
    folder.WriteFile(QStringLiteral("shared/B-pages/01.pdf"), "pdf b");
    ASSERT_TRUE(
        QFile::link(folder.PathOf(QStringLiteral("shared/B-pages")), folder.PathOf(QStringLiteral("groups/g/B/mImg"))));
    // C stays unticked and must not appear in out.
    MakeDic(QStringLiteral("groups/g/C"));
    const QString out = folder.MakeFolder(QStringLiteral("out"));

    Open();
    Tick(QStringLiteral("A"));
    Tick(QStringLiteral("B"));
    ExportTo(out);

    EXPECT_EQ(EntryNames(out), (QStringList{"A", "B"}));
    EXPECT_EQ(EntryNames(out + QStringLiteral("/A")),
              (QStringList{".notes", "VelDicHeadWord", "VelDicImage", "mImg", "mPimg"}));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/A/mPimg/.DS/x")), QByteArray("deep hidden"));
    EXPECT_EQ(EntryNames(out + QStringLiteral("/A/mImg")), (QStringList{"01.pdf", "02.pdf"}));
    EXPECT_FALSE(QFileInfo(out + QStringLiteral("/A/mImg/02.pdf")).isSymLink());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/A/mImg/02.pdf")), QByteArray("linked page"));
    EXPECT_FALSE(QFileInfo(out + QStringLiteral("/B/mImg")).isSymLink());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/B/mImg/01.pdf")), QByteArray("pdf b"));

    EXPECT_EQ(dialogs.shown, QStringList{ExpDicDlg::kChooseDestinationPrompt});
    // The progress bar counts dictionaries: two are ticked, so both maximum and value are 2.
    EXPECT_EQ(dialog->PB->maximum(), 2);
    EXPECT_EQ(dialog->PB->value(), 2);
    // A finished export opens the destination once on the desktop.
    EXPECT_EQ(desktop.launched, QStringList{out});
    // After a successful export the dialog deletes itself later; delivering deferred deletes nulls
    // the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(ExportDialogTest, ACollisionIsAskedAboutAndOnlyYesReplacesIt) {
    MakeDic(QStringLiteral("groups/g/A"), "new a");
    MakeDic(QStringLiteral("groups/g/B"), "new b");
    const QString out = folder.MakeFolder(QStringLiteral("out"));
    folder.WriteFile(QStringLiteral("out/A/old-file"), "old a");
    folder.WriteFile(QStringLiteral("out/B/old-file"), "old b");
    // A same-named link at the destination is removed as a link; the folder it points to stays.
    folder.WriteFile(QStringLiteral("victim/keep"), "keep");
    MakeDic(QStringLiteral("groups/g/C"), "new c");
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("victim")), out + QStringLiteral("/C")));

    Open();
    // Ticks every row, here A, B and C.
    dialog->CheckBV_Action(0);
    // Answers go to the replace questions in row order: No keeps the old A, and Yes replaces B and
    // C.
    dialogs.answers = {Answer::No, Answer::Yes, Answer::Yes};
    ExportTo(out);

    EXPECT_EQ(dialogs.shown, (QStringList{ExpDicDlg::kChooseDestinationPrompt, ExpDicDlg::ReplaceQuestion("A"),
                                          ExpDicDlg::ReplaceQuestion("B"), ExpDicDlg::ReplaceQuestion("C")}));
    EXPECT_EQ(EntryNames(out + QStringLiteral("/A")), QStringList{"old-file"});
    // B's old-file is gone, so replacing deletes the old folder rather than merging into it.
    EXPECT_EQ(EntryNames(out + QStringLiteral("/B")), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg"}));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/B/VelDicHeadWord")), QByteArray("01\nnew b\n"));
    // The link at C is replaced by a real folder, and the folder it pointed to keeps its file.
    EXPECT_FALSE(QFileInfo(out + QStringLiteral("/C")).isSymLink());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/C/VelDicHeadWord")), QByteArray("01\nnew c\n"));
    EXPECT_EQ(EntryNames(folder.PathOf(QStringLiteral("victim"))), QStringList{"keep"});
    EXPECT_EQ(desktop.launched, QStringList{out});
    // The exact wording of the question is pinned here, so any change to it fails this test.
    EXPECT_EQ(ExpDicDlg::ReplaceQuestion("A"),
              "There are already a dictionary 'A'in the destination folder. Do you want to delete it to continue "
              "this proces  ?");
}

TEST_F(ExportDialogTest, DestinationsThatWouldHarmATickedDictionaryAreRefused) {
    const QString lewis = MakeDic(QStringLiteral("groups/g/Lewis"));
    const QString real = MakeDic(QStringLiteral("elsewhere/Real"));
    ASSERT_TRUE(QFile::link(real, folder.PathOf(QStringLiteral("groups/g/Linked"))));
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("groups/g")), folder.PathOf(QStringLiteral("to-group"))));
    // Lewis's scans are kept elsewhere; writing the export among them would copy it into itself.
    const QString scans = folder.MakeFolder(QStringLiteral("scans"));
    ASSERT_TRUE(QFile::link(scans, lewis + QStringLiteral("/scans")));
    struct Case {
        QString destination;
        const char* harmed;
    };
    // Each destination is a ticked dictionary, a folder inside one, or a folder whose copy would
    // land on one. The cases are Lewis itself, its mImg, its group (reached directly and through a
    // link), the folder holding Real's target, Real's mImg, and the scans folder linked from Lewis
    // along with a folder below it.
    const Case cases[] = {
        {lewis, "Lewis"},
        {lewis + QStringLiteral("/mImg"), "Lewis"},
        {folder.PathOf(QStringLiteral("groups/g")), "Lewis"},
        {folder.PathOf(QStringLiteral("to-group")), "Lewis"},
        {folder.PathOf(QStringLiteral("elsewhere")), "Real"},
        {real + QStringLiteral("/mImg"), "Real"},
        {scans, "Lewis"},
        {folder.MakeFolder(QStringLiteral("scans/exports")), "Lewis"},
    };
    Open();
    // Ticks Lewis and Linked, whose folder is Real.
    dialog->CheckBV_Action(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        // Cleared on each pass, so the expectation sees only this attempt's messages.
        dialogs.shown.clear();
        ExportTo(c.destination);
        EXPECT_EQ(dialogs.shown, (QStringList{ExpDicDlg::kChooseDestinationPrompt,
                                              ExpDicDlg::RefusedDestinationMessage(c.destination, c.harmed)}));
        // After a refusal the dialog stays open for another choice.
        EXPECT_TRUE(dialog && dialog->isVisible());
    }
    // Nothing was written anywhere: each folder holds exactly what the setup made.
    EXPECT_EQ(EntryNames(lewis), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg", "scans"}));
    EXPECT_EQ(EntryNames(lewis + QStringLiteral("/mImg")), QStringList{"01.pdf"});
    EXPECT_EQ(EntryNames(scans), QStringList{"exports"});
    EXPECT_EQ(EntryNames(real + QStringLiteral("/mImg")), QStringList{"01.pdf"});
    EXPECT_EQ(EntryNames(folder.PathOf(QStringLiteral("groups/g"))), (QStringList{"Lewis", "Linked"}));
    EXPECT_TRUE(desktop.launched.isEmpty());
}

TEST_F(ExportDialogTest, FailuresAreToldTogetherAtTheEndAndTheRestIsExported) {
    // A: the old folder cannot be removed, so A is skipped rather than mixed into it.
    MakeDic(QStringLiteral("groups/g/A"), "new a");
    // B: an entry in the middle cannot be copied; the entries around it are.
    const QString b = MakeDic(QStringLiteral("groups/g/B"));
    // VelDicPimg is a link to a path that does not exist, so copying it fails.
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("gone")), b + QStringLiteral("/VelDicPimg")));
    QLocalServer socket;
    // A listening QLocalServer creates a socket entry at this path, between 01.pdf and 03.pdf.
    ASSERT_TRUE(socket.listen(b + QStringLiteral("/mImg/02.sock")));
    folder.WriteFile(QStringLiteral("groups/g/B/mImg/03.pdf"), "three");
    MakeDic(QStringLiteral("groups/g/C"), "c");
    const QString out = folder.MakeFolder(QStringLiteral("out"));
    folder.WriteFile(QStringLiteral("out/A/old-file"), "old a");

    Open();
    // This removal always fails, so the old A cannot be deleted and A is reported instead.
    dialog->RemoveExisting = [](int, const QString&) { return false; };
    dialog->CheckBV_Action(0);
    // One Yes answers the only replace question, which is about A, the only name already in out.
    dialogs.answers = {Answer::Yes};
    ExportTo(out);

    EXPECT_EQ(EntryNames(out + QStringLiteral("/A")), QStringList{"old-file"});
    EXPECT_EQ(EntryNames(out + QStringLiteral("/B")), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg"}));
    EXPECT_EQ(EntryNames(out + QStringLiteral("/B/mImg")), (QStringList{"01.pdf", "03.pdf"}));
    EXPECT_EQ(EntryNames(out + QStringLiteral("/C")), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg"}));
    // Three messages: the destination prompt, A's question, and the single report at the end.
    ASSERT_EQ(dialogs.shown.size(), 3);
    const QString report = dialogs.shown.last();
    // FailureReport({}) is the report's header. Each failing dictionary then adds one "name:
    // reason" line, so A and B give three lines in all.
    EXPECT_TRUE(report.startsWith(ExpDicDlg::FailureReport({})));
    const QStringList lines = report.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("A: ")));
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("B: ")));
    // B's line names both entries that failed, while 03.pdf, which comes after the socket, was
    // still copied.
    EXPECT_TRUE(lines[2].contains(QLatin1String("VelDicPimg")));
    EXPECT_TRUE(lines[2].contains(QLatin1String("02.sock")));
    EXPECT_EQ(desktop.launched, QStringList{out});
}

TEST_F(ExportDialogTest, LinksToTheDictionaryOrAFolderAboveItAreLeftOutAndTold) {
    const QString a = MakeDic(QStringLiteral("groups/g/A"));
    MakeDic(QStringLiteral("groups/g/B"));
    folder.WriteFile(QStringLiteral("scans/02.pdf"), "kept elsewhere");
    const QString out = folder.MakeFolder(QStringLiteral("out"));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), a + QStringLiteral("/up")));         // the group, with B
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), a + QStringLiteral("/mImg/self")));  // the dictionary
    ASSERT_TRUE(QFile::link(folder.Path(), a + QStringLiteral("/mImg/top")));          // far above, out too
    // A link to an unrelated folder is followed and its contents are copied.
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("scans")), a + QStringLiteral("/scans")));
    Open();
    Tick(QStringLiteral("A"));
    ExportTo(out);

    EXPECT_EQ(desktop.launched, QStringList{out});
    EXPECT_EQ(EntryNames(out), QStringList{"A"});
    EXPECT_EQ(EntryNames(out + QStringLiteral("/A")), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg", "scans"}));
    // self and top are left out, so only 01.pdf remains in mImg.
    EXPECT_EQ(EntryNames(out + QStringLiteral("/A/mImg")), QStringList{"01.pdf"});
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/A/scans/02.pdf")), "kept elsewhere");
    ASSERT_EQ(dialogs.shown.size(), 2);
    const QStringList lines = dialogs.shown.last().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("A: ")));
    // Each left-out link is named in A's line by the end of its path, followed by a closing
    // quotation mark.
    for (const char* link : {"/up\"", "/mImg/self\"", "/mImg/top\""}) {
        EXPECT_TRUE(lines[1].contains(QLatin1String(link))) << lines[1].toStdString();
    }
}

TEST_F(ExportDialogTest, AGroupNamedLikeItsDictionaryIsNeverDeleted) {
    const QString gaffiot = MakeDic(QStringLiteral("groups/Gaffiot/Gaffiot"), "gaffiot");
    const QString other = MakeDic(QStringLiteral("groups/Gaffiot/Other Dic"), "other");
    Open();
    Tick(QStringLiteral("Gaffiot"));
    dialogs.answers = {Answer::Yes};
    // Exporting into groups would put Gaffiot's copy at groups/Gaffiot, which is the group holding
    // the dictionary itself.
    ExportTo(folder.PathOf(QStringLiteral("groups")));

    // Not asked about: whatever the answer, the group stays.
    EXPECT_EQ(dialogs.shown,
              (QStringList{ExpDicDlg::kChooseDestinationPrompt,
                           ExpDicDlg::FailureReport({"Gaffiot: " + ExpDicDlg::KeptExistingReason(
                                                                       folder.PathOf("groups/Gaffiot"),
                                                                       QFileInfo(gaffiot).canonicalFilePath())})}));
    // Both dictionaries of the group keep their files.
    EXPECT_EQ(folder.ReadFile(QStringLiteral("groups/Gaffiot/Gaffiot/mImg/01.pdf")), "pdf gaffiot");
    EXPECT_EQ(folder.ReadFile(QStringLiteral("groups/Gaffiot/Other Dic/mImg/01.pdf")), "pdf other");
    EXPECT_EQ(EntryNames(gaffiot), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg"}));
    EXPECT_EQ(EntryNames(other), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg"}));
    // The destination is still opened, although Gaffiot was kept and reported.
    EXPECT_EQ(desktop.launched, QStringList{folder.PathOf(QStringLiteral("groups"))});
}

TEST_F(ExportDialogTest, WhatATickedDictionaryReadsFromIsNeverDeleted) {
    const QString out = folder.MakeFolder(QStringLiteral("out"));
    // D's pages are the ones in the destination's folder of its name.
    folder.WriteFile(QStringLiteral("out/D/mImg/01.pdf"), "the only scan of D");
    folder.WriteFile(QStringLiteral("groups/g/D/VelDicHeadWord"), "01\n\n");
    folder.WriteFile(QStringLiteral("groups/g/D/VelDicImage"), "01.pdf#1\n01.pdf#1\n");
    ASSERT_TRUE(QFile::link(out + QStringLiteral("/D/mImg"), folder.PathOf(QStringLiteral("groups/g/D/mImg"))));
    // The destination's E is a link to E itself.
    const QString e = MakeDic(QStringLiteral("groups/g/E"), "e");
    ASSERT_TRUE(QFile::link(e, out + QStringLiteral("/E")));
    // F links into the destination's G, and G is exported too.
    const QString f = MakeDic(QStringLiteral("groups/g/F"), "f");
    folder.WriteFile(QStringLiteral("out/G/pages/p.pdf"), "read by F");
    ASSERT_TRUE(QFile::link(out + QStringLiteral("/G/pages"), f + QStringLiteral("/extra")));
    MakeDic(QStringLiteral("groups/g/G"), "g");
    // H is an ordinary replacement.
    MakeDic(QStringLiteral("groups/g/H"), "new h");
    folder.WriteFile(QStringLiteral("out/H/old"), "old h");

    Open();
    dialog->CheckBV_Action(0);
    // A single Yes is queued.
    dialogs.answers = {Answer::Yes};
    ExportTo(out);

    // Resolves links, so each expected reason names the real folder that is read from.
    const auto canonical = [&](const QString& relative) {
        return QFileInfo(folder.PathOf(relative)).canonicalFilePath();
    };
    // Only H, which is replaced, is asked about.
    EXPECT_EQ(dialogs.shown,
              (QStringList{ExpDicDlg::kChooseDestinationPrompt, ExpDicDlg::ReplaceQuestion("H"),
                           ExpDicDlg::FailureReport(
                               {"D: " + ExpDicDlg::KeptExistingReason(out + "/D", canonical("out/D/mImg")),
                                "E: " + ExpDicDlg::KeptExistingReason(out + "/E", canonical("groups/g/E")),
                                "G: " + ExpDicDlg::KeptExistingReason(out + "/G", canonical("out/G/pages"))})}));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/D/mImg/01.pdf")), "the only scan of D");
    EXPECT_EQ(EntryNames(e), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg"}));
    // The destination's E is still a link to E itself.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/E")).isSymLink());
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/G/pages/p.pdf")), "read by F");
    // G's old folder was kept because F reads from it, so F's copy of the extra link holds that
    // file.
    EXPECT_EQ(folder.ReadFile(QStringLiteral("out/F/extra/p.pdf")), "read by F");
    EXPECT_EQ(EntryNames(out + QStringLiteral("/H")), (QStringList{"VelDicHeadWord", "VelDicImage", "mImg"}));
    EXPECT_EQ(desktop.launched, QStringList{out});
}

TEST_F(ExportDialogTest, AnExportEndsWhereItIsWhenTheDialogClosesAndTellsNothing) {
    MakeDic(QStringLiteral("groups/g/A"));
    // A big book, the first file copied, being copied when the dialog goes.
    folder.WriteFile(QStringLiteral("groups/g/A/0book.pdf"), QByteArray(24 << 20, 'p'));
    MakeDic(QStringLiteral("groups/g/B"));
    // Both ways a file can be written: unnamed until complete, or under a hidden name.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "hidden name");
        // Each pass uses one of the writer's two ways of making files, so both are checked for
        // leftovers.
        platform::WholeFileWriter::AllowUnnamedFiles(unnamed);
        const QString out = folder.MakeFolder(unnamed ? QStringLiteral("out1") : QStringLiteral("out2"));
        Open();
        dialog->CheckBV_Action(0);
        // Served while A's book is being copied, as the program's end closes every window.
        QTimer closing;
        // A zero-interval timer fires on each pass of the event loop, and closes the dialog only
        // once a background job is running, that is, in the middle of the copy.
        QObject::connect(&closing, &QTimer::timeout, dialog, [this] {
            if (platform::JobsRunning() > 0) {
                dialog->close();
            }
        });
        closing.start(0);
        ExportTo(out);
        closing.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(dialog.isNull());
        // A stopped export shows no report and opens nothing, and B, which comes after A, is never
        // written.
        EXPECT_EQ(dialogs.shown, QStringList{ExpDicDlg::kChooseDestinationPrompt});
        EXPECT_TRUE(desktop.launched.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/B")));
        // The program may end right now: no part of the book is left, under any name.
        const QStringList left = EntryNames(out + QStringLiteral("/A"));
        EXPECT_TRUE(left.isEmpty() || left == QStringList{"0book.pdf"}) << left.join(' ').toStdString();
        if (left == QStringList{"0book.pdf"}) {
            EXPECT_EQ(QFileInfo(out + QStringLiteral("/A/0book.pdf")).size(), 24 << 20);
        }
        dialogs.shown.clear();
    }
    // Restores the default writer mode for the tests that follow.
    platform::WholeFileWriter::AllowUnnamedFiles(true);
}

TEST_F(ExportDialogTest, ADestinationSwappedDuringTheExportGetsItAllAndTheFolderAtItsPlaceNothing) {
    // While D's book is copied, the destination is moved aside and a link put at its place to another folder,
    // which holds a D of its own: the book (and all after it) still lands in the folder chosen, the other
    // folder's D stays as it was, no part of the book is left anywhere, and the user is told the truth.
    const QByteArray book(6 << 20, 'b');
    MakeDic(QStringLiteral("groups/g/D"), "d");
    folder.WriteFile(QStringLiteral("groups/g/D/mImg/Lexicon.pdf"), book);
    folder.WriteFile(QStringLiteral("groups/g/D/mPimg/after.png"), "copied after the book");
    const struct {
        const char* what;
        bool unnamed;  ///< files written unnamed until complete, or under a hidden name (no O_TMPFILE)
        bool closed;   ///< the dialog closed (as the program quits) while the book is copied
    } cases[] = {
        {"unnamed, to its end", true, false},
        {"hidden name, to its end", false, false},
        {"unnamed, the dialog closed meanwhile", true, true},
        {"hidden name, the dialog closed meanwhile", false, true},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++run;
        platform::WholeFileWriter::AllowUnnamedFiles(c.unnamed);
        // Each run gets fresh out, aside and other folders, numbered by run, so earlier runs
        // cannot affect it.
        const QString out = folder.MakeFolder(QStringLiteral("out%1").arg(run));
        const QString aside = folder.PathOf(QStringLiteral("aside%1").arg(run));
        const QString other = folder.PathOf(QStringLiteral("other%1").arg(run));
        folder.WriteFile(QStringLiteral("other%1/D/mImg/Lexicon.pdf").arg(run), "other");
        Open();
        Tick(QStringLiteral("D"));
        // Released when the dialog is destroyed. In the closing cases the hook waits on it, so the
        // rest of the copy happens with the dialog gone.
        std::binary_semaphore gone{0};
        QObject::connect(dialog, &QObject::destroyed, [&gone] { gone.release(); });
        // A copy captured by value, so the posted call checks that the dialog still exists when it
        // runs.
        QPointer<ExpDicDlg> target = dialog;
        // The close goes from the copying thread to the window's as the program hands a job's result over, so
        // that a race detector sees the hand-over.
        platform::LaterCall closeCall;
        std::atomic<bool> swapped{false};
        // Held in the copying thread after the book's first chunk, whatever the machine's speed.
        platform::SetCopyChunkHook([&](const QString& name) {
            // exchange lets the swap happen only once, at the first chunk of Lexicon.pdf.
            if (name != QLatin1String("Lexicon.pdf") || swapped.exchange(true)) {
                return;
            }
            ::rename(QFile::encodeName(out).constData(), QFile::encodeName(aside).constData());
            QFile::link(other, out);
            if (c.closed) {
                closeCall.Post([target] {
                    if (target) {
                        target->close();
                    }
                });
                (void)gone.try_acquire_for(std::chrono::minutes(1));
            }
        });
        ExportTo(out);
        // Clears the hook, so later copies run without it.
        platform::SetCopyChunkHook({});
        ASSERT_TRUE(swapped);
        // Waits until no background job runs, so the folders are checked only after the copy has
        // ended or stopped.
        ASSERT_TRUE(testing_support::ProcessEventsUntil([] { return platform::JobsRunning() == 0; }, 60000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // other still holds only its own D, with its own book unchanged.
        EXPECT_EQ(EntryNames(other), QStringList{"D"});
        EXPECT_EQ(EntryNames(other + QStringLiteral("/D")), QStringList{"mImg"});
        EXPECT_EQ(EntryNames(other + QStringLiteral("/D/mImg")), QStringList{"Lexicon.pdf"});
        EXPECT_TRUE(folder.ReadFile(QStringLiteral("other%1/D/mImg/Lexicon.pdf").arg(run)) == "other")
            << "the other folder's book was replaced";
        const QStringList books = EntryNames(aside + QStringLiteral("/D/mImg"));
        if (c.closed) {
            EXPECT_TRUE(dialog.isNull());
            EXPECT_EQ(dialogs.shown, QStringList{ExpDicDlg::kChooseDestinationPrompt});
            EXPECT_TRUE(desktop.launched.isEmpty());
            // Gone, or there whole: never a part of it under any name.
            EXPECT_TRUE(books == QStringList{"01.pdf"} || books == (QStringList{"01.pdf", "Lexicon.pdf"}))
                << books.join(' ').toStdString();
            if (books.contains(QStringLiteral("Lexicon.pdf"))) {
                EXPECT_EQ(QFileInfo(aside + QStringLiteral("/D/mImg/Lexicon.pdf")).size(), book.size());
            }
        } else {
            EXPECT_EQ(dialogs.shown, QStringList{ExpDicDlg::kChooseDestinationPrompt});
            // The desktop is opened on the real folder the export wrote to, now at aside, not on
            // the link that took its old path.
            EXPECT_EQ(desktop.launched, QStringList{QFileInfo(aside).canonicalFilePath()});
            EXPECT_EQ(EntryNames(aside), QStringList{"D"});
            EXPECT_EQ(EntryNames(aside + QStringLiteral("/D")),
                      (QStringList{"VelDicHeadWord", "VelDicImage", "mImg", "mPimg"}));
            EXPECT_EQ(books, (QStringList{"01.pdf", "Lexicon.pdf"}));
            EXPECT_TRUE(folder.ReadFile(QStringLiteral("aside%1/D/mImg/Lexicon.pdf").arg(run)) == book);
            EXPECT_EQ(folder.ReadFile(QStringLiteral("aside%1/D/mPimg/after.png").arg(run)), "copied after the book");
        }
        // Closes a dialog still open after an uninterrupted run, so the next run's Open starts
        // fresh.
        if (dialog) {
            dialog->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        dialogs.shown.clear();
        desktop.launched.clear();
    }
    platform::WholeFileWriter::AllowUnnamedFiles(true);
}

TEST_F(ExportDialogTest, CancelClosesWithoutCopying) {
    MakeDic(QStringLiteral("groups/g/A"));
    Open();
    dialog->CheckBV_Action(0);
    QTest::mouseClick(dialog->CancelBT, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // Existing() reports that no dialog is left after Cancel.
    EXPECT_EQ(ExpDicDlg::Existing(), nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

}  // namespace
