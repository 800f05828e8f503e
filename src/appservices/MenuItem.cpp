#include "appservices/MenuItem.h"

#include <QHash>

MenuItem::MenuItem(const QString& name, QObject* parent) : QObject(parent), name_(name), action_(new QAction(this)) {
    action_->setObjectName(name);
    // The same action sits in several windows' bars: its shortcut works in whichever of them is active.
    action_->setShortcutContext(Qt::WindowShortcut);
    connect(action_, &QAction::triggered, this, [this] { emit Chosen(this); });
}

MenuItem::~MenuItem() {
    // Children are QObject children and go with this item; the pop-up is ours and has no parent.
    if (menu_) {
        action_->setMenu(static_cast<QMenu*>(nullptr));
        menu_->clear();
        menu_.reset();
    }
}

void MenuItem::SetValue(const QString& value) {
    value_ = value;
    action_->setSeparator(IsSeparator());
    // A separator with a text draws that text beside its line (a section heading); "-" only says that
    // the item is a plain line. A literal "&" in a text is shown, not taken as a mnemonic.
    QString shown = IsSeparator() ? QString() : value;
    action_->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    if (menu_) {
        menu_->setTitle(action_->text());
    }
}

QKeySequence MenuItem::KeySequenceFor(const QString& shortcut) {
    if (shortcut.isEmpty()) {
        return {};
    }
    static const QHash<QString, int> namedKeys = {
        {QStringLiteral("LEFTARROW"), Qt::Key_Left},
        {QStringLiteral("RIGHTARROW"), Qt::Key_Right},
        {QStringLiteral("UPARROW"), Qt::Key_Up},
        {QStringLiteral("DOWNARROW"), Qt::Key_Down},
    };
    int modifiers = Qt::CTRL;
    int key = 0;
    const QStringList parts = shortcut.split(QLatin1Char('+'));
    for (const QString& part : parts) {
        const QString word = part.trimmed();
        if (word.compare(QStringLiteral("Cmd"), Qt::CaseInsensitive) == 0) {
            modifiers |= Qt::CTRL;
        } else if (word.compare(QStringLiteral("Shift"), Qt::CaseInsensitive) == 0) {
            modifiers |= Qt::SHIFT;
        } else if (word.compare(QStringLiteral("Option"), Qt::CaseInsensitive) == 0) {
            modifiers |= Qt::ALT;
        } else if (namedKeys.contains(word.toUpper())) {
            key = namedKeys.value(word.toUpper());
        } else if (word.size() == 1) {
            key = QKeySequence(word.toUpper())[0].key();
        }
    }
    if (key == 0) {
        return {};
    }
    return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key)));
}

void MenuItem::SetShortcut(const QString& shortcut) {
    shortcut_ = shortcut;
    action_->setShortcut(KeySequenceFor(shortcut));
}

bool MenuItem::Enabled() const {
    return action_->isEnabled();
}

void MenuItem::SetEnabled(bool enabled) {
    action_->setEnabled(enabled);
}

bool MenuItem::Visible() const {
    return action_->isVisible();
}

void MenuItem::SetVisible(bool visible) {
    action_->setVisible(visible);
}

void MenuItem::SetIcon(const QPixmap& icon) {
    icon_ = icon;
    action_->setIcon(icon.isNull() ? QIcon() : QIcon(icon));
}

void MenuItem::MakeMenu() {
    if (menu_) {
        return;
    }
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(name_);
    menu_->setTitle(action_->text());
    // Our own action carries the pop-up, so the item keeps one action wherever it was placed already.
    action_->setMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { emit AboutToShow(this); });
}

void MenuItem::AddMenu(MenuItem* item) {
    MakeMenu();
    item->setParent(this);
    item->parentMenu_ = this;
    children_.append(item);
    menu_->addAction(item->Action());
}

void MenuItem::InsertAfterSet(MenuItem* item) {
    MakeMenu();
    int last = -1;
    for (int i = 0; i < children_.size(); ++i) {
        if (children_[i]->Name() == item->Name()) {
            last = i;
        }
    }
    if (last < 0 || last + 1 >= children_.size()) {
        AddMenu(item);
        return;
    }
    MenuItem* before = children_[last + 1];
    item->setParent(this);
    item->parentMenu_ = this;
    children_.insert(last + 1, item);
    menu_->insertAction(before->Action(), item->Action());
}

MenuItem* MenuItem::Child(const QString& name) const {
    for (MenuItem* child : children_) {
        if (child->Name() == name) {
            return child;
        }
    }
    return nullptr;
}

void MenuItem::Detach(MenuItem* child) {
    children_.removeOne(child);
    if (menu_) {
        menu_->removeAction(child->Action());
    }
}

void MenuItem::Close() {
    if (parentMenu_) {
        parentMenu_->Detach(this);
        parentMenu_ = nullptr;
    }
    setParent(nullptr);
    deleteLater();
}
