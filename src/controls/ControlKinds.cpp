/*
 * Builds the window's control kinds on Qt widgets, turning Qt signals and events into the few
 * signals and callbacks the handlers use. KeyText maps key presses to the characters handlers
 * test. PopupKeyboard serves both BevelButton's menu and PopupMenu's list: it notes the window's
 * focus widget when the pop-up shows and may restore it when the pop-up hides. WindowCanvas passes
 * events to std::function members and does nothing for one left unset.
 */
#include "controls/ControlKinds.h"

#include "platform/ControlLayout.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QTabBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

/// The character of the key itself, as typed without Ctrl: Ctrl+C gives "c", Ctrl+Shift+Z "Z"; empty for a
/// key that types no character.
QString OwnKey(const QKeyEvent* event) {
    const int key = event->key();
    // Qt's codes for A to Z equal the capital letters, so QChar(key) is the capital, lowered
    // without Shift: Ctrl+C gives "c".
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter(key);
        return QString(event->modifiers() & Qt::ShiftModifier ? letter : letter.toLower());
    }
    // Below Escape, Qt key codes equal Unicode code points, so the code converts directly; Space
    // itself is excluded and gives empty.
    if (key > Qt::Key_Space && key < Qt::Key_Escape) {
        const auto code = static_cast<char32_t>(key);
        return QString::fromUcs4(&code, 1);
    }
    return QString();
}

bool HasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

QString KeyText(const QKeyEvent* event) {
    // The named keys are tested first, so they give their control character whatever modifiers are
    // held.
    switch (event->key()) {
        case Qt::Key_Left:
            return QString(QChar(28));
        case Qt::Key_Right:
            return QString(QChar(29));
        case Qt::Key_Up:
            return QString(QChar(30));
        case Qt::Key_Down:
            return QString(QChar(31));
        case Qt::Key_Return:
            return QString(QChar(13));
        case Qt::Key_Enter:
            return QString(QChar(3));
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QString(QChar(9));
        case Qt::Key_Backspace:
            return QString(QChar(8));
        case Qt::Key_Delete:
            return QString(QChar(127));
        case Qt::Key_Escape:
            return QString(QChar(27));
        default:
            break;
    }
    // X11 gives a letter typed with Ctrl as a control character (Ctrl+C as 3, Ctrl+M as 13): read as such,
    // Ctrl+C would be taken for Enter and never copy. Only the keys above stand for those characters.
    const QString typed = event->text();
    // With Ctrl or Meta, or when the text is a control character, the key's own character is used:
    // Ctrl+M gives "m", not 13.
    if ((event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) || HasControlCharacter(typed)) {
        return OwnKey(event);
    }
    return typed;
}

// ---------------------------------------------------------------------------------------------------------

PopupKeyboard::PopupKeyboard(QWidget* control, QWidget* popup) : QObject(control), control_(control) {
    // A click that takes the keyboard would keep it once the list closes: what the user types next would
    // choose rows instead of reaching the field.
    control->setFocusPolicy(Qt::TabFocus);
    // The filter watches the pop-up's own window, whose Show and Hide bracket each opening of the
    // list.
    popup->installEventFilter(this);
}

bool PopupKeyboard::eventFilter(QObject* watched, QEvent* event) {
    // The control's window keeps its own focus widget while the pop-up, a window of its own, has the keys.
    QWidget* window = control_->window();
    if (event->type() == QEvent::Show) {
        // Kept in a guarded pointer, so a widget destroyed while the list is open reads back as
        // null and is skipped.
        before_ = window->focusWidget();
    } else if (event->type() == QEvent::Hide) {
        QWidget* now = window->focusWidget();
        QWidget* before = before_.data();
        before_.clear();
        // Focus goes back only when it now sits on the control or nowhere; if a handler moved it
        // elsewhere, say into an edit field, that move stands.
        if (before && before != now && (!now || now == control_) && before->isVisible() && before->isEnabled()) {
            before->setFocus(Qt::PopupFocusReason);
        }
    }
    // The event is never consumed, so the pop-up still handles its own Show and Hide.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------

BevelButton::BevelButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Reached by Tab, never taken by a click, as a pop-up: the keys typed after a click go on to the field.
    setFocusPolicy(Qt::TabFocus);
    // With a menu, InstantPopup opens it on the click, and Action comes only from a chosen row.
    connect(this, &QToolButton::clicked, this, [this] {
        if (!menu_) {
            emit Action();
        }
    });
}

void BevelButton::MakeMenuButton() {
    if (menu_) {
        return;
    }
    menu_ = new QMenu(this);
    new PopupKeyboard(this, menu_);
    setMenu(menu_);
    setPopupMode(QToolButton::InstantPopup);
    connect(menu_, &QMenu::triggered, this, [this](QAction* chosen) {
        // The row number is the action's position in the menu, which is the order AddRow added it
        // in.
        MenuValue = menu_->actions().indexOf(chosen);
        emit Action();
    });
}

void BevelButton::AddRow(const QString& text) {
    MakeMenuButton();
    // A row shows its text as it stands: an ampersand (as in a contents title) is no mnemonic.
    menu_->addAction(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void BevelButton::DeleteAllRows() {
    if (menu_) {
        menu_->clear();
    }
}

int BevelButton::MenuRowCount() const {
    return menu_ ? static_cast<int>(menu_->actions().size()) : 0;
}

QString BevelButton::MenuRowText(int row) const {
    if (!menu_ || row < 0 || row >= menu_->actions().size()) {
        return QString();
    }
    // This undoes AddRow's doubling: a row added as "A & B" is shown as "A && B" in the menu and
    // reads back as "A & B".
    return menu_->actions().at(row)->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// ---------------------------------------------------------------------------------------------------------

PopupMenu::PopupMenu(QWidget* parent) : QComboBox(parent) {
    // The list lives in a pop-up window of its own, made with the view.
    new PopupKeyboard(this, view()->window());
    // currentIndexChanged also fires for changes made from code, so Change does too; AddRow and
    // DeleteAllRows block it.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { emit Change(); });
}

void PopupMenu::AddRow(const QString& text, const FolderItem& tag) {
    // The box selects the first row added to it by itself; a pop-up's rows are added unselected.
    const int selected = currentIndex();
    // Signals stay blocked to the end of the method, so neither Qt's selecting of a first row nor
    // its undoing emits Change.
    QSignalBlocker quiet(this);
    addItem(text, tag.NativePath());
    setCurrentIndex(selected);
}

void PopupMenu::DeleteAllRows() {
    QSignalBlocker quiet(this);
    clear();
}

void PopupMenu::SetListIndex(int row) {
    // A row out of range selects none: SetListIndex(5) on three rows gives -1.
    setCurrentIndex(row >= 0 && row < count() ? row : -1);
}

FolderItem PopupMenu::RowTag(int row) const {
    const QString path = itemData(row).toString();
    // An index with no row gives invalid data, which converts to an empty string and so to the
    // null item.
    return path.isEmpty() ? FolderItem() : FolderItem(path);
}

void PopupMenu::SetRowTag(int row, const FolderItem& tag) {
    setItemData(row, tag.NativePath());
}

void PopupMenu::showPopup() {
    // No pointer position is passed, so the callback gets 0, 0; true keeps the list closed.
    if (MouseDown && MouseDown(0, 0)) {
        return;
    }
    QComboBox::showPopup();
}

void PopupMenu::wheelEvent(QWheelEvent* event) {
    // Qt's box steps its row under the wheel; a page scrolled while the pointer crosses the bar would
    // then switch the group or the dictionary.
    event->ignore();
}

// ---------------------------------------------------------------------------------------------------------

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {}

void SegmentedControl::AddSegment(const QString& title, const QPixmap& icon, bool selected, int width) {
    auto* button = new QToolButton(this);
    button->setCheckable(true);
    button->setChecked(selected);
    button->setText(title);
    if (!icon.isNull()) {
        button->setIcon(QIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // The index is the segment's position at insertion, captured by the click handler below.
    const int segment = static_cast<int>(buttons_.size());
    // Segments sit left to right, each starting at the sum of earlier widths: widths 40 and 40 put
    // the third at x 80.
    int left = 0;
    for (QToolButton* before : buttons_) {
        left += before->width();
    }
    // A control without a height yet gives the segment 24 pixels.
    button->setGeometry(left, 0, width, height() > 0 ? height() : 24);
    connect(button, &QToolButton::clicked, this, [this, segment] {
        // Single selection: the clicked segment is selected, every other one not.
        for (int i = 0; i < SegmentCount(); ++i) {
            buttons_[i]->setChecked(i == segment);
        }
        emit Action(segment);
    });
    buttons_.push_back(button);
}

void SegmentedControl::SizeToFit() {
    int width = 0;
    for (QToolButton* button : buttons_) {
        width += button->width();
    }
    resize(width, height());
}

bool SegmentedControl::SegmentSelected(int segment) const {
    return buttons_.at(segment)->isChecked();
}

void SegmentedControl::SetSegmentSelected(int segment, bool selected) {
    // Only this segment changes and no Action is emitted, so code can leave several or none
    // selected.
    buttons_.at(segment)->setChecked(selected);
}

int SegmentedControl::SelectedSegment() const {
    for (int i = 0; i < SegmentCount(); ++i) {
        if (buttons_[i]->isChecked()) {
            return i;
        }
    }
    return -1;
}

void SegmentedControl::Click(int segment) {
    // click() emits clicked, so this runs the same handler as a user's click, Action included.
    buttons_.at(segment)->click();
}

QString SegmentedControl::SegmentTitle(int segment) const {
    return buttons_.at(segment)->text();
}

// ---------------------------------------------------------------------------------------------------------

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
    }
    connect(up_, &QToolButton::clicked, this, &UpDownArrows::Up);
    connect(down_, &QToolButton::clicked, this, &UpDownArrows::Down);
}

void UpDownArrows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An odd height gives the extra pixel to the down arrow: 21 gives up 10 and down 11.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

// ---------------------------------------------------------------------------------------------------------

TabPanel::TabPanel(QWidget* parent) : QWidget(parent), tabBar_(new QTabBar(this)) {
    // The page shown follows the new tab before Change goes out, so handlers see the right page.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int) {
        ShowSelectedPage();
        emit Change();
    });
}

void TabPanel::AddTab(const QString& title) {
    auto* page = new QWidget(this);
    // Each page covers the whole panel, tab row included, so offsets count from the panel's
    // corner; raise() below keeps the bar above the pages.
    platform::SetGeometryNow(page, rect());
    page->setObjectName(title);
    pages_.push_back(page);
    {
        // Adding the first tab makes it current; blocked, that emits no Change, and
        // ShowSelectedPage below shows its page.
        QSignalBlocker quiet(tabBar_);
        tabBar_->addTab(title);
    }
    tabBar_->resize(tabBar_->sizeHint());
    tabBar_->raise();
    ShowSelectedPage();
}

int TabPanel::TabCount() const {
    return tabBar_->count();
}

QString TabPanel::TabTitle(int tab) const {
    return tabBar_->tabText(tab);
}

int TabPanel::Value() const {
    return tabBar_->currentIndex();
}

void TabPanel::SetValue(int tab) {
    tabBar_->setCurrentIndex(tab);
}

void TabPanel::ShowSelectedPage() {
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
        // Only the current tab's page is visible; with no current tab (-1) every page is hidden.
        pages_[i]->setVisible(i == tabBar_->currentIndex());
    }
}

void TabPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* page : pages_) {
        platform::SetGeometryNow(page, rect());
    }
}

// ---------------------------------------------------------------------------------------------------------

WindowCanvas::WindowCanvas(QWidget* parent) : QWidget(parent) {}

void WindowCanvas::paintEvent(QPaintEvent* event) {
    if (Paint) {
        QPainter g(this);
        // Only the rectangle that needs repainting is passed, so the callback can limit its
        // drawing to it.
        Paint(g, event->rect());
    }
}

void WindowCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (DoubleClick) {
        DoubleClick(event->position().toPoint().x(), event->position().toPoint().y());
    }
}

void WindowCanvas::mousePressEvent(QMouseEvent* event) {
    // The bool that MouseDown returns is not used here.
    if (MouseDown) {
        MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
    }
}

void WindowCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (MouseUp) {
        MouseUp(event->position().toPoint().x(), event->position().toPoint().y());
    }
}

// ---------------------------------------------------------------------------------------------------------

Listbox::Listbox(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(false);
    setDragEnabled(false);
    // Change follows every selection change, whether from the user, from SetListIndex or from
    // clearSelection.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &Listbox::Change);
}

void Listbox::AddRow(const QStringList& cells) {
    addTopLevelItem(new QTreeWidgetItem(cells));
}

int Listbox::ListIndex() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Selection is single, so the first selected item is the only one.
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void Listbox::SetListIndex(int row) {
    if (row < 0 || row >= topLevelItemCount()) {
        clearSelection();
        return;
    }
    // In single-selection mode setCurrentItem also selects the row, so Change follows.
    setCurrentItem(topLevelItem(row));
}

QString Listbox::Cell(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void Listbox::SetCell(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setText(column, text);
    }
}
