/*
 * Builds sample dictionary folders on disk: a page source, which is either a PDF of text pages or
 * a zip of PNG page pictures, plus line-based index files beside it. WriteSampleDictionary sorts
 * the headwords and splits them into pages. It writes the source through WritePagesPdf, or through
 * PagePicture and WriteZip, and then writes the index files with WriteLines.
 * WriteSampleDictionaryGroups calls it for four fixed dictionaries in two groups. WriteZip,
 * PoorlyCompressible and DamageFirstEntry also work alone, for making archives, including ones
 * whose first entry can no longer be read back.
 */
#include "support/SampleDictionaries.h"

#include "support/PdfFixture.h"

#include <zip.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace sample_data {

// An entry that fails marks the whole write as failed, but the loop goes on through every item; on
// failure the archive is discarded, so none of the changes are written.
bool WriteZip(const QString& path, const std::vector<ZipItem>& items) {
    // The mkpath result is not checked; a folder that cannot be made shows up as zip_open failing.
    QDir().mkpath(QFileInfo(path).path());
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        return false;
    }
    bool ok = true;
    // libzip reads the buffers only when the archive is closed: they must live until then.
    std::vector<QByteArray> names;
    // Because of the reserve, push_back never reallocates the vector, so the reference taken to
    // its last element stays valid while it is used.
    names.reserve(items.size());
    for (const ZipItem& item : items) {
        names.push_back(item.name.toUtf8());
        const QByteArray& name = names.back();
        if (item.name.endsWith(QLatin1Char('/'))) {
            // The folder is added under its name without the trailing '/'; the `ok &&` skips the
            // call once an earlier entry has failed.
            ok = ok && zip_dir_add(archive, name.left(name.size() - 1).constData(), ZIP_FL_ENC_UTF_8) >= 0;
            continue;
        }
        // The source points into the caller's item bytes (freep 0, so libzip will not free them),
        // so the items must outlive zip_close.
        zip_source_t* source = zip_source_buffer(archive, item.bytes.constData(), item.bytes.size(), 0);
        if (!source) {
            ok = false;
            continue;
        }
        // ZIP_FL_OVERWRITE lets a later item replace an earlier one of the same name. When the add
        // fails the source still belongs to us and must be freed; once it is added, the archive
        // owns it.
        if (zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            ok = false;
        }
    }
    if (!ok) {
        zip_discard(archive);
        return false;
    }
    // Closing is when libzip reads the buffers and writes the file, so its result is the final
    // verdict.
    return zip_close(archive) == 0;
}

// Appends (i·7919 mod 100003) followed by ';' until there are at least `size` bytes: i = 0..2 give
// "0;7919;15838;". The result can overshoot `size` by less than one chunk.
QByteArray PoorlyCompressible(int size) {
    QByteArray bytes;
    for (qint64 i = 0; bytes.size() < size; ++i) {
        bytes += QByteArray::number(i * 7919 % 100003) + ';';
    }
    return bytes;
}

// Reads the whole file and expects it to begin with a zip local file header.
bool DamageFirstEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.size() < 30) {
        return false;
    }
    // Reads a little-endian 16-bit field at the given offset.
    const auto le16 = [&](int at) { return static_cast<uchar>(bytes[at]) | static_cast<uchar>(bytes[at + 1]) << 8; };
    // The first local header: its data follows the fixed 30 bytes, the name and the extra field.
    const int data = 30 + le16(26) + le16(28);
    // The check keeps the inverted range inside the file; the first 100 data bytes are left
    // untouched.
    if (bytes.size() < data + 400) {
        return false;
    }
    // Example: with a 10-byte name and no extra field, data = 30 + 10 + 0 = 40, and bytes 140 to
    // 439 are inverted.
    for (int i = data + 100; i < data + 400; ++i) {
        bytes[i] = static_cast<char>(~bytes[i]);
    }
    // The size does not change, so writing every byte from offset 0 replaces the contents without
    // any need to truncate.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Paints the lines in 18-point serif on a cream background, starting 60 pixels down and 34 apart,
// then encodes the image with Qt's image writer.
QByteArray PagePicture(const QStringList& lines, const char* format, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xEC, 0xD8));
    {
        QPainter painter(&image);
        painter.setPen(QColor(0x30, 0x20, 0x10));
        painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 18));
        int y = 60;
        for (const QString& line : lines) {
            painter.drawText(40, y, line);
            y += 34;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Joins each page's lines with '\n', which WriteTextPdf splits on, after making the parent folder.
bool WritePagesPdf(const QString& path, const std::vector<QStringList>& pages) {
    QDir().mkpath(QFileInfo(path).path());
    QStringList pageTexts;
    for (const QStringList& lines : pages) {
        pageTexts << lines.join(QLatin1Char('\n'));
    }
    return testing_support::WriteTextPdf(path, pageTexts);
}

// An empty list leaves a zero-byte file, which is how the language marker is made.
bool WriteLines(const QString& path, const QStringList& lines) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8() + '\n';
    }
    return file.write(bytes) == bytes.size();
}

namespace {

// Zero-pads to `width` digits: Padded(7, 2) is "07". Numbers that are already that wide or wider
// are returned unchanged.
QString Padded(int n, qsizetype width) {
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

}  // namespace

bool WriteSampleDictionary(const QString& groupFolder, const SampleDictionary& dictionary) {
    const QString folder = groupFolder + QLatin1Char('/') + dictionary.folderName;
    if (!QDir().mkpath(folder + QStringLiteral("/mImg"))) {
        return false;
    }
    // The lookup needs headwords in ascending byte order of their UTF-8 text.
    QStringList headwords = dictionary.headwords;
    // Comparing bytes puts the two-byte UTF-8 Greek capitals after all ASCII words.
    std::sort(headwords.begin(), headwords.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    // A per-page count below 1 is taken as 1, so the division below never divides by zero.
    const int perPage = std::max(1, dictionary.headwordsPerPage);
    // Ceiling division: the 36 Lexicon headwords at 3 per page give (36 + 2) / 3 = 12 pages.
    const int pageCount = static_cast<int>((headwords.size() + perPage - 1) / perPage);
    // The width is the digit count of the page count: 12 pages give width 2 and the numbers 01 to
    // 12.
    const qsizetype width = QString::number(pageCount).size();

    std::vector<QStringList> pageTexts;
    QStringList firstHeadwords;
    // Each page text is a title line, "<folder> — n", then a blank line, then its headwords. With
    // no headwords there are no pages, so words.first() is never called on an empty slice.
    for (int page = 0; page < pageCount; ++page) {
        const QStringList words = headwords.mid(page * perPage, perPage);
        firstHeadwords << words.first();
        QStringList text{dictionary.folderName + QStringLiteral(" — %1").arg(page + 1), QString()};
        text += words;
        pageTexts.push_back(text);
    }

    QStringList entries;
    bool ok = true;
    const QString& base = dictionary.sourceBaseName;
    if (dictionary.source == SampleDictionary::Source::Pdf) {
        ok = WritePagesPdf(folder + QStringLiteral("/mImg/") + base + QStringLiteral(".pdf"), pageTexts);
        for (int page = 1; page <= pageCount; ++page) {
            // PDF entries name a page within the file, e.g. "Lexicon.pdf#01".
            entries << base + QStringLiteral(".pdf#") + Padded(page, width);
        }
    } else {
        // The zip opens with a folder entry and then holds one PNG per page. The 8-page atlas
        // (width 1) gets "Atlas/1.png" stored, while its entry reads "Atlas.png#1".
        std::vector<ZipItem> items{{base + QLatin1Char('/'), {}}};
        for (int page = 1; page <= pageCount; ++page) {
            items.push_back({base + QLatin1Char('/') + Padded(page, width) + QStringLiteral(".png"),
                             PagePicture(pageTexts[static_cast<size_t>(page - 1)])});
            entries << base + QStringLiteral(".png#") + Padded(page, width);
        }
        ok = WriteZip(folder + QStringLiteral("/mImg/") + base + QStringLiteral(".zip"), items);
    }
    if (!ok) {
        return false;
    }
    if (!dictionary.language.isEmpty()) {
        ok = WriteLines(folder + QLatin1Char('/') + dictionary.language, {});
    }
    // Without index files, only the page source and any language marker are written.
    if (!dictionary.writeIndexFiles) {
        return ok;
    }

    QStringList pageNumbers;
    for (int page = 1; page <= pageCount; ++page) {
        pageNumbers << Padded(page, width);
    }
    // VelDicImage gets the entries listed twice over, VelDicHeadWord the page numbers followed by
    // each page's first headword, and format a run of zeros as wide as the page numbers ("00" for
    // 12 pages). Each `ok &&` stops at the first failure.
    ok = ok && WriteLines(folder + QStringLiteral("/VelDicImage"), entries + entries);
    ok = ok && WriteLines(folder + QStringLiteral("/VelDicHeadWord"), pageNumbers + firstHeadwords);
    ok = ok && WriteLines(folder + QStringLiteral("/format"), {QString(width, QLatin1Char('0'))});
    if (dictionary.withContentsAndErrata) {
        QStringList contents;
        // previousInitial starts as a null QChar, which differs from every letter, so the first
        // page always opens the table.
        QChar previousInitial;
        // For Lexicon the first headwords begin A (pages 1 to 8), B (page 9) and C (pages 10 to
        // 12), giving three lines: #01 A, #09 B and #10 C. BELLUM sits on page 8 but is not first
        // there.
        for (int page = 0; page < pageCount; ++page) {
            const QChar initial = firstHeadwords[page].at(0);
            if (initial != previousInitial) {
                contents << entries[page] + QStringLiteral("\tLittera ") + initial;
                previousInitial = initial;
            }
        }
        ok = ok && WriteLines(folder + QStringLiteral("/VelDicTOC"), contents);
        // The erratum goes on page 3, or on the last page of a shorter book. For Lexicon it is
        // "Lexicon.pdf#03" with the id e1, and the note names AEDES.
        const int errataPage = std::min(3, pageCount);
        ok = ok &&
             WriteLines(folder + QStringLiteral("/VelDicPimg"), {entries[errataPage - 1] + QStringLiteral("\te1")});
        ok = ok && WriteLines(folder + QStringLiteral("/mPimg/e1/Note.html"),
                              {QStringLiteral("<html><body><h1>Corrigenda</h1><p>Page %1: read <i>%2</i>.</p>"
                                              "</body></html>")
                                   .arg(errataPage)
                                   .arg(firstHeadwords[errataPage - 1])});
    }
    return ok;
}

QString WriteSampleDictionaryGroups(const QString& target) {
    // Resolving against the current folder makes the returned path absolute.
    const QString groups = QDir(target).absoluteFilePath(QStringLiteral("DictionaryGroupFolder"));
    const QString latin = groups + QStringLiteral("/1 Latin");
    const QString greek = groups + QStringLiteral("/2 Greek");

    SampleDictionary lexicon;
    lexicon.folderName = QStringLiteral("Lexicon Latinum");
    lexicon.headwords = QStringList{
        QStringLiteral("ABACUS"), QStringLiteral("ABDO"),  QStringLiteral("ABEO"),     QStringLiteral("ACCIPIO"),
        QStringLiteral("ACER"),   QStringLiteral("ADEO"),  QStringLiteral("AEDES"),    QStringLiteral("AGER"),
        QStringLiteral("AGO"),    QStringLiteral("ALBUS"), QStringLiteral("ALIUS"),    QStringLiteral("AMICUS"),
        QStringLiteral("AMO"),    QStringLiteral("ANIMA"), QStringLiteral("ANNUS"),    QStringLiteral("APERIO"),
        QStringLiteral("AQUA"),   QStringLiteral("ARBOR"), QStringLiteral("ARMA"),     QStringLiteral("ARS"),
        QStringLiteral("AUDIO"),  QStringLiteral("AURUM"), QStringLiteral("AUXILIUM"), QStringLiteral("BELLUM"),
        QStringLiteral("BENE"),   QStringLiteral("BONUS"), QStringLiteral("BREVIS"),   QStringLiteral("CADO"),
        QStringLiteral("CAELUM"), QStringLiteral("CANIS"), QStringLiteral("CAPUT"),    QStringLiteral("CARMEN"),
        QStringLiteral("CASA"),   QStringLiteral("CAUSA"), QStringLiteral("CIVIS"),    QStringLiteral("CLARUS")};
    lexicon.sourceBaseName = QStringLiteral("Lexicon");
    lexicon.withContentsAndErrata = true;

    SampleDictionary atlas;
    atlas.folderName = QStringLiteral("Atlas Antiquus");
    atlas.headwords = QStringList{QStringLiteral("ALPES"),  QStringLiteral("ASIA"),     QStringLiteral("BRITANNIA"),
                                  QStringLiteral("GALLIA"), QStringLiteral("GERMANIA"), QStringLiteral("HISPANIA"),
                                  QStringLiteral("ITALIA"), QStringLiteral("SICILIA")};
    // One headword per page gives 8 pages, stored as PNG pictures in Atlas.zip.
    atlas.headwordsPerPage = 1;
    atlas.source = SampleDictionary::Source::ZipOfPictures;
    atlas.sourceBaseName = QStringLiteral("Atlas");

    SampleDictionary novum;
    novum.folderName = QStringLiteral("Lexicon Novum");
    novum.headwords = QStringList{QStringLiteral("DEUS"),  QStringLiteral("DIES"), QStringLiteral("DOMUS"),
                                  QStringLiteral("DONUM"), QStringLiteral("DUX"),  QStringLiteral("DURUS")};
    novum.headwordsPerPage = 1;  // a page for each word, to be given its headword in the edition mode
    novum.sourceBaseName = QStringLiteral("Novum");
    // Only mImg/Novum.pdf, with 6 pages, is written.
    novum.writeIndexFiles = false;

    SampleDictionary graecum;
    graecum.folderName = QStringLiteral("Lexicon Graecum");
    graecum.headwords = QStringList{QStringLiteral("ΑΓΑΠΗ"),    QStringLiteral("ΑΓΟΡΑ"),   QStringLiteral("ΑΔΕΛΦΗ"),
                                    QStringLiteral("ΑΙΜΑ"),     QStringLiteral("ΑΛΗΘΕΙΑ"), QStringLiteral("ΑΡΧΗ"),
                                    QStringLiteral("ΒΑΣΙΛΕΙΑ"), QStringLiteral("ΒΙΒΛΙΟΝ"), QStringLiteral("ΓΗ"),
                                    QStringLiteral("ΓΡΑΜΜΑ"),   QStringLiteral("ΓΥΝΗ"),    QStringLiteral("ΔΕΝΔΡΟΝ"),
                                    QStringLiteral("ΔΩΡΟΝ"),    QStringLiteral("ΕΙΡΗΝΗ"),  QStringLiteral("ΕΡΓΟΝ"),
                                    QStringLiteral("ΖΩΗ"),      QStringLiteral("ΗΜΕΡΑ"),   QStringLiteral("ΘΑΛΑΣΣΑ")};
    graecum.sourceBaseName = QStringLiteral("Graecum");
    // The default of 3 per page gives 18 / 3 = 6 pages, and an empty "Greek" file is written
    // beside them.
    graecum.language = QStringLiteral("Greek");

    // Writing stops at the first dictionary that fails; those written before it stay on disk.
    const bool ok = WriteSampleDictionary(latin, lexicon) && WriteSampleDictionary(latin, atlas) &&
                    WriteSampleDictionary(latin, novum) && WriteSampleDictionary(greek, graecum);
    return ok ? groups : QString();
}

}  // namespace sample_data
