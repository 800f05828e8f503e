#pragma once

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <memory>

/// One item of the menu model: a command, a separator ("-") or a menu holding further items. Each item
/// owns the one QAction that every window's menu bar shows, so a change to the item shows everywhere.
class MenuItem : public QObject {
    Q_OBJECT
  public:
    /// Index of an item that belongs to no item set.
    static constexpr int kNoIndex = -1;

    explicit MenuItem(const QString& name, QObject* parent = nullptr);
    ~MenuItem() override;

    QString Name() const { return name_; }

    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }

    /// The text shown; "-" makes the item a separator line.
    QString Value() const { return value_; }
    void SetValue(const QString& value);
    QString Text() const { return Value(); }
    void SetText(const QString& text) { SetValue(text); }

    /// Modifier words and the key joined by "+": "Cmd+Shift+M", "Cmd+Option+LEFTARROW", "1". Command
    /// becomes Ctrl and Option becomes Alt; a menu shortcut always carries Ctrl, named or not.
    QString Shortcut() const { return shortcut_; }
    void SetShortcut(const QString& shortcut);
    QString KeyboardShortcut() const { return Shortcut(); }
    void SetKeyboardShortcut(const QString& shortcut) { SetShortcut(shortcut); }
    /// The key sequence a shortcut text stands for; empty for an empty text.
    static QKeySequence KeySequenceFor(const QString& shortcut);

    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    bool AutoEnabled() const { return autoEnabled_; }
    void SetAutoEnabled(bool autoEnabled) { autoEnabled_ = autoEnabled; }
    QPixmap Icon() const { return icon_; }
    void SetIcon(const QPixmap& icon);

    bool IsSeparator() const { return value_ == QStringLiteral("-"); }
    bool IsMenu() const { return menu_ != nullptr; }

    /// Appends an item at the end of this menu (the item becomes a menu on its first child). The item
    /// is owned by this one from then on.
    void AddMenu(MenuItem* item);
    /// Places an item right after the last member of its item set in this menu.
    void InsertAfterSet(MenuItem* item);
    /// The direct child of that name; nullptr when none.
    MenuItem* Child(const QString& name) const;
    const QList<MenuItem*>& Children() const { return children_; }
    MenuItem* ParentMenu() const { return parentMenu_; }

    /// Removes the item from its menu and deletes it.
    void Close();

    /// Makes the item a menu (a pop-up) even before its first child.
    void MakeMenu();

    QAction* Action() const { return action_; }
    /// The pop-up of a menu; nullptr for a plain item.
    QMenu* Menu() const { return menu_.get(); }

  signals:
    /// The user chose the item (by the menu or by its shortcut).
    void Chosen(MenuItem* item);
    /// The pop-up of this menu is about to open.
    void AboutToShow(MenuItem* menu);

  private:
    void Detach(MenuItem* child);

    QString name_;
    int index_ = kNoIndex;
    QString value_;
    QString shortcut_;
    bool autoEnabled_ = false;
    QPixmap icon_;
    QAction* action_;
    std::unique_ptr<QMenu> menu_;
    QList<MenuItem*> children_;
    MenuItem* parentMenu_ = nullptr;
};
