// Reading small files of the program's own kinds: only regular files, only up to the size of their kind, and
// never a wait on a FIFO or a device.
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "support/TestFolder.h"
#include "support/UnansweredFifo.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

using testing_support::TestFolder;
using testing_support::UnansweredFifo;

// With a limit of 100 the test expects the 100-byte file to be read and the 101-byte one refused:
// only regular files, after links are followed, of at most the limit are read.
TEST(RegularFile, OnlyARegularFileOfItsKindsSizeIsRead) {
    TestFolder folder;
    const QString small = folder.WriteFile(QStringLiteral("small"), "X\t1\t0\n");
    const QString big = folder.WriteFile(QStringLiteral("big"), QByteArray(101, 'x'));
    const QString exact = folder.WriteFile(QStringLiteral("exact"), QByteArray(100, 'x'));
    const QString linked = folder.PathOf(QStringLiteral("linked"));
    // A link to the small file must read as the file it points to, so it counts as regular.
    ASSERT_TRUE(QFile::link(small, linked));
    const QString zero = folder.PathOf(QStringLiteral("zero"));
    // /dev/zero gives bytes without end if it is opened; reached through a link it must still be
    // turned away as not regular.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString fifo = folder.PathOf(QStringLiteral("fifo"));
    // The FIFO has no writer, so opening it for reading would block; Rescued() tells afterwards
    // whether that happened.
    UnansweredFifo unanswered(fifo);
    ASSERT_TRUE(unanswered.Made());

    const struct {
        const char* what;
        QString path;
        bool read;
        QByteArray content;
        const char* reason;
        bool regular;
    } cases[] = {
        {"a small file", small, true, "X\t1\t0\n", "", true},
        {"a file of exactly the limit", exact, true, QByteArray(100, 'x'), "", true},
        {"a link to a file", linked, true, "X\t1\t0\n", "", true},
        {"a file past the limit", big, false, "", "it is larger than 100 bytes (101 bytes)", true},
        {"a link to /dev/zero", zero, false, "", "it is not a regular file", false},
        {"a FIFO", fifo, false, "", "it is not a regular file", false},
        {"a folder", folder.Path(), false, "", "it is not a regular file", false},
        {"nothing", folder.PathOf(QStringLiteral("missing")), false, "", "No such file or directory", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes start as "stale" so that each refused case shows the read leaves them empty,
        // not untouched.
        QByteArray bytes = "stale";
        QString reason;
        EXPECT_EQ(platform::ReadRegularFile(c.path, 100, bytes, reason), c.read);
        // Checked apart from the read: a file past the limit is refused yet still regular.
        EXPECT_EQ(platform::IsRegularFile(c.path), c.regular);
        EXPECT_EQ(bytes, c.content);
        if (!c.read) {
            // The reason is compared only for refused reads; after a read it is not checked.
            EXPECT_EQ(reason, QLatin1String(c.reason));
        }
    }
    EXPECT_FALSE(unanswered.Rescued()) << "the FIFO was opened and waited on";
}

// The thrown IOException names the path and carries the same reason the plain read gives, ended
// with a full stop.
TEST(RegularFile, AFileThatCannotBeReadIsNamedInTheFailure) {
    TestFolder folder;
    const QString fifo = folder.PathOf(QStringLiteral("MainWindowPrefs"));
    UnansweredFifo unanswered(fifo);
    try {
        // The FIFO must be refused as not regular before its kind's size limit comes into it, and
        // without being opened.
        platform::ReadRegularFileOrThrow(fifo, platform::FileLimit::kPreferences);
        FAIL() << "a FIFO was read";
    } catch (const platform::IOException& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("The file \"%1\" could not be read: it is not a regular file.").arg(fifo));
    }
    EXPECT_FALSE(unanswered.Rescued());
}

}  // namespace
