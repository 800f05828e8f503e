// Lookup, errata, opening and zip-page costs of the dictionary model on dictionaries of realistic size.
#include "dictionary/DicItem.h"
#include "dictionary/HeadwordOrder.h"
#include "platform/KnownFolders.h"
#include "support/SampleDictionaries.h"

#include "OneCpu.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

// Pads n with leading zeros to width decimal digits, so Padded(7, 4) gives "0007"; a number with
// more digits than width keeps them all.
QString Padded(int n, int width) {
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// A headword for page i, ascending in byte order: "AAAA".."ZZZZ"-like Latin words with a common prefix run.
QString HeadwordOf(int i) {
    QString word;
    int n = i;
    // Takes the four lowest base-26 digits of i, lowest first, each prepended, so i = 27 gives
    // "AABB" and then "AABBIUS"; values of 26^4 or more lose their higher digits and repeat
    // earlier words.
    for (int k = 0; k < 4; ++k) {
        word.prepend(QChar(u'A' + n % 26));
        n /= 26;
    }
    return word + QStringLiteral("IUS");
}

// Creates the parent folders first; if the file cannot be opened, nothing is written and no error
// is reported.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

/// A two-section PDF dictionary of the given number of pages, with an erratum on every tenth page.
class PdfDictionary {
  public:
    // Each of the two sections lists every page once, so VelDicImage and VelDicHeadWord both get 2
    // × pages lines, paired line by line: section 0 names pages by padded number, section 1 by
    // word.
    explicit PdfDictionary(int pages) : pages_(pages) {
        const QString folder = Folder();
        QByteArray image;
        QByteArray headwords;
        QByteArray errata;
        // The page entries are padded to the digit count of the page total, e.g. 10000 pages gives
        // width 5 and entries "Lexicon.pdf#00001" to "Lexicon.pdf#10000".
        const int width = static_cast<int>(QString::number(pages).size());
        for (int section = 0; section < 2; ++section) {
            for (int p = 1; p <= pages; ++p) {
                const QByteArray entry = "Lexicon.pdf#" + Padded(p, width).toUtf8();
                image += entry + '\n';
                headwords += (section == 0 ? Padded(p, width) : HeadwordOf(p)).toUtf8() + '\n';
                // Errata go only to the word section, one tab-separated line per tenth page, e.g.
                // "Lexicon.pdf#00010\te10".
                if (section == 1 && p % 10 == 0) {
                    errata += entry + "\te" + QByteArray::number(p) + '\n';
                }
            }
        }
        WriteFile(folder + QStringLiteral("/VelDicImage"), image);
        WriteFile(folder + QStringLiteral("/VelDicHeadWord"), headwords);
        WriteFile(folder + QStringLiteral("/VelDicPimg"), errata);
        // The format file holds as many zeros as the padding width, e.g. "00000" for 10000 pages.
        WriteFile(folder + QStringLiteral("/format"), QByteArray(width, '0') + '\n');
        WriteFile(folder + QStringLiteral("/mImg/Lexicon.pdf"), "%PDF-1.4\n");
    }
    QString Folder() const { return dir_.path() + QStringLiteral("/Lexicon"); }
    int Pages() const { return pages_; }

  private:
    // dir_ is declared before pages_, so the temporary folder exists when the constructor body
    // writes into it, and it is removed with the object.
    QTemporaryDir dir_;
    int pages_;
};

void BM_Search(benchmark::State& state) {
    const PdfDictionary dictionary(static_cast<int>(state.range(0)));
    DicItem dic(FolderItem(dictionary.Folder()), true, 0);
    // Keys spread over the book: page numbers and words, early, middle and late.
    QStringList keys;
    // The step of pages / 7 + 1 gives seven positions, e.g. 1, 144, ..., 859 for 1000 pages. A
    // word key ends in "X", so it is not a headword exactly, and a number key is padded only to
    // its own digit count, so it has no leading zeros.
    for (int p = 1; p <= dictionary.Pages(); p += dictionary.Pages() / 7 + 1) {
        keys << HeadwordOf(p) + QStringLiteral("X") << Padded(p, static_cast<int>(QString::number(p).size()));
    }
    qsizetype k = 0;
    for (auto _ : state) {
        // Cycles through the keys so successive iterations search different parts of the book.
        dic.SearchWord = keys[k++ % keys.size()];
        benchmark::DoNotOptimize(dic.Search());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Search)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A book of 3,000 pages (index files of 6,000 lines): the lookup of its first and of its last headword,
// the two ends of the walk through the list.
void BM_Search3000(benchmark::State& state, bool last) {
    const PdfDictionary dictionary(3000);
    DicItem dic(FolderItem(dictionary.Folder()), true, 0);
    const QString key = HeadwordOf(last ? dictionary.Pages() : 1);
    for (auto _ : state) {
        dic.SearchWord = key;
        benchmark::DoNotOptimize(dic.Search());
    }
}
BENCHMARK_CAPTURE(BM_Search3000, first_headword, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search3000, last_headword, true)->Unit(benchmark::kMicrosecond);

void BM_ReturnErrata(benchmark::State& state) {
    const PdfDictionary dictionary(static_cast<int>(state.range(0)));
    DicItem dic(FolderItem(dictionary.Folder()), true, 0);
    int page = 0;
    for (auto _ : state) {
        // Indices from Pages() upward fall in the word section, where the errata are; for 10000
        // pages the index runs over 10000..19999 and then wraps.
        dic.CurrentNum = dictionary.Pages() + (page++ % dictionary.Pages());
        benchmark::DoNotOptimize(dic.ReturnErrata());
    }
}
BENCHMARK(BM_ReturnErrata)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_OpenDictionary(benchmark::State& state) {
    const PdfDictionary dictionary(static_cast<int>(state.range(0)));
    const FolderItem folder(dictionary.Folder());
    for (auto _ : state) {
        // The DicItem is built and destroyed inside the loop, so each iteration pays for reading
        // the index files.
        DicItem dic(folder, true, 0);
        benchmark::DoNotOptimize(dic.DicImage.size());
    }
}
BENCHMARK(BM_OpenDictionary)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CompareHeadwords(benchmark::State& state) {
    // The two keys share a long prefix with Greek capitals and differ only in their last
    // character, so the comparison has to pass the whole prefix.
    const QString a = QStringLiteral("ΑΛΗΘΕΙΑ-ABACUS-LONG-PREFIX-1");
    const QString b = QStringLiteral("ΑΛΗΘΕΙΑ-ABACUS-LONG-PREFIX-2");
    for (auto _ : state) {
        benchmark::DoNotOptimize(dictionary::CompareHeadwords(a, b));
    }
}
BENCHMARK(BM_CompareHeadwords);

/// One page picture of an archive dictionary: locate, empty "Folivant2-temp", extract.
void BM_ArchivePage(benchmark::State& state) {
    QTemporaryDir dir;
    // Redirects the temporary folder into dir, so extraction stays inside it; the redirect is
    // cleared at the end of the function.
    platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(dir.path()));
    const QString folder = dir.path() + QStringLiteral("/Atlas");
    const int pages = 200;
    std::vector<sample_data::ZipItem> items;
    QByteArray picture(static_cast<qsizetype>(state.range(0)), '\0');
    for (qsizetype i = 0; i < picture.size(); ++i) {
        // Fills the picture with bytes that vary with the index, so the archive does not hold an
        // all-zero picture.
        picture[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    QByteArray image;
    QByteArray headwords;
    for (int p = 1; p <= pages; ++p) {
        items.push_back({QStringLiteral("Atlas/%1.jpg").arg(Padded(p, 3)), picture});
        image += "Atlas.jpg#" + Padded(p, 3).toUtf8() + '\n';
        headwords += HeadwordOf(p).toUtf8() + '\n';
    }
    sample_data::WriteZip(folder + QStringLiteral("/mImg/Atlas.zip"), items);
    WriteFile(folder + QStringLiteral("/VelDicImage"), image);
    WriteFile(folder + QStringLiteral("/VelDicHeadWord"), headwords);
    DicItem dic{FolderItem(folder), true, 0};
    int p = 0;
    for (auto _ : state) {
        // Cycles through the 200 pages, so the same picture is extracted again only every 200
        // iterations.
        dic.GetPictureFi(dic.DicImage[p++ % pages]);
    }
    // Reports bytes as iterations × picture size, e.g. 5 iterations of 300 KiB count 1500 KiB.
    state.SetBytesProcessed(state.iterations() * state.range(0));
    platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt);
}
BENCHMARK(BM_ArchivePage)->Arg(300 * 1024)->Arg(3 * 1024 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    PinToOneCpu();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
