/*
 * Names the files a multi-file index replacement makes, writes its record as tab-separated,
 * percent-encoded lines, and reads a record back from a folder given as a descriptor. ReadRecord
 * checks in order: a stat that does not follow links, a size limit, a full parse, then a check
 * that each named file is plain or absent; only a record passing all of these is Obeyable. The
 * random mark on the record's third line ties it together, since Parse refuses any file line whose
 * temporary or former name was not built from that mark. SetRecordAside renames a refused record
 * without overwriting anything.
 */
#include "dictionary/ReplaceRecord.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <cerrno>
#include <cstdio>

namespace dictionary {

const QString kRecordName = QStringLiteral(".folivant2-replacing");

namespace {

const QByteArray kHeader = "Folivant2 index replacement";
const QByteArray kMarkField = "save";
// Sixteen hex digits hold one 64-bit number, and NewMark pads every mark to this width.
constexpr int kMarkLength = 16;
// 65536 bytes: a larger file at the record's name is refused unread.
constexpr qint64 kRecordLimit = 1 << 16;

const QString kNewPart = QStringLiteral(".folivant2-new-");
const QString kFormerPart = QStringLiteral(".folivant2-old-");

bool IsMark(const QString& text) {
    static const QRegularExpression mark(QStringLiteral("^[0-9a-f]{%1}$").arg(kMarkLength));
    return mark.match(text).hasMatch();
}

/// Whether nothing stands at the name or a plain file does (never a link, a folder, a FIFO or a device).
bool PlainOrAbsent(int folder, const QString& name) {
    struct stat st {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only ENOENT counts as absent; any other stat failure makes the name count as neither
        // plain nor absent.
        return errno == ENOENT;
    }
    return S_ISREG(st.st_mode);
}

/// A backup name of the file: its name, "_" and a number.
bool IsBackupName(const QString& kept, const QString& file) {
    // A backup number runs from 1 to 999999999 without a leading zero: "VelDicTOC_12" passes,
    // while "VelDicTOC_0" and "VelDicTOC_012" fail.
    static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{0,8}$"));
    const QString prefix = file + QLatin1Char('_');
    return kept.startsWith(prefix) && number.match(kept.mid(prefix.size())).hasMatch();
}

bool IsOwnEntry(const RecordedFile& file, const QString& mark) {
    // The temporary name must be exactly the one built from this target and mark, so a line cannot
    // point the replacement at any other file.
    if (!IsIndexFileName(file.target) || file.temporary != TemporaryName(file.target, mark)) {
        return false;
    }
    if (file.kept.isEmpty()) {
        return !file.keptIsBackup;
    }
    return file.keptIsBackup ? IsBackupName(file.kept, file.target) : file.kept == FormerName(file.target, mark);
}

/// The record in the bytes when it is a replacement's own; false for anything else.
bool Parse(const QByteArray& bytes, ReplaceRecord& record) {
    // The text must end in a newline, so a record cut short while written is refused; the empty
    // piece after that last newline is dropped.
    if (!bytes.endsWith('\n')) {
        return false;
    }
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    // There are at least four lines: header, direction, mark and one or more files.
    if (lines.size() < 4 || lines[0] != kHeader || (lines[1] != "forward" && lines[1] != "undo")) {
        return false;
    }
    const QList<QByteArray> markFields = lines[2].split('\t');
    if (markFields.size() != 2 || markFields[0] != kMarkField || !IsMark(QString::fromLatin1(markFields[1]))) {
        return false;
    }
    record.forward = lines[1] == "forward";
    record.mark = QString::fromLatin1(markFields[1]);
    record.files.clear();
    QSet<QString> targets;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != 4 || (fields[3] != "0" && fields[3] != "1")) {
            return false;
        }
        RecordedFile file{QUrl::fromPercentEncoding(fields[0]), QUrl::fromPercentEncoding(fields[1]),
                          QUrl::fromPercentEncoding(fields[2]), fields[3] == "1"};
        // Targets are compared lowercased, so "VelDicTOC" and "veldictoc" on two lines refuse the
        // whole record.
        if (!IsOwnEntry(file, record.mark) || targets.contains(file.target.toLower())) {
            return false;
        }
        targets.insert(file.target.toLower());
        record.files.push_back(file);
    }
    return true;
}

}  // namespace

QString NewMark() {
    // Hex digits come out lowercase, as IsMark requires, and zeros pad on the left: 0xabc gives
    // "0000000000000abc".
    return QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(kMarkLength, QLatin1Char('0'));
}

QString TemporaryName(const QString& file, const QString& mark) {
    return QLatin1Char('.') + file + kNewPart + mark;
}

QString FormerName(const QString& file, const QString& mark) {
    return QLatin1Char('.') + file + kFormerPart + mark;
}

bool IsIndexFileName(const QString& name) {
    for (const char* index : {"VelDicHeadWord", "VelDicImage", "VelDicTOC", "VelDicPimg", "format"}) {
        if (name.compare(QLatin1String(index), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool IsReplacementName(const QString& name) {
    static const QRegularExpression own(
        QStringLiteral("^\\.(.+)\\.folivant2-(new|old)-[0-9a-f]{%1}$").arg(kMarkLength));
    const QRegularExpressionMatch match = own.match(name);
    // The record's own name is compared exactly, while index names match in any case.
    return match.hasMatch() && (IsIndexFileName(match.captured(1)) || match.captured(1) == kRecordName);
}

QByteArray RecordBytes(const ReplaceRecord& record) {
    QByteArray bytes = kHeader + '\n' + (record.forward ? "forward" : "undo") + '\n';
    // The mark has a line of its own, two fields long, so that the lines of the files stay as they were.
    bytes += kMarkField + '\t' + record.mark.toLatin1() + '\n';
    for (const RecordedFile& file : record.files) {
        // Percent-encoding turns a tab or newline inside a name into %09 or %0A, so Parse still
        // splits fields and lines where RecordBytes put them.
        bytes += QUrl::toPercentEncoding(file.target) + '\t' + QUrl::toPercentEncoding(file.temporary) + '\t' +
                 QUrl::toPercentEncoding(file.kept) + '\t' + (file.keptIsBackup ? '1' : '0') + '\n';
    }
    return bytes;
}

RecordState ReadRecord(int folder, ReplaceRecord& record, QString& reason) {
    struct stat st {};
    if (::fstatat(folder, QFile::encodeName(kRecordName).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return RecordState::Absent;
        }
        reason = QString::fromLocal8Bit(strerror(errno));
        return RecordState::Unreadable;
    }
    // A link could lead to a record written for another folder; a FIFO would never be read to its end.
    if (!S_ISREG(st.st_mode) || st.st_size > kRecordLimit) {
        return RecordState::Refused;
    }
    QByteArray bytes;
    // The read is held to the same limit and refuses links again, besides the stat above.
    if (!platform::ReadRegularFileAt(folder, kRecordName, kRecordLimit, bytes, reason, platform::Links::Refuse)) {
        return RecordState::Unreadable;
    }
    if (!Parse(bytes, record)) {
        return RecordState::Refused;
    }
    for (const RecordedFile& file : record.files) {
        // An empty kept name means there was no former file, so it is skipped.
        for (const QString& name : {file.target, file.temporary, file.kept}) {
            if (!name.isEmpty() && !PlainOrAbsent(folder, name)) {
                return RecordState::Refused;
            }
        }
    }
    return RecordState::Obeyable;
}

QString RecordMark(int folder) {
    QByteArray bytes;
    QString reason;
    ReplaceRecord record;
    // Unlike ReadRecord, the file is not checked by stat and its named files are not checked at
    // all; any read or parse failure gives an empty mark.
    if (!platform::ReadRegularFileAt(folder, kRecordName, kRecordLimit, bytes, reason, platform::Links::Refuse) ||
        !Parse(bytes, record)) {
        return {};
    }
    return record.mark;
}

void SetRecordAside(int folder) {
    const QByteArray from = QFile::encodeName(kRecordName);
    const QString aside = kRecordName + QStringLiteral(".not-obeyed");
    // Tries ".folivant2-replacing.not-obeyed", then the same name with 2 to 99 appended.
    // RENAME_NOREPLACE never overwrites, and the loop stops at the first success or at any error
    // other than EEXIST. When all 99 names are taken, the record stays where it was.
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? aside : aside + QString::number(n);
        if (::renameat2(folder, from.constData(), folder, QFile::encodeName(name).constData(), RENAME_NOREPLACE) == 0 ||
            errno != EEXIST) {
            return;
        }
    }
}

}  // namespace dictionary
