// Writing a file whole: in one step, keeping the old file on failure, never through a link at the name.
#include "platform/FolderDescriptor.h"
#include "platform/PlatformErrors.h"
#include "platform/WholeFileWriter.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

using platform::WholeFileWriter;
using testing_support::EntryNames;
using testing_support::TestFolder;

namespace {

// Uses lstat, so a link at the path reports the link's own mode and not its target's. Masking with
// 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits. A
// failed lstat is reported with the path, and the zeroed struct then gives 0.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// The umask can only be read by setting it, so it is set to 0 and the old mask is put back at
// once. The result is what a file created with 0666 gets; for example, umask 022 gives 0644.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

/// Each case both ways a new file can be made: unnamed until it is complete, or under a hidden name (file
/// systems without unnamed files).
class WholeFileWriterBothWays : public ::testing::TestWithParam<bool> {
  protected:
    // The switch is static, so it must be put back to true after each case; the unparameterized
    // tests below rely on unnamed files being allowed.
    void SetUp() override { WholeFileWriter::AllowUnnamedFiles(GetParam()); }
    void TearDown() override { WholeFileWriter::AllowUnnamedFiles(true); }
};

INSTANTIATE_TEST_SUITE_P(Ways, WholeFileWriterBothWays, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& way) { return way.param ? "Unnamed" : "Named"; });

// Each case starts from a fresh folder, so nothing laid down by one case can affect the next.
TEST_P(WholeFileWriterBothWays, WhatStandsAtTheNameIsReplacedAndNothingElse) {
    const struct {
        const char* what;
        std::function<void(const TestFolder&)> lay;  ///< puts something at "dic/name" (or nothing)
        mode_t mode;                                 ///< of the new file; 0: the default for a new file
    } cases[] = {
        {"nothing", [](const TestFolder&) {}, 0},
        {"a file, whose permissions stay",
         [](const TestFolder& f) {
             // 0640 is owner read and write plus group read. It is the mode expected afterwards,
             // so a replaced file keeps the old file's permissions.
             f.WriteFile("dic/name", "old");
             QFile::setPermissions(f.PathOf("dic/name"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
         },
         0640},
        {"a link to a file outside",
         [](const TestFolder& f) {
             // The target is made owner-only (0600), but the case expects the default new-file
             // mode. Replacing a link therefore takes nothing from the link's target.
             f.WriteFile("outside/target", "precious");
             QFile::setPermissions(f.PathOf("outside/target"), QFile::ReadOwner | QFile::WriteOwner);
             QFile::link(f.PathOf("outside/target"), f.PathOf("dic/name"));
         },
         0},
        {"a link to nothing yet",
         [](const TestFolder& f) { QFile::link(f.PathOf("outside/target"), f.PathOf("dic/name")); }, 0},
        {"a link to a folder outside",
         [](const TestFolder& f) {
             f.MakeFolder("outside/target");
             QFile::link(f.PathOf("outside/target"), f.PathOf("dic/name"));
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        folder.MakeFolder("dic");
        c.lay(folder);
        // Captured before the write so the checks after it can show that nothing beside "dic/name"
        // was created, changed or removed.
        const QStringList outsideBefore = EntryNames(folder.PathOf("outside"));
        const QByteArray targetBefore = folder.ReadFile("outside/target");

        platform::WriteWholeFile(FolderItem(folder.PathOf("dic/name")), "new\n");

        const QFileInfo written(folder.PathOf("dic/name"));
        // A link at the name must be replaced by a regular file, not written through, whether it
        // pointed at a file, at nothing or at a folder.
        EXPECT_FALSE(written.isSymLink());
        EXPECT_TRUE(written.isFile());
        EXPECT_EQ(folder.ReadFile("dic/name"), "new\n");
        EXPECT_EQ(ModeOf(written.filePath()), c.mode ? c.mode : NewFileMode());
        // In the named way a hidden temporary name exists during the write; it must be gone
        // afterwards.
        EXPECT_EQ(EntryNames(folder.PathOf("dic")), QStringList{"name"}) << "no temporary file is left";
        EXPECT_EQ(EntryNames(folder.PathOf("outside")), outsideBefore);
        EXPECT_EQ(folder.ReadFile("outside/target"), targetBefore);
    }
}

// First a writer that is cancelled and then asked to commit, then one destroyed without a commit.
// Neither may touch the old file or leave a temporary entry.
TEST_P(WholeFileWriterBothWays, AFailedOrCancelledWriteLeavesTheOldFile) {
    TestFolder folder;
    folder.WriteFile("dic/name", "old");
    const QString path = folder.PathOf("dic/name");

    {
        WholeFileWriter out(path);
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(out.Write(QByteArray("half")));
        out.Cancel();
        EXPECT_FALSE(out.Commit());
    }
    {
        WholeFileWriter out(path);
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(out.Write(QByteArray("never committed")));
    }
    EXPECT_EQ(folder.ReadFile("dic/name"), "old");
    EXPECT_EQ(EntryNames(folder.PathOf("dic")), QStringList{"name"});

    // A folder at the name is not replaced; a missing folder cannot take the file.
    folder.MakeFolder("dic/folder/inside");
    // A folder standing at the name makes the write throw, and the folder and its contents stay.
    EXPECT_THROW(platform::WriteWholeFile(FolderItem(folder.PathOf("dic/folder")), "x"), platform::IOException);
    EXPECT_TRUE(QFileInfo::exists(folder.PathOf("dic/folder/inside")));
    try {
        // A missing parent folder must also throw, and the message must carry the full path asked
        // for.
        platform::WriteWholeFile(FolderItem(folder.PathOf("missing/name")), "x");
        ADD_FAILURE() << "no error";
    } catch (const platform::IOException& error) {
        EXPECT_TRUE(error.Message().contains(folder.PathOf("missing/name"))) << error.Message().toStdString();
    }
    // Only the folder made above and the old file remain, so the failed attempts left no temporary
    // entries.
    EXPECT_EQ(EntryNames(folder.PathOf("dic")), (QStringList{"folder", "name"}));
}

// The stop is requested before the call, so the 3 MiB copy (3 << 20 bytes) is stopped. It returns
// false but leaves the failure text empty: stopping is not reported as an error.
TEST_P(WholeFileWriterBothWays, ACopyAskedToStopLeavesTheTargetAsItWasAndTellsNoFailure) {
    TestFolder folder;
    const QString source = folder.WriteFile("book.pdf", QByteArray(3 << 20, 'p'));
    folder.WriteFile("out/book.pdf", "old");
    std::stop_source stop;
    stop.request_stop();
    QString failure;
    EXPECT_FALSE(platform::CopyWholeFile(source, folder.PathOf("out/book.pdf"), failure, stop.get_token()));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(folder.ReadFile("out/book.pdf"), "old");
    EXPECT_EQ(EntryNames(folder.PathOf("out")), QStringList{"book.pdf"});
}

/// Moves "out" aside to "aside" and puts a link to "other" at its place, as someone may while a file is written.
void SwapOut(const TestFolder& folder) {
    // After this, the path "out/book.pdf" resolves into "other". Any writer that looks the path up
    // again would land there instead of in the folder it started in.
    ASSERT_EQ(::rename(QFile::encodeName(folder.PathOf("out")).constData(),
                       QFile::encodeName(folder.PathOf("aside")).constData()),
              0);
    ASSERT_TRUE(QFile::link(folder.PathOf("other"), folder.PathOf("out")));
}

// Half the data is written before the swap and half after. The committed file must appear in the
// original folder, now "aside", and "other" must keep its own book.pdf.
TEST_P(WholeFileWriterBothWays, AFolderSwappedWhileItsFileIsWrittenGetsItAndTheFolderAtItsPlaceNothing) {
    // The folder is reached once: by the caller's descriptor, or by its path when the write begins.
    for (const bool byDescriptor : {true, false}) {
        SCOPED_TRACE(byDescriptor ? "below the caller's descriptor" : "from a path");
        TestFolder folder;
        folder.MakeFolder("out");
        folder.WriteFile("other/book.pdf", "other");
        const platform::Descriptor reached = platform::OpenChosenFolder(folder.PathOf("out"));
        ASSERT_TRUE(reached.valid());
        std::unique_ptr<WholeFileWriter> out =
            byDescriptor ? std::make_unique<WholeFileWriter>(reached.get(), QStringLiteral("book.pdf"))
                         : std::make_unique<WholeFileWriter>(folder.PathOf("out/book.pdf"));
        ASSERT_TRUE(out->Open()) << out->ErrorString().toStdString();
        ASSERT_TRUE(out->Write(QByteArray("the first pages, ")));
        SwapOut(folder);
        ASSERT_TRUE(out->Write(QByteArray("the last ones")));
        ASSERT_TRUE(out->Commit()) << out->ErrorString().toStdString();

        EXPECT_EQ(EntryNames(folder.PathOf("aside")), QStringList{"book.pdf"});
        EXPECT_EQ(folder.ReadFile("aside/book.pdf"), "the first pages, the last ones");
        EXPECT_EQ(EntryNames(folder.PathOf("other")), QStringList{"book.pdf"});
        EXPECT_EQ(folder.ReadFile("other/book.pdf"), "other");
    }
}

// The folder is moved aside while a partial file is in it, and the removal then runs. It must
// clean up the folder the file was actually made in and must not follow the link now at "out" into
// "other".
TEST_P(WholeFileWriterBothWays, APartialFileIsRemovedFromItsFolderAfterThatFolderWasMovedAside) {
    TestFolder folder;
    folder.MakeFolder("out");
    folder.WriteFile("other/book.pdf", "other");
    const platform::Descriptor reached = platform::OpenChosenFolder(folder.PathOf("out"));
    ASSERT_TRUE(reached.valid());
    const auto partial = std::make_shared<platform::PartialFile>();
    WholeFileWriter out(reached.get(), QStringLiteral("book.pdf"));
    out.SharePartialFile(partial);
    ASSERT_TRUE(out.Open()) << out.ErrorString().toStdString();
    ASSERT_TRUE(out.Write(QByteArray("the first megabytes")));
    SwapOut(folder);
    partial->Remove();  // the program ends while the copy runs
    EXPECT_TRUE(EntryNames(folder.PathOf("aside")).isEmpty());
    // Once the partial file is removed, commit fails and nothing reappears in "aside".
    EXPECT_FALSE(out.Commit());
    EXPECT_TRUE(EntryNames(folder.PathOf("aside")).isEmpty());
    EXPECT_EQ(EntryNames(folder.PathOf("other")), QStringList{"book.pdf"});
    EXPECT_EQ(folder.ReadFile("other/book.pdf"), "other");
}

// No way is set here, so this test runs with unnamed files allowed, as the parameterized tests
// leave it.
TEST(WholeFileWriter, AFileBeingWrittenHasNoNameUntilItIsComplete) {
    // A process killed while it writes then leaves nothing in the user's folder.
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
        TestFolder folder;
        folder.MakeFolder("out");
        if (replacing) {
            folder.WriteFile("out/book.pdf", "old");
        }
        const QStringList before = EntryNames(folder.PathOf("out"));
        WholeFileWriter out(folder.PathOf("out/book.pdf"));
        ASSERT_TRUE(out.Open()) << out.ErrorString().toStdString();
        ASSERT_TRUE(out.Write(QByteArray(1 << 20, 'p')));
        // With 1 MiB written, the listing is unchanged: no new name appears, and when replacing,
        // the old file is still there.
        EXPECT_EQ(EntryNames(folder.PathOf("out")), before);
        ASSERT_TRUE(out.Commit()) << out.ErrorString().toStdString();
        EXPECT_EQ(EntryNames(folder.PathOf("out")), QStringList{"book.pdf"});
        EXPECT_EQ(folder.ReadFile("out/book.pdf"), QByteArray(1 << 20, 'p'));
    }
}

TEST(WholeFileWriter, AHiddenFileBeingWrittenIsRemovedAtOnceByTheThreadThatWaitsForIt) {
    WholeFileWriter::AllowUnnamedFiles(false);
    TestFolder folder;
    folder.MakeFolder("out");
    const auto partial = std::make_shared<platform::PartialFile>();
    {
        WholeFileWriter out(folder.PathOf("out/book.pdf"));
        out.SharePartialFile(partial);
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(out.Write(QByteArray("the first megabytes")));
        // The folder was empty, so its one entry must be the writer's hidden temporary name.
        ASSERT_EQ(EntryNames(folder.PathOf("out")).size(), 1);  // the hidden name
        partial->Remove();                                      // the program ends: its waiter does this
        EXPECT_TRUE(EntryNames(folder.PathOf("out")).isEmpty());
        // The removal takes the name away, but the writer still holds its open file, so a further
        // write succeeds. Only the commit is refused.
        EXPECT_TRUE(out.Write(QByteArray("more")));  // the writer, not waited for, goes on a moment
        EXPECT_FALSE(out.Commit());
    }
    // A writer that begins after the removal makes nothing.
    WholeFileWriter late(folder.PathOf("out/book.pdf"));
    late.SharePartialFile(partial);
    // The shared partial file remembers it was removed, so a writer joined to it afterwards
    // refuses to open and creates no file.
    EXPECT_FALSE(late.Open());
    EXPECT_TRUE(EntryNames(folder.PathOf("out")).isEmpty());
    WholeFileWriter::AllowUnnamedFiles(true);
}

TEST(WholeFileWriter, NoPartialFileStandsOnceItsRemovalReturnsWhateverTheWriterWasDoing) {
    WholeFileWriter::AllowUnnamedFiles(false);
    TestFolder folder;
    folder.MakeFolder("out");
    // The removal comes at any moment of the writer's start: before, while or after it makes its file.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const auto partial = std::make_shared<platform::PartialFile>();
        std::atomic<bool> started{false};
        std::thread writer([&] {
            WholeFileWriter out(folder.PathOf("out/book.pdf"));
            out.SharePartialFile(partial);
            // Set before Open, so the main thread's wait below only guarantees the writer thread
            // is running, not how far it has got.
            started = true;
            if (out.Open()) {
                out.Write(QByteArray("a page"));
                // The writer cancels, so in every round any file it made must end up removed.
                out.Cancel();
            }
        });
        while (!started) {
            std::this_thread::yield();
        }
        for (int spin = 0; spin < round * 20; ++spin) {
            std::this_thread::yield();
        }
        partial->Remove();
        // Checked before the join: the folder must already be empty when Remove returns, whatever
        // the writer is doing.
        EXPECT_EQ(EntryNames(folder.PathOf("out")), QStringList());
        writer.join();
    }
    WholeFileWriter::AllowUnnamedFiles(true);
}

TEST(WholeFileWriter, AnUnnamedFileRemovedWhileWrittenIsGivenNoNameLater) {
    TestFolder folder;
    folder.MakeFolder("out");
    // Complete, under its final name; or under a hidden one, for a caller that puts several files in place
    // together.
    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "committed");
        const auto partial = std::make_shared<platform::PartialFile>();
        WholeFileWriter out(folder.PathOf("out/book.pdf"));
        out.SharePartialFile(partial);
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(out.Write(QByteArray("a page")));
        partial->Remove();
        // After the removal, both ways of finishing must fail: Commit returns false, and Detach
        // returns an empty name instead of a hidden one.
        EXPECT_FALSE(detached ? !out.Detach().isEmpty() : out.Commit());
        EXPECT_EQ(EntryNames(folder.PathOf("out")), QStringList());
    }
}

}  // namespace
