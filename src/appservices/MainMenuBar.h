#pragma once

#include "appservices/MenuHandlers.h"
#include "appservices/MenuItem.h"

#include <QList>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;

/// The one menu bar of the program: six menus whose items are fixed when it is built, plus the
/// Window-menu entries that come and go with the main windows. The application and every window show
/// the very same items, so a change to an item shows in every window's bar.
///
/// Commands are bound by item name elsewhere (MenuHandlerHost); choosing an item asks the active
/// window's commands first, then the application's, then does what the platform does for its own items
/// (quit, and the text-editing items on the focused field).
class MainMenuBar : public QObject {
    Q_OBJECT
  public:
    /// The single instance, built on the first call.
    static MainMenuBar& Instance();

    /// The menus in bar order.
    const QList<MenuItem*>& Menus() const { return menus_; }
    /// The menu of that name on the bar; nullptr when none.
    MenuItem* Child(const QString& name) const;
    /// The item of that name anywhere under the bar, sub-menus included; nullptr when none.
    MenuItem* Lookup(const QString& name) const;
    /// The member of an item set with that name and index; nullptr when none.
    MenuItem* Lookup(const QString& name, int index) const;
    /// Places a new member of an item set beside the set's existing members.
    void InstallClone(MenuItem* item);

    /// Every window of the program runs the bar's commands: a window with a bar row of its own (the
    /// main windows, the lookup window) shows the bar's menus there, with InstallInto(menuBar()); any
    /// other window (the tool and reference windows, the headword strip) calls ShareWith(this) once
    /// while it is built, so the bar's shortcuts work while it is in front. In both, menu keys win over
    /// the text fields, and an item's enabled state is brought up to date before its key is taken.

    /// Shows the bar's menus in a window's own QMenuBar and lets the window's shortcuts reach them.
    void InstallInto(QMenuBar* bar);
    /// Lets the bar's shortcuts reach a window that shows no bar row.
    void ShareWith(QWidget* window);

    /// What the platform's Quit item does (the program's ending, which stands above the windows); nothing
    /// before one is set.
    void SetQuitCommand(std::function<void()> quit) { quit_ = std::move(quit); }

    /// The application's commands; asked after the active window's.
    void SetApplicationHost(MenuHandlerHost* host) { applicationHost_ = host; }
    MenuHandlerHost* ApplicationHost() const { return applicationHost_; }

    /// Runs the command of a chosen item (what the menu and the shortcut do).
    void Dispatch(MenuItem* item);
    /// Brings the enabled state of every item up to date: automatic enabling first (an item with a
    /// bound command or a platform action is enabled), then the application's and the active window's
    /// own rules.
    void RefreshEnabledState();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MainMenuBar();
    void Constructor();
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    void Untitled5();

    struct ItemDesign {
        const char* name;
        int index;
        QString text;
        QString shortcut;
    };
    void AddMenuToBar(const QString& name, const QString& text, int index = MenuItem::kNoIndex);
    MenuItem* AddItem(const QString& menuName, const ItemDesign& design);
    void Adopt(MenuItem* item);
    MenuHandlerHost* ActiveHost() const;
    bool HasBoundCommand(const MenuItem* item, MenuHandlerHost* activeHost) const;
    /// The visible item whose shortcut the keys are; nullptr when none.
    MenuItem* ItemForKeys(const QKeySequence& keys) const;
    /// Whether the keys are an item's that wins over a text field (the text-editing keys stay with it).
    bool IsMenuShortcut(const QKeySequence& keys) const;
    /// Whether the object is the pop-up of one of the bar's menus or sub-menus.
    bool IsBarMenu(const QObject* object) const;
    /// A key pressed while a menu of the bar is open: when it is an enabled item's, the menus close and the
    /// item runs; false when the key is left to the menu.
    bool RunKeysFromOpenMenu(QKeyEvent* key);
    bool ServesWindow(const QWidget* window) const;
    void GiveShortcutsTo(QWidget* window, MenuItem* item) const;
    void RunPlatformAction(MenuItem* item);

    QList<MenuItem*> menus_;
    MenuHandlerHost* applicationHost_ = nullptr;
    std::function<void()> quit_;
    QList<QPointer<QMenuBar>> bars_;
    QList<QPointer<QWidget>> sharedWindows_;
};
