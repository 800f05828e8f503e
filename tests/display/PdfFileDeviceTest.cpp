// The program's reading of a PDF file for poppler: exactly the bytes asked for, where they are asked for.
#include "DisplayFixtures.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfFileDevice.h"
#include "platform/pdf/PdfLibrary.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <functional>
#include <memory>

using platform::PdfFileDevice;
using testing_support::TestFolder;

namespace {

int readsSeen = 0;

void CountRead() {
    ++readsSeen;
}

TEST(PdfFileDevice, ReadsTheBytesAskedForWhereTheyAreAskedFor) {
    TestFolder folder;
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes += static_cast<char>(i * 7 % 251);
    }
    PdfFileDevice file(folder.WriteFile("bytes.pdf", bytes), CountRead);
    EXPECT_FALSE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), bytes.size());
    EXPECT_FALSE(file.isSequential());
    const struct {
        qint64 at;  // -1: where the last read ended
        qint64 length;
    } cases[] = {{0, 1024}, {-1, 1024}, {4000, 1024}, {100, 10}, {-1, 300}, {4990, 100}, {5000, 10}, {2048, 0}};
    readsSeen = 0;
    int reads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        if (c.at >= 0) {
            ASSERT_TRUE(file.seek(c.at));
        }
        const qint64 from = file.pos();
        const QByteArray read = file.read(c.length);
        EXPECT_EQ(read, bytes.mid(from, c.length));
        EXPECT_EQ(file.pos(), from + read.size());
        reads += c.length > 0 && from < bytes.size() ? 1 : 0;
    }
    EXPECT_GE(readsSeen, reads);
    file.close();
    EXPECT_FALSE(file.isOpen());
}

/// The bytes this process has read from files so far.
qint64 BytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            return line.mid(6).trimmed().toLongLong();
        }
    }
    return -1;
}

TEST(PdfFileDevice, FindingAndRenderingAPageFarInABookReadsAboutWhatPopplerReadsOfThePathItself) {
    // poppler reads a long book's cross-reference table and walks its page tree object by object, seeking
    // before each small read.
    TestFolder folder;
    QStringList pages;
    for (int page = 1; page <= 400; ++page) {
        pages << QStringLiteral("page %1").arg(page);
    }
    const QString path = display_testing::OpenTextPdf(folder, pages)->file().NativePath();
    // Once before, so that what poppler loads once for every document is not counted.
    ASSERT_FALSE(Poppler::Document::load(path)->page(0)->renderToImage(36, 36).isNull());
    const auto bytesToRender = [](const std::function<QImage(int)>& render) {
        const qint64 before = BytesRead();
        EXPECT_FALSE(render(399).isNull());
        return BytesRead() - before;
    };
    const qint64 byPoppler =
        bytesToRender([&](int page) { return Poppler::Document::load(path)->page(page)->renderToImage(36, 36); });
    const qint64 byTheProgram =
        bytesToRender([&](int page) { return platform::LoadPdf(path)->page(page)->renderToImage(36, 36); });
    ASSERT_GT(byPoppler, 0);
    // poppler reads a device a kilobyte at a time, and a path of its own a quarter of that: reading ahead in
    // larger blocks, which each seek throws away, reads the book many times over.
    EXPECT_LE(byTheProgram, 4 * byPoppler) << byPoppler << " bytes read by poppler itself";
}

}  // namespace
