#pragma once

#include <QByteArray>
#include <QString>

/// Reading a small file of the program's own kinds (preferences, index files, erratum pages) without ever
/// waiting on something that only looks like a file: a FIFO, a device or a socket at the name is refused
/// before a byte is read, and a file larger than its kind can be is refused before it is loaded.
namespace platform {

/// The largest file each kind may be; anything larger is not a file of that kind.
namespace FileLimit {
constexpr qint64 kPreferences = 1 << 20;      ///< window geometry and state files
constexpr qint64 kGroup = 4 << 20;            ///< a group's dictionary list
constexpr qint64 kIndex = 32 << 20;           ///< VelDicHeadWord, VelDicImage, VelDicTOC, VelDicPimg, format
constexpr qint64 kErratumPage = 4 << 20;      ///< an erratum page (HTML)
constexpr qint64 kErratumPicture = 32 << 20;  ///< a picture inside an erratum page
}  // namespace FileLimit

/// Whether a link at the name is followed to the file it points to, or refused as no file of its own.
enum class Links { Follow, Refuse };

/// Whether the path (a link followed) names a regular file. Never opens it, so it never blocks.
bool IsRegularFile(const QString& path);

/// Reads the whole file when it is a regular file (a link to one is followed unless links says otherwise)
/// of at most limit bytes. Otherwise returns false and says why in reason ("it is not a regular file",
/// "it is a link", "it is larger than …", or the system's error), in words that can follow
/// "The file "x" could not be read: ".
bool ReadRegularFile(const QString& path, qint64 limit, QByteArray& bytes, QString& reason,
                     Links links = Links::Follow);

/// ReadRegularFile of the file of that name in the open folder.
bool ReadRegularFileAt(int folder, const QString& name, qint64 limit, QByteArray& bytes, QString& reason,
                       Links links = Links::Follow);

/// Copies a regular file (never a link, a FIFO or a device) of at most limit bytes to the new name to;
/// what already stands there is never replaced. The copy has the file's permissions and is on the disk
/// when this returns. Otherwise returns false, with reason as ReadRegularFile gives it, and no copy.
bool CopyRegularFile(const QString& from, const QString& to, qint64 limit, QString& reason);
/// CopyRegularFile between two names in the open folder.
bool CopyRegularFileAt(int folder, const QString& from, const QString& to, qint64 limit, QString& reason);

/// ReadRegularFile, throwing IOException "The file "path" could not be read: reason." on failure.
QByteArray ReadRegularFileOrThrow(const QString& path, qint64 limit);

}  // namespace platform
