#pragma once

#include "platform/FolderItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <vector>

class QButtonGroup;
class QKeyEvent;
class QWheelEvent;
class QMenu;
class QPainter;
class QTabBar;

// The kinds of control the main window is built from, each with the few operations the window's
// handlers use under the names the rest of the program knows them by.

/// The text a key press stands for, as the key handlers read it: the typed characters, or one control
/// character for a key that types none (28 left, 29 right, 30 up, 31 down arrow, 13 Return, 3 Enter,
/// 9 Tab, 8 Backspace, 127 Delete, 27 Escape); empty for a key that is neither. Only those keys give those
/// characters: a key pressed with Ctrl or Meta gives the character of the key itself (Ctrl+C "c").
QString KeyText(const QKeyEvent* event);

/// Keeps the keyboard where it was while a control's pop-up list or menu is open: the control takes the
/// keyboard only by Tab, and when the list closes, however it closes (a row chosen, the row already shown
/// chosen again, Escape, a click outside), a keyboard that the control itself took meanwhile goes back to
/// where it was when the list opened (the word field while browsing, the field being edited). A handler that
/// moves the keyboard on purpose (the choice of a dictionary opening edition mode) is left alone.
class PopupKeyboard : public QObject {
  public:
    /// Watches the control's pop-up window (a combo box's list, a menu); the control gets the Tab focus
    /// policy.
    PopupKeyboard(QWidget* control, QWidget* popup);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* control_;
    QPointer<QWidget> before_;
};

/// A bevel button: a click runs its action. With a menu (menu style 2) a click opens the menu instead, and
/// choosing a row sets MenuValue to that row and then runs the action.
class BevelButton : public QToolButton {
    Q_OBJECT
  public:
    explicit BevelButton(QWidget* parent = nullptr);

    /// Gives the button its drop-down menu (with no rows yet).
    void MakeMenuButton();
    bool HasMenu() const { return menu_ != nullptr; }
    void AddRow(const QString& text);
    void DeleteAllRows();
    int MenuRowCount() const;
    QString MenuRowText(int row) const;
    /// The row chosen last; -1 before any.
    int MenuValue = -1;

  signals:
    void Action();

  private:
    QMenu* menu_ = nullptr;
};

/// A pop-up menu of rows, each row a text and an optional tag (a folder item). The change signal comes at
/// every change of the selected row, whether the user or code made it; adding rows never selects one.
class PopupMenu : public QComboBox {
    Q_OBJECT
  public:
    explicit PopupMenu(QWidget* parent = nullptr);

    void AddRow(const QString& text, const FolderItem& tag = FolderItem());
    void DeleteAllRows();
    int ListCount() const { return count(); }
    /// The selected row; -1 when none.
    int ListIndex() const { return currentIndex(); }
    /// Selects a row (-1: none); a change runs the change handling.
    void SetListIndex(int row);
    QString List(int row) const { return itemText(row); }
    /// The row's tag; the null item for a row without one.
    FolderItem RowTag(int row) const;
    void SetRowTag(int row, const FolderItem& tag);
    QString SelectedRowValue() const { return currentText(); }

    /// Runs at every press that would open the list, before it opens; true keeps the list closed.
    std::function<bool(int x, int y)> MouseDown;

    void showPopup() override;

  signals:
    void Change();

  protected:
    /// The wheel never changes the selected row: only a choice from the menu does.
    void wheelEvent(QWheelEvent* event) override;
};

/// A row of segments, each with a title or an icon. Single selection: a click selects its segment alone.
/// The action comes for the user's clicks only; selecting a segment from code runs nothing.
class SegmentedControl : public QWidget {
    Q_OBJECT
  public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    void AddSegment(const QString& title, const QPixmap& icon, bool selected, int width);
    /// Makes the control as wide as its segments together.
    void SizeToFit();
    int SegmentCount() const { return static_cast<int>(buttons_.size()); }
    bool SegmentSelected(int segment) const;
    void SetSegmentSelected(int segment, bool selected);
    /// The first selected segment; -1 when none.
    int SelectedSegment() const;
    QString SegmentTitle(int segment) const;
    /// What the user's click on the segment does.
    void Click(int segment);

  signals:
    void Action(int segmentIndex);

  private:
    std::vector<QToolButton*> buttons_;
};

/// Up and down arrows, one above the other.
class UpDownArrows : public QWidget {
    Q_OBJECT
  public:
    explicit UpDownArrows(QWidget* parent = nullptr);

  signals:
    void Up();
    void Down();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* up_;
    QToolButton* down_;
};

/// A panel of tab pages. Each page covers the whole panel under the tab row, so a control on a page is
/// placed by its offset from the panel's top-left corner; only the selected tab's page is shown.
class TabPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TabPanel(QWidget* parent = nullptr);

    void AddTab(const QString& title);
    int TabCount() const;
    QString TabTitle(int tab) const;
    /// The page of a tab: the parent of that tab's controls.
    QWidget* Page(int tab) const { return pages_.at(tab); }
    /// The selected tab.
    int Value() const;
    void SetValue(int tab);
    QTabBar* TabBar() const { return tabBar_; }

  signals:
    void Change();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ShowSelectedPage();
    QTabBar* tabBar_;
    std::vector<QWidget*> pages_;
};

/// A plain drawing surface whose events the window handles.
class WindowCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit WindowCanvas(QWidget* parent = nullptr);

    std::function<void(QPainter& g, const QRect& areas)> Paint;
    std::function<void(int x, int y)> DoubleClick;
    std::function<bool(int x, int y)> MouseDown;
    std::function<void(int x, int y)> MouseUp;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

/// A list with a header row and columns, one row selected at most.
class Listbox : public QTreeWidget {
    Q_OBJECT
  public:
    explicit Listbox(QWidget* parent = nullptr);

    void AddRow(const QStringList& cells);
    void DeleteAllRows() { clear(); }
    int ListCount() const { return topLevelItemCount(); }
    /// The selected row; -1 when none.
    int ListIndex() const;
    void SetListIndex(int row);
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);

  signals:
    void Change();
};

// The control-array classes of the window: every element carries its index in the array.

class MainWindowPageBT : public BevelButton {
    Q_OBJECT
  public:
    MainWindowPageBT(int index, QWidget* parent) : BevelButton(parent), Index(index) {}
    const int Index;
};

class MainWindowLB : public Listbox {
    Q_OBJECT
  public:
    MainWindowLB(int index, QWidget* parent) : Listbox(parent), Index(index) {}
    const int Index;
};

class MainWindowEditBT : public QPushButton {
    Q_OBJECT
  public:
    MainWindowEditBT(int index, QWidget* parent) : QPushButton(parent), Index(index) {}
    const int Index;
};

class MainWindowEditTF : public QLineEdit {
    Q_OBJECT
  public:
    MainWindowEditTF(int index, QWidget* parent) : QLineEdit(parent), Index(index) {}
    const int Index;
};

class MainWindowSaveBT : public BevelButton {
    Q_OBJECT
  public:
    MainWindowSaveBT(int index, QWidget* parent) : BevelButton(parent), Index(index) {}
    const int Index;
};

class MainWindowImportBT : public BevelButton {
    Q_OBJECT
  public:
    MainWindowImportBT(int index, QWidget* parent) : BevelButton(parent), Index(index) {}
    const int Index;
};

class MainWindowExportBT : public BevelButton {
    Q_OBJECT
  public:
    MainWindowExportBT(int index, QWidget* parent) : BevelButton(parent), Index(index) {}
    const int Index;
};

class MainWindowInfoLabel : public QLabel {
    Q_OBJECT
  public:
    MainWindowInfoLabel(int index, QWidget* parent) : QLabel(parent), Index(index) {}
    const int Index;
};

class MainWindowST : public QLabel {
    Q_OBJECT
  public:
    MainWindowST(int index, QWidget* parent) : QLabel(parent), Index(index) {}
    const int Index;
};
