// The application's menu commands and its enabling rule.
#include "AppFixture.h"

#include "app/MainMenuBar.h"
#include "reference/DictionaryAppWindow.h"
#include "tools/AdvancedWindow.h"

#include <QTest>

class CommandsTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenFolders();
    }
    static bool EnabledItem(const char* name) { return MainMenuBar::Instance().Lookup(QLatin1String(name))->Enabled(); }
};

TEST_F(CommandsTest, LookupWindowItemsFollowTheWindow) {
    for (auto* item : {&app->DicAppWinMinimize(), &app->DicAppWinfromTF(), &app->DicAppWinLatin()}) {
        item->SetEnabled(true);
    }
    MainMenuBar::Instance().RefreshEnabledState();
    EXPECT_FALSE(EnabledItem("DicAppWinMinimize"));
    EXPECT_FALSE(EnabledItem("DicAppWinfromTF"));
    EXPECT_FALSE(EnabledItem("DicAppWinLatin"));
    for (const char* name : {"FileNewmainwindow", "SpecialOpenpreferencesfolder", "SpecialSearchonDicAppWin",
                             "SpecialBurstapdffile", "SpecialAdvanced", "DictionaryOpenDictionaryGroupFolder",
                             "SpecialDictionaryAppWindow", "SpecialMinimizeMainWindow", "FitToScreen", "MoveTo2dWin"}) {
        EXPECT_TRUE(EnabledItem(name)) << name;
    }

    EXPECT_TRUE(app->_specialDictionaryAppWindow_Action());
    DictionaryAppWindow* lookup = DictionaryAppWindow::Existing();
    ASSERT_TRUE(lookup);
    EXPECT_TRUE(ThisAppModule::DicAppWinShown);
    MainMenuBar::Instance().RefreshEnabledState();
    EXPECT_TRUE(EnabledItem("DicAppWinMinimize"));
    EXPECT_TRUE(EnabledItem("DicAppWinfromTF"));
    EXPECT_TRUE(EnabledItem("DicAppWinLatin"));

    // Shown again while open: the same window comes to the front.
    EXPECT_TRUE(app->_specialDictionaryAppWindow_Action());
    EXPECT_EQ(DictionaryAppWindow::Existing(), lookup);

    lookup->close();
    EXPECT_FALSE(ThisAppModule::DicAppWinShown);
    MainMenuBar::Instance().RefreshEnabledState();
    EXPECT_FALSE(EnabledItem("DicAppWinMinimize"));
    EXPECT_FALSE(EnabledItem("DicAppWinfromTF"));
    EXPECT_FALSE(EnabledItem("DicAppWinLatin"));
}

TEST_F(CommandsTest, WindowEntriesOfFilledSlotsAreEnabled) {
    for (int i = 0; i < 3; ++i) {
        ThisAppModule::MakeMainWindow();
    }
    ThisAppModule::MainWindows[2]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app->WindowDicGroupWindow(1).SetEnabled(false);
    app->WindowDicGroupWindow(3).SetEnabled(false);
    app->Event_EnableMenuItems();
    EXPECT_TRUE(app->WindowDicGroupWindow(1).Enabled());
    EXPECT_TRUE(app->WindowDicGroupWindow(3).Enabled());
}

TEST_F(CommandsTest, FoldersOpenInTheFileManager) {
    EXPECT_TRUE(app->_SpecialOpenpreferencesfolder_Action());
    EXPECT_TRUE(app->_DictionaryOpenDictionaryGroupFolder_Action());
    EXPECT_EQ(desktop.launched, (QStringList{ThisAppModule::MyPreferencesFolder.NativePath(),
                                             ThisAppModule::DicGroupeFolder.NativePath()}));
    ThisAppModule::MyPreferencesFolder = FolderItem();
    EXPECT_THROW(app->_SpecialOpenpreferencesfolder_Action(), platform::NilObjectException);
}

TEST_F(CommandsTest, WindowPlacementCommands) {
    platform::OverrideScreens(std::vector<QRect>{QRect(0, 25, 1400, 875)});
    ThisAppModule::MakeMainWindow();
    ThisAppModule::MakeMainWindow();
    MainWindow* tall = ThisAppModule::MainWindows[1];
    MainWindow* small = ThisAppModule::MainWindows[2];
    tall->SetHeight(900);
    tall->SetLeft(300);
    small->SetLeft(500);
    small->SetTop(400);

    EXPECT_TRUE(app->_FitToScreen_Action());
    EXPECT_EQ(tall->Top(), 55);
    EXPECT_EQ(tall->Left(), 10);
    EXPECT_EQ(tall->Height(), 845);
    EXPECT_EQ(small->Top(), 55);
    EXPECT_EQ(small->Left(), 10);
    EXPECT_EQ(small->Height(), 550);

    // One screen: nothing moves.
    EXPECT_TRUE(app->_MoveTo2dWin_Action());
    EXPECT_EQ(small->Left(), 10);

    platform::OverrideScreens(std::vector<QRect>{QRect(0, 25, 1400, 875), QRect(1400, 0, 1000, 700)});
    EXPECT_TRUE(app->_MoveTo2dWin_Action());
    EXPECT_EQ(tall->Left(), 1410);
    EXPECT_EQ(tall->Top(), 30);
    EXPECT_EQ(tall->Height(), 670);
    EXPECT_EQ(small->Height(), 550);

    // Shrinking works on the active window only, and keeps its place.
    EXPECT_TRUE(app->_SpecialMinimizeMainWindow_Action());
    EXPECT_EQ(tall->Height(), 670);
    tall->SetWidth(1000);
    ThisAppModule::ActiveMainWindow = tall;
    EXPECT_TRUE(app->_SpecialMinimizeMainWindow_Action());
    EXPECT_EQ(tall->Width(), 700);
    EXPECT_EQ(tall->Height(), 550);
    EXPECT_EQ(tall->Left(), 1410);
    EXPECT_EQ(tall->Top(), 30);
}

TEST_F(CommandsTest, SplitStopsQuietlyWhenADialogIsCancelled) {
    EXPECT_TRUE(app->_SpecialBurstapdffile_Action());
    EXPECT_EQ(dialogs.shown, QStringList{"Please select a pdf file which you want to split."});
    EXPECT_EQ(dialogs.openFilters, QStringList{"application/pdf (*.pdf)"});

    dialogs.shown.clear();
    const QString pdf = folder.WriteFile("book.pdf", "%PDF-1.4");
    dialogs.chosen.push_back(FolderItem(pdf));
    EXPECT_TRUE(app->_SpecialBurstapdffile_Action());
    EXPECT_EQ(dialogs.shown, (QStringList{"Please select a pdf file which you want to split.",
                                          "Where do you want to save the separated files ? Please select a folder. "}));
}

TEST_F(CommandsTest, LookupAndIndexWindowsAreSingle) {
    EXPECT_TRUE(app->_SpecialAdvanced_Action());
    AdvancedWindow* advanced = AdvancedWindow::Instance();
    EXPECT_EQ(advanced->windowTitle(), "Advanced");
    EXPECT_EQ(advanced->centralWidget()->size(), QSize(600, 400));
    EXPECT_TRUE(app->_SpecialAdvanced_Action());
    EXPECT_EQ(AdvancedWindow::Instance(), advanced);

    ThisAppModule::MakeMainWindow();
    MainWindow* main = ThisAppModule::MainWindows[1];
    ThisAppModule::ActiveMainWindow = main;
    EXPECT_TRUE(app->_DicAppWinMinimize_Action());
    DictionaryAppWindow* lookup = DictionaryAppWindow::Existing();
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->height() - lookup->menuBar()->sizeHint().height(), 50);
    EXPECT_TRUE(app->_DicAppWinMinimize_Action());
    EXPECT_EQ(lookup->Height(), 50);
    EXPECT_EQ(ThisAppModule::ActiveMainWindow, main);

    lookup->TF->setText("amor");
    EXPECT_TRUE(app->_DicAppWinfromTF_Action());
    EXPECT_EQ(lookup->TF->selectedText(), "amor");
}

TEST_F(CommandsTest, EnablingRuleSetsItsItemsAndLeavesTheOthers) {
    enum class Rule { Enabled, FollowsLookupWindow, Untouched };
    const struct {
        const char* name;
        Rule rule;
    } cases[] = {
        {"FileNewmainwindow", Rule::Enabled},
        {"SpecialOpenpreferencesfolder", Rule::Enabled},
        {"SpecialSearchonDicAppWin", Rule::Enabled},
        {"SpecialBurstapdffile", Rule::Enabled},
        {"SpecialAdvanced", Rule::Enabled},
        {"DictionaryOpenDictionaryGroupFolder", Rule::Enabled},
        {"DicAppWinMinimize", Rule::FollowsLookupWindow},
        {"DicAppWinfromTF", Rule::FollowsLookupWindow},
        {"DicAppWinLatin", Rule::FollowsLookupWindow},
        {"SpecialDictionaryAppWindow", Rule::Untouched},
        {"SpecialMinimizeMainWindow", Rule::Untouched},
        {"FitToScreen", Rule::Untouched},
        {"MoveTo2dWin", Rule::Untouched},
        {"FileEditDictionaryMode", Rule::Untouched},
        {"EditStartSearch", Rule::Untouched},
        {"DicAppWinfromPDF", Rule::Untouched},
    };
    for (const bool lookupOpen : {false, true}) {
        for (const bool before : {false, true}) {
            SCOPED_TRACE(testing::Message() << "lookup open " << lookupOpen << ", enabled before " << before);
            for (const auto& c : cases) {
                MainMenuBar::Instance().Lookup(QLatin1String(c.name))->SetEnabled(before);
            }
            ThisAppModule::DicAppWinShown = lookupOpen;
            app->Event_EnableMenuItems();
            for (const auto& c : cases) {
                const bool expected = c.rule == Rule::Enabled               ? true
                                      : c.rule == Rule::FollowsLookupWindow ? lookupOpen
                                                                            : before;
                EXPECT_EQ(EnabledItem(c.name), expected) << c.name;
            }
        }
    }
    ThisAppModule::DicAppWinShown = false;
}
