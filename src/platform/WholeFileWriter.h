#pragma once

#include "platform/FolderItem.h"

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
/// The name is known before the file exists: there is no moment at which a partial file stands in the folder
/// that Remove() would not take away.
class PartialFile {
  public:
    /// Makes the writer's new file under the name path with make() (true when it made it), the name known
    /// from before; false when Remove() came first, and then nothing is made. An empty path: a complete file
    /// given its final name, which no removal takes away once it is there.
    bool Make(const QString& path, const std::function<bool()>& make);
    /// The new file took its final name, or went.
    void Done();
    /// Removes the new file under its name now; after it the writer makes no file under any name, and its
    /// own end fails. Never waits for a write: at most for a file being made at that moment (its making is
    /// one step, the system's creation of an empty file), so that the file made is removed too.
    void Remove();

  private:
    std::mutex mutex_;
    QString path_;
    bool removed_ = false;
};

/// Writes one file whole under its name: the content goes into a new file beside it, which takes the
/// name's place in one step once everything is written. A failed or cancelled write leaves what stood
/// there as it was and no partial file behind. Where the file system allows it (Linux's O_TMPFILE), the
/// new file has no name until it is complete, so that even a process killed while it writes leaves nothing;
/// elsewhere it has a hidden name beside the file's.
///
/// A symbolic link at the name is replaced by the new file, never written through: a dictionary whose
/// "format" is a link to a file elsewhere gets a "format" of its own, and the file the link pointed to
/// stays as it was. A file replaced keeps its permissions; a new file gets the usual ones (umask).
class WholeFileWriter {
  public:
    /// temporaryPath, when given, is the new file's own name beside the path: it is made new (nothing that
    /// stands there is replaced), so that a caller can tell its own new files from any other file.
    explicit WholeFileWriter(const QString& path, const QString& temporaryPath = QString());
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    /// Starts the new file; false (with ErrorString) when it cannot be made.
    bool Open();
    /// Appends bytes; false when they could not all be written.
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    /// Puts the new file in the name's place; false when that failed (the old file then stays).
    bool Commit();
    /// Finishes the new file (on the disk, closed) without putting it in the name's place, for a caller
    /// that replaces several files together: returns its path, which the caller then renames over the name
    /// or removes; empty when it failed.
    QString Detach();
    /// Drops what was written; the name keeps what it had.
    void Cancel();
    /// Why the last step failed.
    QString ErrorString() const { return error_; }
    /// Tells `partial` the new file's name while it has one (call before Open).
    void SharePartialFile(std::shared_ptr<PartialFile> partial) { partial_ = std::move(partial); }
    /// Whether new files may be made unnamed; tests turn it off to follow the named way.
    static void AllowUnnamedFiles(bool allowed);

  private:
    bool Fail(const QString& reason);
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

    QString path_;
    QString chosenTemporaryPath_;
    QString temporaryPath_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool failed_ = false;
    QString error_;
    std::shared_ptr<PartialFile> partial_;
};

/// Replaces the file with the bytes (see WholeFileWriter). Throws IOException naming the file and the
/// reason when it cannot; the former file then stays as it was.
void WriteWholeFile(const FolderItem& file, const QByteArray& bytes);

/// Copies a file's content and permissions to the target path through a WholeFileWriter: the target
/// changes only once the whole content is there, and a link at the target's name is replaced. False,
/// with what went wrong in failure, when the source cannot be read or the target written. A stop asked for
/// is seen between two chunks: the copy then ends false with no failure, and the target stays as it was.
bool CopyWholeFile(const QString& sourcePath, const QString& targetPath, QString& failure, std::stop_token stop = {},
                   std::shared_ptr<PartialFile> partial = nullptr);

}  // namespace platform
