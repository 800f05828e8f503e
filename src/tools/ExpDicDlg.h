#pragma once

#include "controls/ControlKinds.h"
#include "platform/FolderItem.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <vector>

/// The export dialog: lists every dictionary of every group once, sorted by name and numbered, each
/// row with a check box, and copies the ticked ones into a folder the user chooses.
///
/// A row's column 0 is its check box and number, column 1 the dictionary folder's name; the folder
/// itself (a link's target where the group holds a link) is the tag of column 1.
///
/// The destination is refused when it is or lies inside a ticked dictionary or a folder one links to, or is
/// the folder that holds one (its own or the group listing it): replacing "the dictionary of that name"
/// there would delete the dictionary being exported, or the copy would run into itself. An item of a
/// dictionary's name in the destination is deleted only when no ticked dictionary reads from it (a group
/// named like its dictionary, scans linked into it); otherwise that dictionary is skipped without a
/// question. Failures and skips do not stop the export; they are told together at its end, naming the
/// dictionaries not copied completely.
///
/// The destination is reached once, as the user chose it, and the whole export works below that descriptor:
/// the question about a dictionary already there, its removal, and every folder and file of the copy. A
/// destination moved aside during the export, with a link to another folder put at its place, receives the
/// whole export, and the other folder nothing; the folder opened at the end is the one the export went to.
class ExpDicDlg : public QMainWindow {
    Q_OBJECT
  public:
    /// The one export dialog; made, filled and shown when none is open. Closing it destroys it.
    static ExpDicDlg* Instance();
    /// The open dialog; nullptr when none is open.
    static ExpDicDlg* Existing();

    /// Makes the dialog visible and brings it to the front.
    void Show();

    // Controls.
    QTableWidget* MainLB = nullptr;
    BevelButton* CheckBV = nullptr;
    QPushButton* CancelBT = nullptr;
    QPushButton* OKBT = nullptr;
    QLabel* ST = nullptr;
    QProgressBar* PB = nullptr;

    /// Fills the list; run once while the dialog is made.
    void Event_Open();
    /// Fills the "Check" button's menu: "Check all" (row 0), "Uncheck all" (row 1).
    void CheckBV_Open();
    /// Ticks every row for menu row 0, clears every row otherwise.
    void CheckBV_Action(int menuRow);
    void CancelBT_Action();
    /// Exports the ticked rows into a folder the user chooses.
    void OKBT_Action();
    /// How the export of one dictionary ended.
    enum class Exported { Done, Failed, Stopped };
    /// Copies one dictionary folder into the open destination folder, whose path as the user chose it is
    /// destinationShown; Failed (with the reason) when it was not copied completely, Stopped when the copy
    /// stopped before its end: the dialog went, or the program quits. A dictionary the user chose not to
    /// replace is Done.
    Exported mExportDic(const FolderItem& source, int destination, const QString& destinationShown, QString& failure);

    /// Whether row r is ticked, and its dictionary folder.
    bool Ticked(int row) const;
    FolderItem RowFolder(int row) const;

    /// Removes what stands in the open destination folder under a ticked dictionary's name after the user said
    /// Yes; true when nothing is left there. Links are removed, never followed. Tests put a failing one here.
    std::function<bool(int destination, const QString& name)> RemoveExisting;

    static const QString kChooseDestinationPrompt;
    /// The question before an existing item of the dictionary's name is deleted.
    static QString ReplaceQuestion(const QString& dictionaryName);
    /// The refusal of a destination that is, holds or lies inside a ticked dictionary.
    static QString RefusedDestinationMessage(const QString& destination, const QString& dictionaryName);
    /// Why an item of a dictionary's name in the destination was kept: it is, holds or lies inside readPath,
    /// which the export copies from.
    static QString KeptExistingReason(const QString& existing, const QString& readPath);
    /// The report of the dictionaries not copied completely, one "name: reason" line each.
    static QString FailureReport(const QStringList& failures);

  private:
    ExpDicDlg();
    void Layout();
    void CreateControls();
    /// Gathers what each ticked dictionary's copy reads, before anything is copied or deleted.
    void GatherReads();
    /// The ticked dictionary whose folder the destination (its canonical path) would harm; empty when none.
    QString HarmedDictionary(const QString& target) const;
    /// What a ticked dictionary reads from that deleting the item of that name in the open destination (chosen
    /// as destinationShown) would take away; empty when nothing.
    QString ReadFromWithin(int destination, const QString& destinationShown, const QString& name) const;

    struct ExportReads {
        QString name;
        /// Canonical paths: the dictionary folder and every link target its copy follows.
        QStringList reads;
    };
    std::vector<ExportReads> readByExport_;

    /// Column 1's tag is the dictionary folder; the group it was listed in is kept beside it.
    static constexpr int kFolderRole = Qt::UserRole;
    static constexpr int kGroupRole = Qt::UserRole + 1;
};
