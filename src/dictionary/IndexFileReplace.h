#pragma once

#include "platform/FolderItem.h"
#include "platform/FolderLock.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

/// Replacing index files so that nothing is ever lost: the new contents are written beside the files
/// first, the former files are kept under a second name before any of them changes, and the files of one
/// save are replaced together or not at all.
namespace dictionary {

/// The file operations a replacement is made of, each on names in one open folder. The program uses the real
/// ones; a test puts a double in their place to fail at any step. Every operation but Remove throws
/// platform::IOException on failure.
class FileOperations {
  public:
    virtual ~FileOperations() = default;
    /// Writes the bytes into the new file temporary beside target (same folder, so a rename can replace
    /// target in one step), flushed to the disk, with target's permissions when target is a plain file.
    /// Never replaces anything already at temporary.
    virtual void WriteTemporary(int folder, const QString& target, const QString& temporary,
                                const QByteArray& bytes) = 0;
    /// Gives the file (a link as the link) the second name to: a hard link, or, where the file system
    /// refuses one, a copy of a plain file no larger than an index file can be. Never replaces anything
    /// already at to.
    virtual void Link(int folder, const QString& from, const QString& to) = 0;
    /// Renames from to to in one step, replacing what stands at to (a link itself, never what it points to).
    virtual void Rename(int folder, const QString& from, const QString& to) = 0;
    /// Removes a name; false when it could not.
    virtual bool Remove(int folder, const QString& name) = 0;
    /// Takes the folder for one replacement or recovery, never waiting: while the hold lives, no other
    /// window or program replaces files in it or finishes what it finds there. nullptr when another holds it.
    virtual std::unique_ptr<platform::FolderLock> HoldFolder(int folder) { return platform::FolderLock::Take(folder); }
};

/// The operations of the system.
class SystemFileOperations : public FileOperations {
  public:
    void WriteTemporary(int folder, const QString& target, const QString& temporary, const QByteArray& bytes) override;
    void Link(int folder, const QString& from, const QString& to) override;
    void Rename(int folder, const QString& from, const QString& to) override;
    bool Remove(int folder, const QString& name) override;

  protected:
    /// Gives the file (a link as the link) a second name as a hard link: 0, or the system's error number.
    virtual int HardLink(int folder, const QString& from, const QString& to);
};

/// The operations in use: the real ones unless a test has installed others.
FileOperations& fileOperations();
/// Installs the operations to use (not owned; nullptr goes back to the real ones).
void InstallFileOperations(FileOperations* operations);

/// One file of a replacement.
struct IndexFileChange {
    /// The file to replace, under the spelling it has in its folder (or the name to create).
    FolderItem file;
    QByteArray bytes;
    /// Keep the former file under its backup name: its name, "_" and the smallest free number in its
    /// folder ("VelDicHeadWord" gives "VelDicHeadWord_1", then "VelDicHeadWord_2").
    bool keepBackup = false;
};

/// Replaces the index files (all in one folder) in order, all or none, also for whoever opens the folder
/// after a crash or a power cut at any step. The folder is reached once, by its path as it stands when the
/// replacement begins, and every step happens below that descriptor: a folder moved aside meanwhile, with
/// a link to another folder put at its place, gets the whole replacement, and the other folder nothing. The
/// folder is held the whole time (FileOperations::HoldFolder), so a second window or program that saves into
/// it meanwhile is refused, never mixed in.
/// 1. what an earlier replacement cut off left in the folder is dealt with first (FinishInterruptedReplace),
///    and the new and former files such a replacement left behind under its own names are removed; no
///    other file is ever removed;
/// 2. every new content is written to a temporary file beside its file and flushed to the disk; a failure
///    removes them again and nothing else has happened;
/// 3. when several files change, an intent file (the record) is written that names them all, so that the
///    replacement can be finished from here on by whoever finds it cut off;
/// 4. every existing file gets its second name (its backup name, or a hidden name when no backup is
///    kept), so it never goes missing from its own name; a failure removes those names and the temporary
///    files again;
/// 5. the temporary files are renamed over the files one after the other; when one fails, the files
///    already replaced get their former content back (a file that was new is removed);
/// 6. the folder is flushed to the disk, then the intent file removed.
/// Each failure throws platform::IOException, whose message says what failed and that nothing was
/// changed (or, should putting a file back fail too, where its former content is). Where another
/// program finished this replacement meanwhile (a file system that keeps no holds), nothing is undone and
/// no backup removed: the replacement counts as done when every file holds its new content, otherwise the
/// message says which do. A link at a file's name is replaced by the new file; what it points to is never
/// written. Returns the backups made.
std::vector<FolderItem> ReplaceIndexFiles(const std::vector<IndexFileChange>& changes);
/// The same in the open folder, reached earlier by the caller: the changes' file items give the names, and the
/// paths that messages and the backups returned show.
std::vector<FolderItem> ReplaceIndexFiles(int folder, const std::vector<IndexFileChange>& changes);

/// Finishes a replacement of index files in the folder that a crash cut off (or undoes one that was being
/// undone), so that the folder holds the former files or the new ones, never some of each. Returns whether
/// there was one. A record that is not a replacement's own (see ReplaceRecord.h) changes nothing: it is set
/// aside and the folder stays as it is. A replacement still running in another window or program is left
/// to it. Throws platform::IOException when the files cannot be put right (the intent then stays, for the
/// next attempt).
bool FinishInterruptedReplace(const FolderItem& folder);

/// The bytes of lines written as an index file: UTF-8, each line ended by LF, or with no LF after the last
/// when lastLineEnd is false.
QByteArray IndexFileBytes(const QStringList& lines, bool lastLineEnd = true);

}  // namespace dictionary
