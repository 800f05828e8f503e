#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

/// Builders of dictionary folders and their page sources, for the tests and for the sample dictionary
/// group that the program's run command opens. They need a QGuiApplication (fonts for PDFs and pictures).
namespace sample_data {

/// One entry of a zip archive; a name ending in "/" is a folder entry (its bytes are ignored).
struct ZipItem {
    QString name;
    QByteArray bytes;
};
/// Writes a zip archive with the entries in the given order (deflated). False when it cannot be written.
bool WriteZip(const QString& path, const std::vector<ZipItem>& items);

/// Bytes that compress little (numbers in no pattern a compressor finds quickly), at least `size` of them.
QByteArray PoorlyCompressible(int size);
/// Turns over bytes of the stored data of the archive's first entry, which must hold at least 400 stored
/// bytes, so that reading it back fails while the archive's listing stays whole. False on failure.
bool DamageFirstEntry(const QString& path);

/// A page picture showing the lines of text, encoded in the format ("PNG", "JPG").
QByteArray PagePicture(const QStringList& lines, const char* format = "PNG", QSize size = QSize(420, 595));

/// Writes a PDF with one page per element; each page carries its lines as real text. False on failure.
bool WritePagesPdf(const QString& path, const std::vector<QStringList>& pages);

/// Writes a text file whole (folders made), every line ended by LF. False on failure.
bool WriteLines(const QString& path, const QStringList& lines);

/// The description of one dictionary of a sample group.
struct SampleDictionary {
    QString folderName;        ///< the dictionary's folder name, e.g. "Lexicon Latinum"
    QStringList headwords;     ///< every headword of the book in ascending byte order
    int headwordsPerPage = 3;  ///< headwords printed on one page
    enum class Source { Pdf, ZipOfPictures } source = Source::Pdf;
    QString sourceBaseName;              ///< "Lexicon" gives mImg/Lexicon.pdf or mImg/Lexicon.zip
    QString language;                    ///< a language marker file to write ("Greek"), or empty
    bool writeIndexFiles = true;         ///< false leaves only mImg, so the program generates the index files
    bool withContentsAndErrata = false;  ///< a VelDicTOC and one erratum page (mPimg/e1/Note.html)
};

/// Writes one dictionary folder inside groupFolder. False on failure.
bool WriteSampleDictionary(const QString& groupFolder, const SampleDictionary& dictionary);

/// Writes "DictionaryGroupFolder" inside target with the groups "1 Latin" and "2 Greek"; returns its path,
/// or an empty text on failure.
QString WriteSampleDictionaryGroups(const QString& target);

}  // namespace sample_data
