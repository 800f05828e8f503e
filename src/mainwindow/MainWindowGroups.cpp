// Dictionary groups: the group pop-up, the rebuilding of a group's dictionary list and the group's
// preference file (one line per dictionary: folder name, TAB, opened flag, TAB, fit-width flag).
#include "appservices/MenuItem.h"
#include "appservices/ThisAppModule.h"
#include "dictionary/DicItem.h"
#include "mainwindow/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/WholeFileWriter.h"
#include "text/Fi_Module.h"
#include "text/ResolvedEntry.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>

namespace {

/// A preference line names a dictionary only by one plain folder name: anything else (an empty name, a
/// path, "." or "..") could reach outside the group folder, so such a line is dropped.
bool IsPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

/// The line with at least three fields: missing flags read as "0", so the next save writes them whole.
QString WithThreeFields(const QString& line) {
    QStringList fields = line.split(QLatin1Char('\t'));
    while (fields.size() < 3) {
        fields << QStringLiteral("0");
    }
    return fields.join(QLatin1Char('\t'));
}

/// The lines of a text file; CR, LF and CR LF each end a line, and a line end after the last line opens no
/// further line.
QStringList ReadLines(const FolderItem& file) {
    QByteArray bytes;
    QString reason;
    if (!platform::ReadRegularFile(file.NativePath(), platform::FileLimit::kGroup, bytes, reason)) {
        throw platform::IOException(
            QStringLiteral("The dictionary-group file \"%1\" could not be read: %2.").arg(file.NativePath(), reason));
    }
    const QString text = QString::fromUtf8(bytes);
    if (text.isEmpty()) {
        return {};
    }
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
        lines.removeLast();
    }
    return lines;
}

}  // namespace

bool MainWindow::DicGrPU_MouseDown(int, int) {
    DicGrPU->DeleteAllRows();
    if (ThisAppModule::DicGroupeFolder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("DicGroupeFolder is not set."));
    }
    std::vector<FolderItem> groups;
    Fi_Module::mFiMod_MakeDirFiArray_Directory(ThisAppModule::DicGroupeFolder, groups, true);
    for (const FolderItem& group : groups) {
        if (group.Visible() && group.Directory()) {
            DicGrPU->AddRow(group.Name(), group);
        }
    }
    return false;
}

void MainWindow::DicGrPU_Change() {
    const int row = DicGrPU->ListIndex();
    if (row == -1) {
        return;
    }
    const FolderItem group = DicGrPU->RowTag(row);
    SearchTF->setText(QString());
    try {
        WriteDictionaryGroupPref();
    } catch (const platform::IOException&) {
        // The group shown stays, so the pop-up must go on naming it: lookups go to its dictionaries.
        SelectShownGroupRow();
        throw;
    }
    MakeDicPU(group);
    ThanksST->hide();
    // Index 0 is the Window menu's hidden template, never a window's own entry.
    if (MenuItem* entry = MyMainWinIDNum > 0 ? WindowDicGroupWindow(MyMainWinIDNum) : nullptr) {
        entry->SetText(DicGrPU->List(row));
    }
}

void MainWindow::SelectShownGroupRow() {
    int shown = -1;
    for (int row = 0; row < DicGrPU->ListCount() && shown == -1 && !DictionaryGroupPrefFi.IsNull(); ++row) {
        if (DicGrPU->RowTag(row).Name() + QStringLiteral(".text") == DictionaryGroupPrefFi.Name()) {
            shown = row;
        }
    }
    QSignalBlocker quiet(DicGrPU);
    DicGrPU->SetListIndex(shown);
}

void MainWindow::ClearGroupState() {
    DicPU->DeleteAllRows();
    CurrentDicItemNum = -1;
    DicItems.clear();
    DictionaryGroupPref.clear();
    DictionaryGroupPrefFi = FolderItem();
    EditPrevWord.clear();
    ErrataFi = FolderItem();
    StopFind();
    PDFdoc.reset();
}

void MainWindow::MakeDicPU(const FolderItem& group) {
    ClearGroupState();
    if (group.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("MakeDicPU: no group folder."));
    }
    if (ThisAppModule::MyDicGroupPrefFolder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("MyDicGroupPrefFolder is not set."));
    }
    // Exactly the group's own name: two groups whose names differ only in letter case would otherwise share
    // one file, and each save would overwrite the other's order and flags.
    const FolderItem prefFile = ThisAppModule::MyDicGroupPrefFolder.ExactChild(group.Name() + QStringLiteral(".text"));

    // The group folder is listed once: every line of the preference file and every entry is then looked up
    // in memory, so the time grows with the file's size and the folder's, never with their product.
    const std::vector<FolderItem> entries = group.Entries();
    // A row and its line carry the entry's own name in the group, also for a link to a dictionary kept
    // elsewhere: the target's name would not be found in the group again, and the line's flags would be
    // lost at every rebuild.
    auto addNew = [this](const FolderItem& entry) {
        DicPU->AddRow(entry.Name(), Fi_Module::detail::ResolvedEntry(entry));
        DictionaryGroupPref << entry.Name() + QStringLiteral("\t0\t0");
    };
    if (!prefFile.Exists()) {
        DictionaryGroupPrefFi = prefFile;
        for (const FolderItem& entry : entries) {
            if (ThisAppModule::isDicPossibleOrNot(Fi_Module::detail::ResolvedEntry(entry))) {
                addNew(entry);
            }
        }
    } else {
        // A file that cannot be read stays unbound, so no later save can replace it with an empty one.
        const QStringList lines = ReadLines(prefFile);
        DictionaryGroupPrefFi = prefFile;
        // The exact name first, else the first entry whose name differs only in letter case.
        QHash<QString, const FolderItem*> byName;
        QHash<QString, const FolderItem*> byFoldedName;
        for (const FolderItem& entry : entries) {
            byName.insert(entry.Name(), &entry);
        }
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            byFoldedName.insert(it->Name().toCaseFolded(), &*it);
        }
        QSet<QString> listed;
        QSet<QString> namesSeen;
        QSet<const FolderItem*> shown;
        for (const QString& line : lines) {
            const QString name = line.section(QLatin1Char('\t'), 0, 0);
            // A dictionary is listed once, by its first line, however often the file repeats it.
            if (!IsPlainName(name) || namesSeen.contains(name)) {
                continue;
            }
            namesSeen.insert(name);
            const FolderItem* found = byName.value(name, byFoldedName.value(name.toCaseFolded()));
            if (!found || shown.contains(found) || !found->Exists()) {
                continue;
            }
            shown.insert(found);
            DicPU->AddRow(found->Name(), *found);
            DictionaryGroupPref << WithThreeFields(line);
            listed.insert(found->Name().toCaseFolded());
        }
        for (const FolderItem& entry : entries) {
            if (!listed.contains(entry.Name().toCaseFolded()) &&
                ThisAppModule::isDicPossibleOrNot(Fi_Module::detail::ResolvedEntry(entry))) {
                addNew(entry);
            }
        }
    }

    if (DicPU->ListCount() == 0) {
        platform::MsgBox(QStringLiteral("No dictionary is available in this dictionary group !"));
        return;
    }
    DicItems.resize(DicPU->ListCount());
    DicPU->SetListIndex(0);
}

void MainWindow::WriteDictionaryGroupPref() {
    if (DictionaryGroupPrefFi.IsNull()) {
        return;
    }
    // Written whole into a new file that then takes the old one's place: a failed write leaves the old
    // file as it was.
    const QByteArray bytes = DictionaryGroupPref.join(QLatin1Char('\n')).toUtf8();
    platform::WholeFileWriter out(DictionaryGroupPrefFi.NativePath());
    if (!out.Open() || !out.Write(bytes) || !out.Commit()) {
        throw platform::IOException(QStringLiteral("The dictionary-group file \"%1\" could not be written: %2.")
                                        .arg(DictionaryGroupPrefFi.NativePath(), out.ErrorString()));
    }
}
