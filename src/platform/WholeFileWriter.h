#pragma once

#include "platform/Descriptor.h"
#include "platform/FolderItem.h"

#include <sys/types.h>
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace platform {

/// The name that a new file has while it is written, shared with the thread that waits for the write: the
/// program's end does not wait for a write beside the window, and a partial file must not stay behind in
/// the user's folder. Where the file system has unnamed files, a file being written has no name at all.
///
/// The name is known before the file exists, together with the folder it is made in (a descriptor of its
/// own): there is no moment at which a partial file stands in the folder that Remove() would not take away,
/// and it is taken from that folder even when the folder was moved aside and another put at its place.
class PartialFile {
  public:
    /// Makes the writer's new file under the name in the folder with make() (true when it made it), the name
    /// known from before. Returns 0 when it was made, otherwise why not: ECANCELED when Remove() came first
    /// (and then nothing is made), or the error of make() (errno). An empty name: a complete file given its
    /// final name, which no removal takes away once it is there.
    int Make(int folder, const QString& name, const std::function<bool()>& make);
    /// The new file took its final name, or went.
    void Done();
    /// Removes the new file under its name now; after it the writer makes no file under any name, and its
    /// own end fails. Never waits for a write: at most for a file being made at that moment (its making is
    /// one step, the system's creation of an empty file), so that the file made is removed too.
    void Remove();

  private:
    std::mutex mutex_;
    Descriptor folder_;
    QString name_;
    bool removed_ = false;
};

/// Writes one file whole under its name: the content goes into a new file beside it, which takes the
/// name's place in one step once everything is written. A failed or cancelled write leaves what stood
/// there as it was and no partial file behind. Where the file system allows it (Linux's O_TMPFILE), the
/// new file has no name until it is complete, so that even a process killed while it writes leaves nothing;
/// elsewhere it has a hidden name beside the file's.
///
/// Every step happens below one descriptor of the file's folder: the caller's, or one opened by the folder's
/// path once, at Open(). Moving the folder aside meanwhile and putting a link to another folder at its
/// place neither redirects the file nor strands the new one.
///
/// A symbolic link at the name is replaced by the new file, never written through: a dictionary whose
/// "format" is a link to a file elsewhere gets a "format" of its own, and the file the link pointed to
/// stays as it was. A file replaced keeps its permissions; a new file gets the usual ones (umask).
class WholeFileWriter {
  public:
    /// temporaryPath, when given, is the new file's own name beside the path (in the same folder): it is made
    /// new (nothing that stands there is replaced), so that a caller can tell its own new files from any
    /// other file.
    explicit WholeFileWriter(const QString& path, const QString& temporaryPath = QString());
    /// The file of that name in the open folder, which the caller keeps open while the writer lives;
    /// temporaryName as above.
    WholeFileWriter(int folder, const QString& name, const QString& temporaryName = QString());
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    /// Starts the new file; false (with ErrorString) when it cannot be made.
    bool Open();
    /// Appends bytes; false when they could not all be written.
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    /// Gives the new file these permissions in place of the former file's; false when it cannot.
    bool KeepMode(mode_t mode);
    /// Puts the new file in the name's place; false when that failed (the old file then stays).
    bool Commit();
    /// Finishes the new file (on the disk, closed) without putting it in the name's place, for a caller
    /// that replaces several files together: returns its name in the folder, which the caller then renames
    /// over the name or removes; empty when it failed.
    QString Detach();
    /// Drops what was written; the name keeps what it had.
    void Cancel();
    /// Why the last step failed.
    QString ErrorString() const { return error_; }
    /// Tells `partial` the new file's name while it has one (call before Open).
    void SharePartialFile(std::shared_ptr<PartialFile> partial) { partial_ = std::move(partial); }
    /// Whether new files may be made unnamed; tests turn it off to follow the named way, as on a file system
    /// without unnamed files.
    static void AllowUnnamedFiles(bool allowed);

  private:
    bool Fail(const QString& reason);
    bool OpenFolder();
    bool OpenUnnamed();
    /// Gives the unnamed file the name; errno tells why not.
    bool LinkUnnamed(const QString& name) const;
    /// Gives the unnamed file a free hidden name beside the file's; empty (with the reason kept) when none.
    QString LinkUnderHiddenName();
    /// Makes a file under a hidden name beside the file's (the named way), known to the partial file before
    /// it is made; with the reason kept when none could be made.
    bool OpenUnderHiddenName();
    /// Makes the new file under the name with make(), through the partial file when there is one; false
    /// when it was not made, errno telling why (ECANCELED: the write was stopped).
    bool MakeNamed(const QString& name, const std::function<bool()>& make);
    QString HiddenName() const;
    void Unlink(const QString& name) const;

    /// The folder's path, for a writer made from a path: opened at Open().
    QString folderPath_;
    Descriptor ownFolder_;
    int folder_ = -1;
    QString name_;
    QString chosenTemporaryName_;
    QString temporaryName_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool failed_ = false;
    QString error_;
    std::shared_ptr<PartialFile> partial_;
};

/// Replaces the file with the bytes (see WholeFileWriter). Throws IOException naming the file and the
/// reason when it cannot; the former file then stays as it was.
void WriteWholeFile(const FolderItem& file, const QByteArray& bytes);

/// Copies a file's content and permissions to the file of that name in the open folder through a
/// WholeFileWriter: the target changes only once the whole content is there, and a link at the target's name
/// is replaced. shownTarget is the target's path as the user knows it, for the failure. False, with what
/// went wrong in failure, when the source cannot be read or the target written. A stop asked for is seen
/// between two chunks: the copy then ends false with no failure, and the target stays as it was.
bool CopyWholeFile(const QString& sourcePath, int targetFolder, const QString& targetName, const QString& shownTarget,
                   QString& failure, std::stop_token stop = {}, std::shared_ptr<PartialFile> partial = nullptr);
/// Tests hold copies at a point of their own: the hook runs in the copying thread after each chunk written,
/// with the target's name, so that a test can act on the folders while a file is half copied. An empty hook
/// lets copies run.
void SetCopyChunkHook(std::function<void(const QString& targetName)> hook);

/// The same to the target's path (its folder reached by that path once).
bool CopyWholeFile(const QString& sourcePath, const QString& targetPath, QString& failure, std::stop_token stop = {},
                   std::shared_ptr<PartialFile> partial = nullptr);

}  // namespace platform
