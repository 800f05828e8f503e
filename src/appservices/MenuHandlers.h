#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

/// A command bound to a menu item; it gets the chosen item's index within its item set (-1 for an item
/// of no set) and answers whether it handled the command.
using MenuHandler = std::function<bool(int index)>;

/// Commands bound by item name; names match without regard to letter case.
class MenuHandlerTable {
  public:
    /// Binds a handler to the name; a later binding of the same name takes its place.
    void Bind(const QString& itemName, MenuHandler handler) {
        handlers_.insert(itemName.toCaseFolded(), std::move(handler));
    }
    bool Has(const QString& itemName) const { return handlers_.contains(itemName.toCaseFolded()); }
    /// The handler bound to the name; nullptr when none.
    const MenuHandler* Find(const QString& itemName) const {
        auto found = handlers_.constFind(itemName.toCaseFolded());
        return found == handlers_.constEnd() ? nullptr : &found.value();
    }

  private:
    QHash<QString, MenuHandler> handlers_;
};

/// The application object or a window that binds menu commands. The active window's commands are
/// asked first, then the application's.
class MenuHandlerHost {
  public:
    virtual ~MenuHandlerHost() = default;
    virtual MenuHandlerTable& MenuHandlers() = 0;
    /// Brings the enabled state of the items this host cares for up to date.
    virtual void Event_EnableMenuItems() {}
};
