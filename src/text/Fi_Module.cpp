/*
 * Finds or makes the preference container and builds file names not yet used in a folder.
 * pFiMod_UserPrefContainer is the one shared state: mFiMod_OpenThisModule sets it, or leaves it
 * null after telling the user. UniqueName applies the naming rule against a taken() test. The
 * FolderItem overloads test each candidate by asking the folder for that child. The descriptor
 * overload lists the folder once and compares case-folded names.
 */
#include "text/Fi_Module.h"

#include "platform/Dialogs.h"
#include "platform/FolderDescriptor.h"
#include "platform/KnownFolders.h"
#include "platform/PlatformErrors.h"

#include <QByteArray>
#include <QSet>
#include <functional>

namespace Fi_Module {

FolderItem pFiMod_UserPrefContainer;

namespace {

// The byte limit a shortened or numbered name is cut to.
constexpr qsizetype kMaxNameBytes = 31;

// The first maxBytes bytes of a UTF-8 text, moved back to a character boundary so no character is cut
// in two. A negative count keeps nothing.
QByteArray Utf8Prefix(const QByteArray& bytes, qsizetype maxBytes) {
    if (maxBytes <= 0) {
        return {};
    }
    if (bytes.size() <= maxBytes) {
        return bytes;
    }
    qsizetype cut = maxBytes;
    // UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them puts the cut
    // before a lead byte. For "aé" (61 C3 A9) with maxBytes 2, bytes[2] is A9, so cut becomes 1
    // and "a" is kept.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return bytes.left(cut);
}

// "." and ".." always stand in a folder; an empty candidate names nothing and is passed over.
bool IsTaken(const FolderItem& folder, const QByteArray& name) {
    if (name == "." || name == "..") {
        return true;
    }
    return folder.Child(QString::fromUtf8(name)).Exists();
}

/// The first name of the rule that taken() says is free.
QString UniqueName(const QString& name, const std::function<bool(const QByteArray&)>& taken) {
    const QByteArray given = name.toUtf8();
    if (!taken(given)) {
        return name;
    }

    const QString extension = mFiMod_GetExtensionFromFileName(name);
    const QByteArray dotted = extension.isEmpty() ? QByteArray() : "." + extension.toUtf8();
    QByteArray base = mFiMod_RemoveExtesionFromFileName(name).toUtf8();
    // Only the base is cut, so the extension is kept whole. A 30-byte base with ".txt" makes 34
    // bytes, so the base is cut to 27.
    if (base.size() + dotted.size() > kMaxNameBytes) {
        base = Utf8Prefix(base, kMaxNameBytes - dotted.size());
    }

    const QByteArray shortened = base + dotted;
    // An empty result, such as a base cut to nothing with no extension, is not offered as a name.
    if (!shortened.isEmpty() && !taken(shortened)) {
        return QString::fromUtf8(shortened);
    }

    // Numbers are tried from 1 upward; the loop ends only when taken() finds a candidate free.
    for (qint64 n = 1;; ++n) {
        const QByteArray number = QByteArray::number(n);
        QByteArray candidate = base + "_" + number + dotted;
        if (candidate.size() > kMaxNameBytes) {
            // The 1 is the underscore's byte. With ".txt" and number 12, the base keeps at most 31
            // − 1 − 2 − 4 = 24 bytes.
            candidate = Utf8Prefix(base, kMaxNameBytes - 1 - number.size() - dotted.size()) + "_" + number + dotted;
        }
        if (!taken(candidate)) {
            return QString::fromUtf8(candidate);
        }
    }
}

}  // namespace

void mFiMod_OpenThisModule() {
    using platform::GetSpecialFolder;
    using platform::SpecialFolder;
    try {
        // The folders are tried in order: Preferences, then "Application Data" beside the Desktop
        // folder, then the application's own folder.
        FolderItem base = GetSpecialFolder(SpecialFolder::Preferences);
        if (base.IsNull()) {
            FolderItem desktop = GetSpecialFolder(SpecialFolder::Desktop);
            if (!desktop.IsNull()) {
                FolderItem parent = desktop.Parent();
                if (parent.IsNull()) {
                    throw platform::NilObjectException(QStringLiteral("the Desktop folder has no parent"));
                }
                try {
                    base = parent.Child(QStringLiteral("Application Data"));
                } catch (const platform::NilObjectException&) {
                    base = FolderItem();
                }
                if (base.IsNull()) {
                    pFiMod_UserPrefContainer = FolderItem();
                    platform::MsgBox(
                        QStringLiteral("mFiMod_OpenThisModule::Application Dataフォルダが見つかりません。"));
                    return;
                }
            } else {
                base = GetSpecialFolder(SpecialFolder::ApplicationFolder);
                if (base.IsNull()) {
                    throw platform::NilObjectException(QStringLiteral("no folder holds the application"));
                }
            }
        }
        pFiMod_UserPrefContainer = base.Child(QStringLiteral("Tamlin_SoftWare"));
        // The folder is made only when it does not stand there already.
        if (!pFiMod_UserPrefContainer.Exists()) {
            pFiMod_UserPrefContainer.CreateAsFolder();
        }
    } catch (const platform::NilObjectException&) {
        pFiMod_UserPrefContainer = FolderItem();
        platform::MsgBox(QStringLiteral("Error: mFiMod_OpenThisModule "));
    }
}

QString mFiMod_GetExtensionFromFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return {};
    }
    return name.mid(dot + 1);
}

QString mFiMod_RemoveExtesionFromFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return name;
    }
    return name.left(dot);
}

QString mFiMod_GetUniqueFileName(const QString& name, const FolderItem& folder) {
    // A null folder throws before any candidate is tried.
    if (folder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("mFiMod_GetUniqueFileName: no folder"));
    }
    return UniqueName(name, [&folder](const QByteArray& candidate) { return IsTaken(folder, candidate); });
}

QString mFiMod_GetUniqueFileNameAt(const QString& name, int folder) {
    // Listed once: a folder of many backups is not listed again for every number tried.
    QSet<QString> names;
    for (const QString& entry : platform::EntryNamesAt(folder)) {
        // Case-folded, so an entry that differs only in letter case counts as taking the name.
        names.insert(entry.toCaseFolded());
    }
    return UniqueName(name, [&names](const QByteArray& candidate) {
        return candidate == "." || candidate == ".." || names.contains(QString::fromUtf8(candidate).toCaseFolded());
    });
}

QString mFiMod_GetUniqueFileName(const QString& name, const QString& folderPath) {
    return mFiMod_GetUniqueFileName(name, FolderItem(folderPath));
}

QString mFiMod_GetUniqueFileName(const QString& name, const QFileInfo& folder) {
    // An empty path becomes the null item, so the overload above throws for it.
    return mFiMod_GetUniqueFileName(name, folder.filePath().isEmpty() ? FolderItem() : FolderItem(folder));
}

}  // namespace Fi_Module
