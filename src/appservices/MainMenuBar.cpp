/*
 * Builds the program's menus once, as a process-wide object made on first use, and mirrors them
 * into every installed menu bar and every window it is shared with, so their shortcuts work there.
 * Before a menu opens, when the focus window changes, and before any command runs,
 * RefreshEnabledState recomputes each item's state from the handlers the active window and the
 * application host bind, then lets both hosts adjust it. A chosen item goes first to the active
 * window's handler, then to the application host's, and last to a built-in platform action. An
 * application-wide event filter makes menu shortcuts beat text fields and lets keys pressed in an
 * open menu run their item.
 */
#include "appservices/MainMenuBar.h"

#include "appservices/ErrorReport.h"
#include "appservices/Resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The single instance: null until the first Instance call, and reset to null by DestroyInstance.
MainMenuBar* instance = nullptr;

// The pop-ups are top-level widgets: they must go before the application object does.
void DestroyInstance() {
    // Registered with qAddPostRoutine, so this runs while the application object is being
    // destroyed; the pointer is cleared so that a later Instance call would build afresh rather
    // than reach a deleted object.
    delete instance;
    instance = nullptr;
}

// Items the platform acts on by itself when no command of ours takes them.
bool IsPlatformItem(const QString& name) {
    // These stay enabled even with no bound command, because RunPlatformAction has something to do
    // for each: FileQuit posts quit_, EditClear sends Delete, and the rest call the focused
    // widget's slot.
    static const QStringList names = {
        QStringLiteral("FileQuit"),      QStringLiteral("EditUndo"),  QStringLiteral("EditCut"),
        QStringLiteral("EditCopy"),      QStringLiteral("EditPaste"), QStringLiteral("EditClear"),
        QStringLiteral("EditSelectAll"),
    };
    return names.contains(name);
}

// Keys a text field keeps for itself, as the platform's text editing does.
bool IsTextEditingItem(const QString& name) {
    // IsMenuShortcut excludes these four, so their keys are left to a focused field's own editing.
    // EditSelectAll is not listed, so the menu takes its key and reaches the field through
    // RunPlatformAction instead.
    return name == QLatin1String("EditUndo") || name == QLatin1String("EditCut") || name == QLatin1String("EditCopy") ||
           name == QLatin1String("EditPaste");
}

// Visits depth first, each item before its children, in the order they were added; Lookup and
// ItemForKeys therefore return the earliest item in this order.
template <class Visit>
void ForEachItem(const QList<MenuItem*>& items, Visit visit) {
    for (MenuItem* item : items) {
        visit(item);
        ForEachItem(item->Children(), visit);
    }
}

}  // namespace

// The instance pointer is set before Constructor builds the menus, so any code reached while
// building that calls Instance gets this same object and does not make a second one.
MainMenuBar& MainMenuBar::Instance() {
    if (!instance) {
        instance = new MainMenuBar();
        qAddPostRoutine(DestroyInstance);
        instance->Constructor();
    }
    return *instance;
}

// Installing the filter on qApp sends every object's events through eventFilter, so the
// application object must exist before the first Instance call.
MainMenuBar::MainMenuBar() {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this] { ErrorReport::Guard([this] { RefreshEnabledState(); }); });
}

void MainMenuBar::Constructor() {
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
}

// Every new item, whether a top-level menu, an item, a sub-item or a clone, goes through here:
// windows already shared receive its action at once, a choice goes to Dispatch, and opening it
// refreshes every item's state first.
void MainMenuBar::Adopt(MenuItem* item) {
    for (const QPointer<QWidget>& window : sharedWindows_) {
        if (window) {
            GiveShortcutsTo(window, item);
        }
    }
    connect(item, &MenuItem::Chosen, this, [this](MenuItem* chosen) { Dispatch(chosen); });
    connect(item, &MenuItem::AboutToShow, this, [this] { ErrorReport::Guard([this] { RefreshEnabledState(); }); });
}

// The new menu is also appended to each bar already installed, so bars installed earlier still
// show menus added after them; bars destroyed since are skipped through their QPointer.
void MainMenuBar::AddMenuToBar(const QString& name, const QString& text, int index) {
    auto* menu = new MenuItem(name, this);
    menu->SetAutoEnabled(true);
    if (index != MenuItem::kNoIndex) {
        menu->SetIndex(index);
    }
    menu->SetValue(text);
    menu->SetVisible(true);
    menu->SetShortcut(QString());
    menu->MakeMenu();
    Adopt(menu);
    menus_.append(menu);
    for (const QPointer<QMenuBar>& bar : bars_) {
        if (bar) {
            bar->addAction(menu->Action());
        }
    }
}

// menuName must name a top-level menu already added by AddMenuToBar, because Child looks only at
// those and returns null for anything else.
MenuItem* MainMenuBar::AddItem(const QString& menuName, const ItemDesign& design) {
    auto* item = new MenuItem(QString::fromLatin1(design.name));
    item->SetAutoEnabled(true);
    if (design.index != MenuItem::kNoIndex) {
        item->SetIndex(design.index);
    }
    item->SetValue(design.text);
    item->SetVisible(true);
    item->SetShortcut(design.shortcut);
    MenuItem* menu = Child(menuName);
    menu->AddMenu(item);
    Adopt(item);
    return item;
}

namespace {
constexpr int kNone = MenuItem::kNoIndex;
const QString kSeparator = QStringLiteral("-");
}  // namespace

void MainMenuBar::Untitled0() {
    const QString menu = QStringLiteral("FileMenu");
    AddMenuToBar(menu, QStringLiteral("ファイル"));
    AddItem(menu, {"FileNewmainwindow", kNone, QStringLiteral("New main window"), QStringLiteral("Cmd+N")});
    AddItem(menu, {"UntitledSeparator1", kNone, kSeparator, {}});
    AddItem(menu, {"FileEditDictionaryMode", kNone, QStringLiteral("Dictionary edition mode"), {}});
    AddItem(menu, {"FileBrowsemode", kNone, QStringLiteral("Browse mode"), {}});
    AddItem(menu, {"UntitledSeparator2", kNone, kSeparator, {}});
    MenuItem* quit = AddItem(menu, {"FileQuit", kNone, QStringLiteral("終了"), QStringLiteral("Cmd+Q")});
    quit->Action()->setMenuRole(QAction::QuitRole);
}

void MainMenuBar::Untitled1() {
    const QString menu = QStringLiteral("EditMenu");
    AddMenuToBar(menu, QStringLiteral("編集"));
    AddItem(menu, {"EditUndo", kNone, QStringLiteral("取り消す"), QStringLiteral("Cmd+Z")});
    AddItem(menu, {"EditSeparator1", kNone, kSeparator, {}});
    AddItem(menu, {"EditCut", kNone, QStringLiteral("カット"), QStringLiteral("Cmd+X")});
    AddItem(menu, {"EditCopy", kNone, QStringLiteral("コピー"), QStringLiteral("Cmd+C")});
    AddItem(menu, {"EditPaste", kNone, QStringLiteral("貼り付け"), QStringLiteral("Cmd+V")});
    AddItem(menu, {"EditClear", kNone, QStringLiteral("削除"), {}});
    AddItem(menu, {"EditSeparator2", kNone, kSeparator, {}});
    AddItem(menu, {"EditSelectAll", kNone, QStringLiteral("すべてを選択"), QStringLiteral("Cmd+A")});
    AddItem(menu, {"EditStartSearch", kNone, QStringLiteral("Start Search"), QStringLiteral("Cmd+S")});
    AddItem(menu, {"EditSearchPDF", kNone, QStringLiteral("Find in PDF"), QStringLiteral("Cmd+F")});
}

void MainMenuBar::Untitled2() {
    const QString menu = QStringLiteral("PDFMenu");
    AddMenuToBar(menu, QStringLiteral("PDF"), 1);
    // The eight page commands share one name and differ only by index; Dispatch passes the chosen
    // item's index, so a single bound handler serves all of them and tells them apart by that
    // number.
    AddItem(menu, {"PageManipulation", 0, QStringLiteral("Previous page"), QStringLiteral("Cmd+LEFTARROW")})
        ->SetIcon(GoBacksmall());
    AddItem(menu, {"PageManipulation", 1, QStringLiteral("Next page"), QStringLiteral("Cmd+RIGHTARROW")})
        ->SetIcon(GoForwardsmall());
    AddItem(menu, {"PageManipulation", 2, QStringLiteral("Page top"), QStringLiteral("Cmd+UPARROW")})
        ->SetIcon(GoTopsmall());
    AddItem(menu, {"PageManipulation", 3, QStringLiteral("Page bottom"), QStringLiteral("Cmd+DOWNARROW")})
        ->SetIcon(GoBottomsmall());
    AddItem(menu, {"PageManipulation", 4, QStringLiteral("Forward"), QStringLiteral("Cmd+Option+LEFTARROW")});
    AddItem(menu, {"PageManipulation", 5, QStringLiteral("Backward"), QStringLiteral("Cmd+Option+RIGHTARROW")});
    AddItem(menu, {"PageManipulation", 6, QStringLiteral("First page"), {}});
    AddItem(menu, {"PageManipulation", 7, QStringLiteral("Last page"), {}});
    AddItem(menu, {"UntitledSeparator3", kNone, kSeparator, {}});
    AddItem(menu, {"PDFOpenwithSkim", kNone, QStringLiteral("Open with Skim"), {}});
}

void MainMenuBar::Untitled3() {
    const QString menu = QStringLiteral("DictionaryManipulation");
    AddMenuToBar(menu, QStringLiteral("Dictionary"));
    // The indices do not follow the order on screen: Previous is 1 and Next is 0, and the handler
    // sees only the index.
    AddItem(menu, {"ChangeDic", 1, QStringLiteral("Previous Dictionary"), QStringLiteral("Cmd+Shift+UPARROW")});
    AddItem(menu, {"ChangeDic", 0, QStringLiteral("Next Dictionary"), QStringLiteral("Cmd+Shift+DOWNARROW")});
    AddItem(menu,
            {"ChangeDic", 3, QStringLiteral("Prev. Dic. + delete search word"), QStringLiteral("Cmd+Option+UPARROW")});
    AddItem(menu, {"ChangeDic", 2, QStringLiteral("Next. Dic. + delete search word"),
                   QStringLiteral("Cmd+Option+DOWNARROW")});
    AddItem(menu, {"UntitledSeparator", kNone, kSeparator, {}});
    AddItem(menu, {"DictionarySetdictionarygroup", kNone, QStringLiteral("Set dictionary group ..."), {}});
    AddItem(menu, {"DictionaryOpenDictionaryGroupFolder", kNone, QStringLiteral("Open 'DictionaryGroupFolder'"), {}});
    AddItem(menu, {"DictionaryExportdictionaries", kNone, QStringLiteral("Export dictionaries ..."), {}});
}

void MainMenuBar::Untitled4() {
    const QString menu = QStringLiteral("WindosManipulation");
    AddMenuToBar(menu, QStringLiteral("Window"));
    // A hidden item that holds the name WindowDicGroupWindow: InstallClone finds its parent menu
    // through Lookup by name, so clones with that name land in this menu.
    MenuItem* templateItem = AddItem(menu, {"WindowDicGroupWindow", 0, QStringLiteral("MainWindow"), {}});
    templateItem->SetVisible(false);
}

void MainMenuBar::Untitled5() {
    const QString menu = QStringLiteral("SpecialMenu");
    AddMenuToBar(menu, QStringLiteral("Special"), 4);
    AddItem(menu, {"SpecialOpenpreferencesfolder", kNone, QStringLiteral("Open preferences folder"), {}});
    AddItem(menu, {"UntitledSeparator4", kNone, kSeparator, {}});
    AddItem(menu, {"SpecialAdvanced", kNone, QStringLiteral("Advanced ..."), {}});
    AddItem(menu, {"UntitledSeparator0", kNone, kSeparator, {}});
    AddItem(menu, {"SpecialDictionaryAppWindow", kNone, QStringLiteral("Show DicAppWin ..."), QStringLiteral("Cmd+d")});
    AddItem(menu, {"DicAppWinMinimize", kNone, QStringLiteral("Minimize DicAppWin"), QStringLiteral("Cmd+Shift+M")});
    AddItem(menu, {"DicAppWinLatin", kNone, QStringLiteral("switch LatinWord"), QStringLiteral("Cmd+L")});
    AddItem(menu, {"SpecialSearchonDicAppWin", kNone, QStringLiteral("DicAppWin search the word"), {}});
    // The sub-items are built here rather than through AddItem, because AddItem places items only
    // into a top-level menu found by name. They get no index of their own.
    MenuItem* holder = Child(menu)->Child(QStringLiteral("SpecialSearchonDicAppWin"));
    const ItemDesign subItems[] = {
        {"DicAppWinfromPDF", kNone, QStringLiteral("of the PDF"), QStringLiteral("Cmd+Shift+D")},
        {"DicAppWinfromTF", kNone, QStringLiteral("of the TextField "), QStringLiteral("Cmd+Shift+Option+D")},
    };
    for (const ItemDesign& design : subItems) {
        auto* item = new MenuItem(QString::fromLatin1(design.name));
        item->SetAutoEnabled(true);
        item->SetValue(design.text);
        item->SetVisible(true);
        item->SetShortcut(design.shortcut);
        holder->AddMenu(item);
        Adopt(item);
    }
    AddItem(menu, {"SpecialMinimizeMainWindow", kNone, QStringLiteral("MinimizeMainWindow"), {}});
    AddItem(menu, {"FitToScreen", kNone, QStringLiteral("Fit the windwo to the screen"), {}});
    AddItem(menu, {"MoveTo2dWin", kNone, QStringLiteral("Move to the 2d window"), {}});
    AddItem(menu, {"UntitledSeparator5", kNone, kSeparator, {}});
    AddItem(menu, {"SpecialBurstapdffile", kNone, QStringLiteral("Split a pdf file"), {}});
}

// Searches only the top-level menus, not the items inside them.
MenuItem* MainMenuBar::Child(const QString& name) const {
    for (MenuItem* menu : menus_) {
        if (menu->Name() == name) {
            return menu;
        }
    }
    return nullptr;
}

// With shared names the first match in visiting order wins: for "PageManipulation" that is
// "Previous page", index 0, since it was added first.
MenuItem* MainMenuBar::Lookup(const QString& name) const {
    MenuItem* found = nullptr;
    ForEachItem(menus_, [&](MenuItem* item) {
        if (!found && item->Name() == name) {
            found = item;
        }
    });
    return found;
}

MenuItem* MainMenuBar::Lookup(const QString& name, int index) const {
    MenuItem* found = nullptr;
    ForEachItem(menus_, [&](MenuItem* item) {
        if (!found && item->Name() == name && item->Index() == index) {
            found = item;
        }
    });
    return found;
}

// A clone joins the menu of the first item with its name; when no such item exists, it goes to the
// Window menu. Adopting it afterwards gives the shared windows its shortcut too.
void MainMenuBar::InstallClone(MenuItem* item) {
    MenuItem* member = Lookup(item->Name());
    MenuItem* menu = member ? member->ParentMenu() : nullptr;
    if (!menu) {
        menu = Child(QStringLiteral("WindosManipulation"));
    }
    menu->InsertAfterSet(item);
    Adopt(item);
}

// setNativeMenuBar(false) keeps the bar inside the window instead of a platform-wide menu bar.
// Remembering the bar lets later menus be added to it and lets ServesWindow recognise its window.
void MainMenuBar::InstallInto(QMenuBar* bar) {
    bar->setNativeMenuBar(false);
    for (MenuItem* menu : menus_) {
        bar->addAction(menu->Action());
    }
    bars_.append(QPointer<QMenuBar>(bar));
}

// Only commands get this: menus and separators have no shortcut to answer.
void MainMenuBar::GiveShortcutsTo(QWidget* window, MenuItem* item) const {
    // The action placed on the window itself: its window shortcut then answers there too. Items added
    // later (the Window-menu entries) are given to the window as they come.
    if (!item->IsMenu() && !item->IsSeparator()) {
        window->addAction(item->Action());
    }
}

// For windows without a bar of their own, so that menu shortcuts still work there. The widget is
// first replaced by its top-level window, a window already served is left alone, and destroyed
// entries are pruned before the new one is appended.
void MainMenuBar::ShareWith(QWidget* window) {
    window = window->window();
    if (ServesWindow(window)) {
        return;
    }
    sharedWindows_.removeAll(QPointer<QWidget>());
    sharedWindows_.append(QPointer<QWidget>(window));
    ForEachItem(menus_, [&](MenuItem* item) { GiveShortcutsTo(window, item); });
}

bool MainMenuBar::ServesWindow(const QWidget* window) const {
    for (const QPointer<QMenuBar>& bar : bars_) {
        if (bar && bar->window() == window) {
            return true;
        }
    }
    for (const QPointer<QWidget>& shared : sharedWindows_) {
        if (shared == window) {
            return true;
        }
    }
    return false;
}

// A front window that is not a handler host counts as none, so only the application host's
// handlers apply.
MenuHandlerHost* MainMenuBar::ActiveHost() const {
    QWidget* window = QApplication::activeWindow();
    return window ? dynamic_cast<MenuHandlerHost*>(window) : nullptr;
}

bool MainMenuBar::HasBoundCommand(const MenuItem* item, MenuHandlerHost* activeHost) const {
    return (activeHost && activeHost->MenuHandlers().Has(item->Name())) ||
           (applicationHost_ && applicationHost_->MenuHandlers().Has(item->Name()));
}

// Three passes in order, each able to override the one before: the generic rule for auto-enabled
// items, then the application host's Event_EnableMenuItems, then the active window's. The active
// host is skipped when it is the application host, so that host does not run twice.
void MainMenuBar::RefreshEnabledState() {
    MenuHandlerHost* active = ActiveHost();
    ForEachItem(menus_, [&](MenuItem* item) {
        if (item->AutoEnabled()) {
            item->SetEnabled(item->IsMenu() || IsPlatformItem(item->Name()) || HasBoundCommand(item, active));
        }
    });
    if (applicationHost_) {
        applicationHost_->Event_EnableMenuItems();
    }
    if (active && active != applicationHost_) {
        active->Event_EnableMenuItems();
    }
}

// The item is held by a QPointer because the refresh or a handler may destroy it; a destroyed or
// disabled item runs nothing. For example, a FileQuit with no handler bound on either host falls
// through to RunPlatformAction, which posts quit_.
void MainMenuBar::Dispatch(MenuItem* item) {
    QPointer<MenuItem> chosen(item);
    ErrorReport::Guard([&] {
        // A shortcut fires without the menu being shown: the state is checked again first.
        RefreshEnabledState();
        if (!chosen || !chosen->Enabled()) {
            return;
        }
        const QString name = chosen->Name();
        const int index = chosen->Index();
        if (MenuHandlerHost* active = ActiveHost()) {
            if (const MenuHandler* handler = active->MenuHandlers().Find(name)) {
                // A handler answering true ends the dispatch; false lets the application host, and
                // then the platform action, have a turn.
                if ((*handler)(index)) {
                    return;
                }
            }
        }
        if (applicationHost_) {
            if (const MenuHandler* handler = applicationHost_->MenuHandlers().Find(name)) {
                if ((*handler)(index)) {
                    return;
                }
            }
        }
        // Checked again because a handler that answered false may have destroyed the item.
        if (chosen) {
            RunPlatformAction(chosen);
        }
    });
}

// FileQuit needs no focus: it posts quit_ to run once the menu has closed, and does nothing when
// quit_ is unset. The other actions work only on a focused widget and are dropped without one.
void MainMenuBar::RunPlatformAction(MenuItem* item) {
    const QString name = item->Name();
    if (name == QLatin1String("FileQuit")) {
        // After the menu has closed.
        if (quit_) {
            QTimer::singleShot(0, qApp, quit_);
        }
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        return;
    }
    if (name == QLatin1String("EditClear")) {
        // Only a press is sent, with no release, so the focused widget treats it as an ordinary
        // Delete key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(focus, &press);
        return;
    }
    static const QList<QPair<QString, const char*>> editSlots = {
        {QStringLiteral("EditUndo"), "undo"},           {QStringLiteral("EditCut"), "cut"},
        {QStringLiteral("EditCopy"), "copy"},           {QStringLiteral("EditPaste"), "paste"},
        {QStringLiteral("EditSelectAll"), "selectAll"},
    };
    for (const auto& [itemName, slot] : editSlots) {
        // indexOfMethod wants the full signature ("undo()"). A widget without the slot, for
        // example one that is not a text field, is left alone.
        if (itemName == name && focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0) {
            QMetaObject::invokeMethod(focus, slot);
            return;
        }
    }
}

// Hidden items, such as the Window-menu template, and items without a shortcut never match, and
// only an exact match counts. A disabled item can still match; callers check Enabled afterwards.
MenuItem* MainMenuBar::ItemForKeys(const QKeySequence& keys) const {
    MenuItem* found = nullptr;
    ForEachItem(menus_, [&](MenuItem* item) {
        if (!found && item->Visible() && !item->Action()->shortcut().isEmpty() &&
            item->Action()->shortcut().matches(keys) == QKeySequence::ExactMatch) {
            found = item;
        }
    });
    return found;
}

bool MainMenuBar::IsMenuShortcut(const QKeySequence& keys) const {
    const MenuItem* item = ItemForKeys(keys);
    return item && !IsTextEditingItem(item->Name());
}

// Only pop-ups belonging to these items count; any other QMenu, such as a field's context menu,
// keeps its keys.
bool MainMenuBar::IsBarMenu(const QObject* object) const {
    if (!qobject_cast<const QMenu*>(object)) {
        return false;
    }
    bool found = false;
    ForEachItem(menus_, [&](const MenuItem* item) { found = found || (item->Menu() && item->Menu() == object); });
    return found;
}

// Answers true when the key was taken, so the filter keeps the open menu from seeing it; an
// unknown or disabled key is left to the menu.
bool MainMenuBar::RunKeysFromOpenMenu(QKeyEvent* key) {
    MenuItem* item = ItemForKeys(QKeySequence(key->keyCombination()));
    if (!item) {
        return false;
    }
    ErrorReport::Guard([this] { RefreshEnabledState(); });
    if (!item->Enabled()) {
        return false;
    }
    // Each menu closed hands the keyboard to the one it opened from, down to the window, whose state then
    // decides the command as it does for a key pressed with no menu open.
    QPointer<MenuItem> chosen(item);
    // Closing a pop-up makes the one below it active. The loop stops when closing leaves the same
    // pop-up active, so that one refusing to close cannot make it spin.
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        popup = next == popup ? nullptr : next;
    }
    if (chosen) {
        Dispatch(chosen);
    }
    return true;
}

// Qt sends ShortcutOverride before a key press, and a widget that accepts it keeps the key.
// Ignoring it and then filtering it out stops the field from accepting it, so Qt's shortcut
// matching goes on to the menu's action.
bool MainMenuBar::eventFilter(QObject* watched, QEvent* event) {
    // Menu key equivalents win over text fields: a field would otherwise keep Ctrl+arrows and the like
    // for itself and the menu command would never run.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (ServesWindow(static_cast<QWidget*>(watched)->window()) &&
            IsMenuShortcut(QKeySequence(key->keyCombination()))) {
            // A disabled action never sees its key: the state the window is in now decides, not the
            // state of the last refresh (a dictionary opened since then enables the page commands).
            ErrorReport::Guard([this] { RefreshEnabledState(); });
            event->ignore();
            return true;
        }
    }
    // An open menu of the bar holds the keyboard, and Qt matches a window's shortcuts only while that window
    // is the one in front, which a pop-up is not: the menu would take an item's key and drop it (Ctrl+Q did
    // nothing). The key closes the menus and runs its item, as it does with no menu open.
    if (event->type() == QEvent::KeyPress && IsBarMenu(watched)) {
        return RunKeysFromOpenMenu(static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}
