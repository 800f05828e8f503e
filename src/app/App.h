#pragma once

#include "appservices/MainMenuBar.h"
#include "appservices/MenuHandlers.h"
#include "platform/FolderItem.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>

/// The application object: carries the start-up, binds the application's menu commands and writes the
/// error report for every failure that no code handles. One per process; App::Current() returns it.
class App : public QObject, public MenuHandlerHost {
    Q_OBJECT
  public:
    /// Makes the object, gives it the menu bar and makes it the current application object.
    App();
    ~App() override;
    /// The current application object; nullptr before one is made.
    static App* Current();

    /// The start-up breadcrumbs: one after each finished step of the open event.
    QStringList CheckError;

    /// The start-up steps, from the module set-up to the first main window.
    void Event_Open();
    /// The application's menu-enabling rule.
    void Event_EnableMenuItems() override;
    /// Shows and writes the error report; true when both were done.
    bool Event_UnhandledException(const QString& message);
    /// Does nothing: the windows write their own files when they close.
    void Event_Close() {}

    /// Binds the application's twelve menu commands. Run once, before the open event.
    void _ApplicationAddMenuHandlers();
    MenuHandlerTable& MenuHandlers() override { return handlers_; }

    bool _FileNewmainwindow_Action();
    bool _SpecialOpenpreferencesfolder_Action();
    bool _WindowDicGroupWindow_Action(int index);
    bool _specialDictionaryAppWindow_Action();
    bool _DicAppWinMinimize_Action();
    bool _DicAppWinfromTF_Action();
    bool _SpecialAdvanced_Action();
    bool _DictionaryOpenDictionaryGroupFolder_Action();
    bool _SpecialBurstapdffile_Action();
    bool _SpecialMinimizeMainWindow_Action();
    bool _FitToScreen_Action();
    bool _MoveTo2dWin_Action();

    /// Writes "Manual.pdf" and "Lexivara.pdf" into the program's folder when they are missing there.
    void MakeManual();
    /// Where the documents come from; tests put their own sources here.
    std::function<QByteArray()> ManualSource;
    std::function<QByteArray()> LexivaraSource;

    MainMenuBar& MenuBar() const { return MainMenuBar::Instance(); }

    // The items the application's own code touches; a missing item is a NilObjectException.
    MenuItem& FileNewmainwindow() const;
    MenuItem& SpecialOpenpreferencesfolder() const;
    MenuItem& WindowDicGroupWindow(int index) const;
    MenuItem& SpecialDictionaryAppWindow() const;
    MenuItem& DicAppWinMinimize() const;
    MenuItem& DicAppWinfromTF() const;
    MenuItem& DicAppWinLatin() const;
    MenuItem& SpecialSearchonDicAppWin() const;
    MenuItem& SpecialAdvanced() const;
    MenuItem& DictionaryOpenDictionaryGroupFolder() const;
    MenuItem& SpecialBurstapdffile() const;

  private:
    MenuItem& Item(const QString& name) const;
    MenuHandlerTable handlers_;
};

/// The folder that holds the program when it may be written, else the program's own data folder
/// (made when missing); the null item when neither can be had. "DictionaryGroupFolder" and the
/// documents live there.
FolderItem ApplicationHomeFolder();

/// The name of the error report on the Desktop.
inline constexpr char kErrorReportName[] = "Folivant2-Error.txt";
