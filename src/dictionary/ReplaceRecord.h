#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

/// The record that a replacement of several index files keeps in their folder while it runs, and the names
/// of the files a replacement makes. A dictionary folder comes from anywhere (copied, unzipped, shared), so a
/// record found there is obeyed only when it can be nothing but a replacement's own: it names only the
/// folder's index files, their numbered backups and new or former files under the replacement's own names,
/// which carry the random mark written in the record; no user's file has such a name.
namespace dictionary {

/// One file of a replacement, by its names in the folder.
struct RecordedFile {
    QString target;     ///< the index file
    QString temporary;  ///< its new content, until it takes the target's name
    QString kept;       ///< the former file's second name; empty when there was no former file
    bool keptIsBackup = false;
};

struct ReplaceRecord {
    bool forward = true;  ///< finish the replacement; false: undo it
    QString mark;         ///< the random part of the names of the replacement's own files
    std::vector<RecordedFile> files;
};

/// The record's name in the folder.
extern const QString kRecordName;

/// A fresh random mark for one replacement.
QString NewMark();
/// The name of a file's new content while the replacement runs.
QString TemporaryName(const QString& file, const QString& mark);
/// The hidden second name of a former file that is kept only while the replacement runs.
QString FormerName(const QString& file, const QString& mark);

/// Whether the name is one of the index files (VelDicHeadWord, VelDicImage, VelDicTOC, VelDicPimg,
/// format), in any letter case.
bool IsIndexFileName(const QString& name);
/// Whether the name is one a replacement gives the new or former files it makes (of an index file or of
/// the record), whatever the mark.
bool IsReplacementName(const QString& name);

QByteArray RecordBytes(const ReplaceRecord& record);

enum class RecordState {
    Absent,      ///< there is no record
    Obeyable,    ///< a replacement's own record, every file it names a plain file or absent
    Refused,     ///< anything else at the record's name: not obeyed
    Unreadable,  ///< a plain file that could not be read (reason says why)
};
/// The record in the open folder.
RecordState ReadRecord(int folder, ReplaceRecord& record, QString& reason);

/// The mark of the record in the open folder; empty when there is none that can be read.
QString RecordMark(int folder);

/// Moves what stands at the record's name in the open folder aside, under a name that says it was not
/// obeyed, so that the folder's files stay as they are and a later replacement can write its own record.
/// Replaces nothing.
void SetRecordAside(int folder);

}  // namespace dictionary
