/*
 * Tests the menu commands that open the tool windows from a main window whose group holds two
 * dictionaries, A and B. Commands are run through the window's menu handler table by name, and the
 * enabled state of the set-group command is read after the window refreshes its menu items. The
 * tests check that each tool opens once and is reused on a second run, that it shows every menu of
 * the program's bar, and that the set-group command opens nothing when it is disabled.
 */
#include "GroupFixture.h"
#include "appservices/MenuItem.h"
#include "mainwindow/MainWindowFixture.h"
#include "platform/PopplerPageCount.h"
#include "tools/AdvancedWindow.h"
#include "tools/ChangeDictionaryOrderDlg.h"
#include "tools/ExpDicDlg.h"

#include <QMenuBar>
#include <QPointer>

namespace {

/// A main window on a group of two dictionaries.
class ToolCommandsTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        platform::InstallPopplerPageCounter();
        const QString group = folder.MakeFolder(QStringLiteral("program/DictionaryGroupFolder/1 Group"));
        WriteDictionaries(group, {"A", "B"});
        ThisAppModule::MakeMainWindow();
        window = ThisAppModule::MainWindows[1];
        ASSERT_TRUE(window);
        window->DicGrPU_MouseDown(0, 0);
        window->DicGrPU->SetListIndex(0);
        ASSERT_EQ(window->DicPU->ListCount(), 2);
    }

    bool Run(const char* item) const {
        // A name with no handler gives false; otherwise the result is the handler's own return
        // value, called with -1.
        const MenuHandler* handler = window->MenuHandlers().Find(QLatin1String(item));
        return handler && (*handler)(-1);
    }
    bool SetGroupEnabled() const {
        // Menu items are refreshed first, so that Enabled reflects the current mode and group
        // selection.
        window->Event_EnableMenuItems();
        return window->DictionarySetdictionarygroup()->Enabled();
    }
    /// Every menu of the program's bar is on the window's own bar.
    static bool ShowsTheMenuBar(QMainWindow* tool) {
        const QList<QAction*> shown = tool->menuBar()->actions();
        for (const MenuItem* menu : MainMenuBar::Instance().Menus()) {
            if (!shown.contains(menu->Action())) {
                return false;
            }
        }
        // An empty bar fails even when the program has no menus.
        return !shown.isEmpty();
    }

    QPointer<MainWindow> window;
};

TEST_F(ToolCommandsTest, SetDictionaryGroupOpensOneFilledDialogOnThisWindow) {
    EXPECT_TRUE(SetGroupEnabled());
    EXPECT_TRUE(Run("DictionarySetdictionarygroup"));
    QPointer<ChangeDictionaryOrderDlg> dialog = ChangeDictionaryOrderDlg::Existing();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->ObjMainWindow, window.data());
    EXPECT_EQ(dialog->LB->topLevelItemCount(), 2);
    // A second run reuses the open dialog and refills it to the same two rows, so no rows are
    // added twice.
    EXPECT_TRUE(Run("DictionarySetdictionarygroup"));
    EXPECT_EQ(ChangeDictionaryOrderDlg::Existing(), dialog.data());
    EXPECT_EQ(dialog->LB->topLevelItemCount(), 2);
    EXPECT_TRUE(ShowsTheMenuBar(dialog));

    // A dialog on its way out is not handed out again.
    dialog->close();
    // A closed dialog must not be reused, so Instance makes a new one.
    EXPECT_NE(ChangeDictionaryOrderDlg::Instance(), dialog.data());
}

TEST_F(ToolCommandsTest, SetDictionaryGroupIsOffInEditionModeAndWithoutAGroup) {
    // Mode 1 disables the command. Running its handler still returns true but opens no dialog.
    window->CurrentMode = 1;
    EXPECT_FALSE(SetGroupEnabled());
    EXPECT_TRUE(Run("DictionarySetdictionarygroup"));
    EXPECT_EQ(ChangeDictionaryOrderDlg::Existing(), nullptr);

    window->CurrentMode = 0;
    // No group selected (index -1) also disables it.
    window->DicGrPU->SetListIndex(-1);
    EXPECT_FALSE(SetGroupEnabled());
    EXPECT_TRUE(Run("DictionarySetdictionarygroup"));
    EXPECT_EQ(ChangeDictionaryOrderDlg::Existing(), nullptr);
}

TEST_F(ToolCommandsTest, ExportAndAdvancedOpenTheirOneWindow) {
    EXPECT_TRUE(Run("DictionaryExportdictionaries"));
    QPointer<ExpDicDlg> exportDialog = ExpDicDlg::Existing();
    ASSERT_TRUE(exportDialog);
    EXPECT_EQ(exportDialog->MainLB->rowCount(), 2);
    EXPECT_TRUE(Run("DictionaryExportdictionaries"));
    EXPECT_EQ(ExpDicDlg::Existing(), exportDialog.data());
    EXPECT_EQ(exportDialog->MainLB->rowCount(), 2);
    EXPECT_TRUE(ShowsTheMenuBar(exportDialog));
    exportDialog->close();

    // The advanced window is opened through the application, not through the window's handler
    // table.
    EXPECT_TRUE(app->_SpecialAdvanced_Action());
    QPointer<AdvancedWindow> advanced = AdvancedWindow::Existing();
    ASSERT_TRUE(advanced);
    EXPECT_TRUE(advanced->isVisible());
    EXPECT_TRUE(app->_SpecialAdvanced_Action());
    EXPECT_EQ(AdvancedWindow::Existing(), advanced.data());
    EXPECT_TRUE(ShowsTheMenuBar(advanced));
}

}  // namespace
