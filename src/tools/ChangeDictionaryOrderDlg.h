#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

class MainWindow;

/// The order dialog: the dictionaries of one main window's group in their order, each with its fit-width
/// flag. The user drags rows and ticks boxes; OK writes the new order and flags back to the window (its
/// preference lines, dictionary pop-up and dictionary slots) and to the group's preference file.
///
/// Rows: column 0 the dictionary's folder name (tagged with its folder), column 1 (hidden) the opened
/// flag carried unchanged, column 2 the fit-width box. A line with fewer than three fields reads its
/// missing flags as "0", so no dictionary of the group is lost.
///
/// OK empties every slot of the window and leaves no pop-up row selected, except in dictionary edition
/// mode: there the dictionary being edited keeps its object, moved to its new row, and that row stays
/// selected, so editing and saving go on with it.
class ChangeDictionaryOrderDlg : public QMainWindow {
    Q_OBJECT
  public:
    /// The one order dialog; made (and shown) when none is open. Closing it destroys it.
    static ChangeDictionaryOrderDlg* Instance();
    /// The open dialog; nullptr when none is open.
    static ChangeDictionaryOrderDlg* Existing();

    /// The window whose group is reordered; set by the caller before MakeList.
    QPointer<MainWindow> ObjMainWindow;

    QTreeWidget* LB = nullptr;
    QPushButton* CancelBT = nullptr;
    QPushButton* OKBT = nullptr;
    QLabel* Label1 = nullptr;

    /// Fills the list afresh from the owner window's preference lines and pop-up.
    void MakeList();
    /// Writes the list back to the owner window and its preference file, then closes.
    void OKBT_Action();
    void CancelBT_Action();

    /// Makes the dialog visible and brings it to the front.
    void Show();

  private:
    ChangeDictionaryOrderDlg();
    void Layout();
    void CreateControls();
    MainWindow& Owner() const;
};
