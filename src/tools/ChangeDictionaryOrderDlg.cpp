/*
 * Lets the user reorder one main window's dictionaries and set their fit-width flags, then writes
 * the result back to that window. MakeList fills a three-column tree from the owner's
 * tab-separated DictionaryGroupPref lines and its DicPU rows, tagging each row with its folder
 * path and the pop-up row it came from. Drag and drop changes only the tree. OKBT_Action rebuilds
 * DictionaryGroupPref, DicItems and DicPU in tree order, writes the preference file and closes.
 * ObjMainWindow must be set before MakeList or OK, or Owner throws; SingleWindow keeps at most one
 * dialog alive.
 */
#include "tools/ChangeDictionaryOrderDlg.h"

#include "appservices/ErrorReport.h"
#include "dictionary/DicItem.h"
#include "mainwindow/MainWindow.h"
#include "platform/ControlLayout.h"
#include "platform/PlatformErrors.h"
#include "platform/SingleWindow.h"
#include "tools/ToolWindowFrame.h"

#include <QHeaderView>
#include <QSignalBlocker>

using platform::Lock;

namespace {
platform::SingleWindow<ChangeDictionaryOrderDlg> single;

constexpr int kWidth = 456;
constexpr int kHeight = 626;
/// Column 0 holds the dictionary's folder and the owner's pop-up row it came from.
constexpr int kFolderRole = Qt::UserRole;
// The owner's pop-up row at fill time, which lets OK find where the edited dictionary ended up
// after dragging.
constexpr int kOwnerRowRole = Qt::UserRole + 1;
}  // namespace

ChangeDictionaryOrderDlg* ChangeDictionaryOrderDlg::Instance() {
    return single.Get([] { return new ChangeDictionaryOrderDlg(); });
}

ChangeDictionaryOrderDlg* ChangeDictionaryOrderDlg::Existing() {
    return single.Existing();
}

ChangeDictionaryOrderDlg::ChangeDictionaryOrderDlg() {
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    show();
}

void ChangeDictionaryOrderDlg::Layout() {
    // The Dialog flag together with application modality blocks input to other windows while rows
    // are reordered.
    setWindowFlag(Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("名称未設定"));
    tools::MakeToolWindowContent(this, kWidth, kHeight);
}

void ChangeDictionaryOrderDlg::CreateControls() {
    QWidget* content = centralWidget();
    auto* place = new platform::ControlLayout(content);
    const auto topLeft = Lock::Top | Lock::Left;

    LB = new QTreeWidget(content);
    LB->setObjectName(QStringLiteral("LB"));
    LB->setColumnCount(3);
    LB->setHeaderLabels({QStringLiteral("Dictionary name"), QStringLiteral("C"), QStringLiteral("FitWidth")});
    LB->setRootIsDecorated(false);
    // Fixed sections sized 80% and 20% of the 456-pixel width, 364 and 91 pixels; hidden column 1
    // takes no width.
    LB->header()->setSectionResizeMode(QHeaderView::Fixed);
    LB->header()->setStretchLastSection(false);
    LB->setColumnWidth(0, kWidth * 80 / 100);
    LB->setColumnHidden(1, true);
    LB->setColumnWidth(2, kWidth * 20 / 100);
    LB->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are reordered by dragging them within the list; no row can be dropped onto another.
    LB->setDragDropMode(QAbstractItemView::InternalMove);
    LB->setDefaultDropAction(Qt::MoveAction);
    LB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LB->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LB->setToolTip(QStringLiteral("Dictionary name\t\t"));
    place->Place(LB, 0, 35, 456, 563, topLeft);

    CancelBT = new QPushButton(QStringLiteral("Cancel"), content);
    CancelBT->setObjectName(QStringLiteral("CancelBT"));
    CancelBT->setAutoDefault(false);
    place->Place(CancelBT, 4, 601, 80, 20, topLeft);
    tools::MakeCancelButton(this, CancelBT);

    OKBT = new QPushButton(QStringLiteral("OK"), content);
    OKBT->setObjectName(QStringLiteral("OKBT"));
    OKBT->setAutoDefault(false);
    OKBT->setDefault(false);
    place->Place(OKBT, 367, 601, 80, 20, topLeft);

    Label1 = new QLabel(QStringLiteral("You can drag a selected item to move it."), content);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: red; background: transparent; }"));
    place->Place(Label1, 0, 3, 452, 20, topLeft);

    connect(CancelBT, &QPushButton::clicked, this, ErrorReport::Guarded([this](bool) { CancelBT_Action(); }));
    connect(OKBT, &QPushButton::clicked, this, ErrorReport::Guarded([this](bool) { OKBT_Action(); }));
}

void ChangeDictionaryOrderDlg::Show() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

// ObjMainWindow is a QPointer, so a main window destroyed meanwhile reads as null and raises
// NilObjectException rather than giving a dangling reference.
MainWindow& ChangeDictionaryOrderDlg::Owner() const {
    if (!ObjMainWindow) {
        throw platform::NilObjectException(QStringLiteral("The order dialog has no main window."));
    }
    return *ObjMainWindow;
}

void ChangeDictionaryOrderDlg::MakeList() {
    MainWindow& owner = Owner();
    // Filled again on an open dialog, the list must not hold a dictionary twice: OK would write it twice.
    LB->clear();
    // Preference line i is paired with pop-up row i for the folder tag, so both lists must be in
    // step; fields[0] always exists because split returns at least one part.
    for (int i = 0; i < owner.DictionaryGroupPref.size(); ++i) {
        const QStringList fields = owner.DictionaryGroupPref[i].split(QLatin1Char('\t'));
        auto* row = new QTreeWidgetItem(LB);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable);
        row->setText(0, fields[0]);
        row->setData(0, kFolderRole, owner.DicPU->RowTag(i).NativePath());
        row->setData(0, kOwnerRowRole, i);
        // "Dic A\t1" gives C "1" and an unchecked box; "Dic A" alone gives "0" and unchecked.
        row->setText(1, fields.size() > 1 ? fields[1] : QStringLiteral("0"));
        row->setCheckState(2, fields.size() > 2 && fields[2] == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        tools::YieldToEventLoop();
    }
}

void ChangeDictionaryOrderDlg::OKBT_Action() {
    MainWindow& owner = Owner();
    // In edition mode the edition lists go on with the open dictionary, so its object moves with its row.
    const int editedRow = owner.CurrentMode == 1 ? owner.CurrentDicItemNum : -1;
    std::unique_ptr<DicItem> edited;
    // The object is moved out before the clear below, which would otherwise destroy it.
    if (editedRow >= 0 && editedRow < static_cast<int>(owner.DicItems.size())) {
        edited = std::move(owner.DicItems[static_cast<size_t>(editedRow)]);
    }

    owner.DictionaryGroupPref.clear();
    // After resize every slot is null, one per tree row; only the edited dictionary gets its
    // object back.
    owner.DicItems.clear();
    owner.DicItems.resize(static_cast<size_t>(LB->topLevelItemCount()));
    int editedNewRow = -1;
    {
        // The blocker lasts to the closing brace, so the pop-up rebuild and the selection of the
        // edited row emit no signals, while the -1 selection below happens after it and is
        // signalled.
        QSignalBlocker quiet(owner.DicPU);
        owner.DicPU->DeleteAllRows();
        for (int i = 0; i < LB->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = LB->topLevelItem(i);
            const QString flag = row->checkState(2) == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
            // A row "Dic A", C "0", ticked gives the line "Dic A\t0\t1".
            owner.DictionaryGroupPref << row->text(0) + QLatin1Char('\t') + row->text(1) + QLatin1Char('\t') + flag;
            owner.DicPU->AddRow(row->text(0), FolderItem(row->data(0, kFolderRole).toString()));
            if (edited && row->data(0, kOwnerRowRole).toInt() == editedRow) {
                editedNewRow = i;
            }
            // The pop-up now has the list's order: a second OK (after a failed write) starts from it.
            row->setData(0, kOwnerRowRole, i);
            tools::YieldToEventLoop();
        }
        if (editedNewRow >= 0) {
            owner.DicItems[static_cast<size_t>(editedNewRow)] = std::move(edited);
            owner.CurrentDicItemNum = editedNewRow;
            owner.DicPU->SetListIndex(editedNewRow);
        }
    }
    if (editedNewRow < 0) {
        owner.DicPU->SetListIndex(-1);
    }

    // This check comes after the window has been rebuilt, so throwing here leaves the window in
    // the new order, the file as it was and the dialog open.
    if (owner.DictionaryGroupPrefFi.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("The dictionary group has no preference file."));
    }
    owner.WriteDictionaryGroupPref();
    // WA_DeleteOnClose destroys the dialog here; the next Instance builds a fresh one.
    close();
}

void ChangeDictionaryOrderDlg::CancelBT_Action() {
    close();
}
