#include "tools/ExpDicDlg.h"

#include "appservices/ErrorReport.h"
#include "appservices/ThisAppModule.h"
#include "platform/ControlLayout.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/FolderDescriptor.h"
#include "platform/SingleWindow.h"
#include "text/Fi_Module.h"
#include "text/ResolvedEntry.h"
#include "tools/ToolWindowFrame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QSet>

using platform::Lock;

namespace {
platform::SingleWindow<ExpDicDlg> single;

constexpr int kWidth = 440;
constexpr int kHeight = 657;

QString Canonical(const FolderItem& item) {
    return QFileInfo(item.NativePath()).canonicalFilePath();
}

using Fi_Module::IsOrLiesInside;

}  // namespace

const QString ExpDicDlg::kChooseDestinationPrompt =
    QStringLiteral("Select a folder to put in the exported dictionaries.");

QString ExpDicDlg::ReplaceQuestion(const QString& dictionaryName) {
    return QStringLiteral("There are already a dictionary '") + dictionaryName +
           QStringLiteral("'in the destination folder. Do you want to delete it to continue this proces  ?");
}

QString ExpDicDlg::RefusedDestinationMessage(const QString& destination, const QString& dictionaryName) {
    return QStringLiteral(
               "The folder \"%1\" cannot receive the export: it is, holds or lies inside the dictionary "
               "'%2' or a folder that it links to, which would be overwritten. Please choose another folder.")
        .arg(destination, dictionaryName);
}

QString ExpDicDlg::KeptExistingReason(const QString& existing, const QString& readPath) {
    return QStringLiteral(
               "\"%1\" was not deleted: it is, holds or lies inside \"%2\", which this export copies "
               "from; nothing was copied.")
        .arg(existing, readPath);
}

QString ExpDicDlg::FailureReport(const QStringList& failures) {
    return QStringLiteral("These dictionaries were not exported completely:\n") + failures.join(QLatin1Char('\n'));
}

ExpDicDlg* ExpDicDlg::Instance() {
    return single.Get([] { return new ExpDicDlg(); });
}

ExpDicDlg* ExpDicDlg::Existing() {
    return single.Existing();
}

ExpDicDlg::ExpDicDlg() {
    setAttribute(Qt::WA_DeleteOnClose);
    RemoveExisting = [](int destination, const QString& name) {
        return platform::DeleteTreeAt(destination, name) && !platform::PresentAt(destination, name);
    };
    Layout();
    CreateControls();
    ErrorReport::Guard([this] { CheckBV_Open(); });
    // What cannot be listed is reported over the dialog, once it is on screen.
    const std::exception_ptr failure = ErrorReport::Caught([this] { Event_Open(); });
    show();
    ErrorReport::ReportWhenDone(failure);
}

void ExpDicDlg::Layout() {
    setWindowFlag(Qt::Dialog);
    // A dialog of one purpose: close and minimise, no zoom.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString());
    tools::MakeToolWindowContent(this, kWidth, kHeight);
}

void ExpDicDlg::CreateControls() {
    QWidget* content = centralWidget();
    auto* place = new platform::ControlLayout(content);

    MainLB = new QTableWidget(0, 2, content);
    MainLB->setObjectName(QStringLiteral("MainLB"));
    MainLB->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Dictionaries")});
    MainLB->verticalHeader()->hide();
    MainLB->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MainLB->setColumnWidth(0, kWidth * 15 / 100);
    MainLB->setColumnWidth(1, kWidth * 90 / 100);
    MainLB->setSelectionMode(QAbstractItemView::SingleSelection);
    MainLB->setSelectionBehavior(QAbstractItemView::SelectRows);
    MainLB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MainLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainLB->setGridStyle(Qt::DotLine);
    place->Place(MainLB, 0, 50, 440, 567, Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);

    CheckBV = new BevelButton(content);
    CheckBV->setObjectName(QStringLiteral("CheckBV"));
    CheckBV->setText(QStringLiteral("Check"));
    // A press anywhere on the button brings its menu, the arrow only showing that there is one.
    CheckBV->MakeMenuButton();
    place->Place(CheckBV, 14, 12, 60, 22, Lock::Top | Lock::Left);

    CancelBT = new QPushButton(QStringLiteral("Cancel"), content);
    CancelBT->setObjectName(QStringLiteral("CancelBT"));
    CancelBT->setAutoDefault(false);
    place->Place(CancelBT, 3, 626, 60, 20, Lock::Bottom | Lock::Left);
    tools::MakeCancelButton(this, CancelBT);

    OKBT = new QPushButton(QStringLiteral("Export"), content);
    OKBT->setObjectName(QStringLiteral("OKBT"));
    OKBT->setAutoDefault(false);
    place->Place(OKBT, 378, 626, 60, 20, Lock::Bottom | Lock::Left);

    ST = new QLabel(QStringLiteral("Check the item(s) which you want to export."), content);
    ST->setObjectName(QStringLiteral("ST"));
    ST->setWordWrap(true);
    place->Place(ST, 83, 14, 339, 15, Lock::Top | Lock::Left);

    PB = new QProgressBar(content);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setRange(0, 100);
    PB->setValue(0);
    place->Place(PB, 67, 626, 307, 20, Lock::Bottom | Lock::Left | Lock::Right);

    connect(CheckBV, &BevelButton::Action, this, ErrorReport::Guarded([this] { CheckBV_Action(CheckBV->MenuValue); }));
    connect(CancelBT, &QPushButton::clicked, this, ErrorReport::Guarded([this](bool) { CancelBT_Action(); }));
    connect(OKBT, &QPushButton::clicked, this, ErrorReport::Guarded([this](bool) { OKBT_Action(); }));
}

void ExpDicDlg::Show() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

void ExpDicDlg::CheckBV_Open() {
    CheckBV->AddRow(QStringLiteral("Check all"));
    CheckBV->AddRow(QStringLiteral("Uncheck all"));
}

void ExpDicDlg::CheckBV_Action(int menuRow) {
    for (int r = 0; r < MainLB->rowCount(); ++r) {
        MainLB->item(r, 0)->setCheckState(menuRow == 0 ? Qt::Checked : Qt::Unchecked);
    }
}

void ExpDicDlg::CancelBT_Action() {
    close();
}

void ExpDicDlg::Event_Open() {
    const FolderItem groups = ThisAppModule::DicGroupeFolder;
    if (groups.IsNull()) {
        return;
    }
    QSet<QString> listed;  // case-folded names
    for (const FolderItem& groupEntry : groups.Entries()) {
        const FolderItem group = Fi_Module::detail::ResolvedEntry(groupEntry);
        if (!group.Visible() || !group.Directory()) {
            continue;
        }
        for (const FolderItem& entry : group.Entries()) {
            const FolderItem dictionary = Fi_Module::detail::ResolvedEntry(entry);
            const QString key = dictionary.Name().toCaseFolded();
            if (listed.contains(key) || !ThisAppModule::isDicOrNot(dictionary)) {
                continue;
            }
            const int row = MainLB->rowCount();
            MainLB->insertRow(row);
            auto* box = new QTableWidgetItem();
            box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            box->setCheckState(Qt::Unchecked);
            box->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            MainLB->setItem(row, 0, box);
            auto* name = new QTableWidgetItem(dictionary.Name());
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            name->setData(kFolderRole, dictionary.NativePath());
            name->setData(kGroupRole, groupEntry.NativePath());
            MainLB->setItem(row, 1, name);
            listed.insert(key);
            tools::YieldToEventLoop();
        }
    }
    MainLB->sortItems(1, Qt::AscendingOrder);
    for (int r = 0; r < MainLB->rowCount(); ++r) {
        MainLB->item(r, 0)->setText(QString::number(r + 1));
    }
}

bool ExpDicDlg::Ticked(int row) const {
    return MainLB->item(row, 0)->checkState() == Qt::Checked;
}

FolderItem ExpDicDlg::RowFolder(int row) const {
    return FolderItem(MainLB->item(row, 1)->data(kFolderRole).toString());
}

void ExpDicDlg::GatherReads() {
    readByExport_.clear();
    for (int r = 0; r < MainLB->rowCount(); ++r) {
        if (Ticked(r)) {
            readByExport_.push_back({RowFolder(r).Name(), Fi_Module::ItemsACopyReads(RowFolder(r))});
        }
    }
}

QString ExpDicDlg::HarmedDictionary(const QString& target) const {
    for (const ExportReads& dictionary : readByExport_) {
        for (const QString& read : dictionary.reads) {
            if (IsOrLiesInside(target, read)) {
                return dictionary.name;
            }
        }
    }
    for (int r = 0; r < MainLB->rowCount(); ++r) {
        if (!Ticked(r)) {
            continue;
        }
        const QString canonical = Canonical(RowFolder(r));
        const QString group = Canonical(FolderItem(MainLB->item(r, 1)->data(kGroupRole).toString()));
        if (target == QFileInfo(canonical).path() || target == group) {
            return RowFolder(r).Name();
        }
    }
    return {};
}

QString ExpDicDlg::ReadFromWithin(int destination, const QString& destinationShown, const QString& name) const {
    // What goes is the entry as it stands at its place in the destination; where it is a link, what it
    // leads to is checked as well, as a link is the easiest way for a dictionary to reach into that folder.
    // Both are told from the very folder the export writes into, not from wherever its path leads now.
    QString here = platform::CurrentPathOf(destination);
    if (here.isEmpty()) {
        here = QFileInfo(destinationShown).canonicalFilePath();
    }
    QStringList doomed{QDir(here).filePath(name)};
    struct stat st {};
    if (::fstatat(destination, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        const QString reached = platform::DescriptorPath(destination);
        const QString target =
            QFileInfo((reached.isEmpty() ? destinationShown : reached) + QLatin1Char('/') + name).canonicalFilePath();
        if (!target.isEmpty()) {
            doomed << target;
        }
    }
    for (const ExportReads& dictionary : readByExport_) {
        for (const QString& read : dictionary.reads) {
            for (const QString& path : doomed) {
                if (IsOrLiesInside(read, path) || IsOrLiesInside(path, read)) {
                    return read;
                }
            }
        }
    }
    return {};
}

void ExpDicDlg::OKBT_Action() {
    bool anyTicked = false;
    for (int r = 0; r < MainLB->rowCount() && !anyTicked; ++r) {
        anyTicked = Ticked(r);
    }
    if (!anyTicked) {
        return;
    }
    platform::MsgBox(kChooseDestinationPrompt);
    const FolderItem chosen = platform::dialogs().SelectFolder(QString());
    if (chosen.IsNull()) {
        return;
    }
    // Reached once, as the user's path leads now; from here on the export happens below this descriptor.
    const platform::Descriptor destination = platform::OpenChosenFolder(chosen.NativePath());
    GatherReads();
    const QString target = destination.valid() ? platform::CurrentPathOf(destination.get()) : Canonical(chosen);
    if (const QString harmed = HarmedDictionary(target.isEmpty() ? Canonical(chosen) : target); !harmed.isEmpty()) {
        platform::MsgBox(RefusedDestinationMessage(chosen.NativePath(), harmed));
        return;
    }

    PB->setMaximum(std::max(0, MainLB->rowCount() - 1));
    QStringList failures;
    // Serving events between and during copies may close the dialog (it is then destroyed), and the program
    // may quit: the export then ends where it is, and nothing is told as done.
    const QPointer<ExpDicDlg> alive(this);
    for (int r = 0; r < MainLB->rowCount(); ++r) {
        PB->setValue(r);
        PB->repaint();
        if (Ticked(r)) {
            QString failure;
            const FolderItem source = RowFolder(r);
            const Exported exported = mExportDic(source, destination.get(), chosen.NativePath(), failure);
            if (exported == Exported::Stopped) {
                return;
            }
            if (exported == Exported::Failed) {
                failures << source.Name() + QStringLiteral(": ") + failure;
            }
        }
        tools::YieldToEventLoop();
        if (!alive) {
            return;
        }
    }
    PB->setValue(PB->maximum());
    PB->repaint();
    if (!failures.isEmpty()) {
        platform::MsgBox(FailureReport(failures));
    }
    // Where the export went, also when the folder was moved aside meanwhile.
    platform::desktop().Launch(FolderItem(platform::ShownPathOf(destination.get(), chosen.NativePath())));
    close();
}

ExpDicDlg::Exported ExpDicDlg::mExportDic(const FolderItem& source, int destination, const QString& destinationShown,
                                          QString& failure) {
    const QString name = source.Name();
    const QString existing = destinationShown + QLatin1Char('/') + name;
    // Taken as it stands: a link of that name is a link to remove, not a folder to write into.
    if (platform::PresentAt(destination, name)) {
        // A group named like its dictionary, or scans linked from the folder being replaced: deleting it
        // would delete what is about to be copied. The user is not asked about what is kept whatever the
        // answer; the report says why.
        if (const QString read = ReadFromWithin(destination, destinationShown, name); !read.isEmpty()) {
            failure = KeptExistingReason(existing, read);
            return Exported::Failed;
        }
        if (platform::dialogs().AskYesNo(ReplaceQuestion(name)) != platform::Answer::Yes) {
            return Exported::Done;
        }
        // Copying into what is left of the old folder would mix two dictionaries.
        if (!RemoveExisting(destination, name)) {
            failure = QStringLiteral("\"%1\" could not be deleted; nothing was copied.").arg(existing);
            return Exported::Failed;
        }
    }
    // The copy keeps every entry's own name: page entries name a link in mImg, not what it points to.
    const Fi_Module::CopyResult copied =
        Fi_Module::mFiMod_CopyFileOrFolderTo_Complete(source, destination, destinationShown, this);
    failure = copied.failure;
    if (copied.stopped) {
        return Exported::Stopped;
    }
    return copied.copy.IsNull() ? Exported::Failed : Exported::Done;
}
