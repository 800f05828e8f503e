// What stands at the name of the runs' holds folder, planted or broken, and the sweep of ended runs.
#include "platform/LeftoversSweep.h"

#include "platform/FolderDescriptor.h"
#include "platform/KnownFolders.h"
#include "platform/RunHolds.h"
#include "platform/RunMark.h"
#include "support/HeldFile.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>

namespace {

using testing_support::EntryNames;
using testing_support::HeldFile;
using testing_support::TestFolder;

/// While it lives, the calling thread has over files only the rights of their owner: root's power to read and
/// search any folder is set aside (for this thread alone), so that a folder's permissions count as they do
/// for every user.
class OwnerRightsOnly {
  public:
    OwnerRightsOnly() {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
        reduced_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~OwnerRightsOnly() {
        if (reduced_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    OwnerRightsOnly(const OwnerRightsOnly&) = delete;
    OwnerRightsOnly& operator=(const OwnerRightsOnly&) = delete;
    /// Whether permissions count for this thread.
    bool Holds() const { return ::geteuid() != 0 || reduced_; }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool reduced_ = false;
};

/// What can stand at the holds folder's name instead of a folder of holds.
enum class Planted { LinkToUsersFolder, LinkToNothing, File, Fifo, UnreadableFolder };

const char* NameOf(Planted planted) {
    switch (planted) {
        case Planted::LinkToUsersFolder:
            return "a link to a folder of the user's";
        case Planted::LinkToNothing:
            return "a link to nothing";
        case Planted::File:
            return "a file";
        case Planted::Fifo:
            return "a FIFO";
        case Planted::UnreadableFolder:
            return "a folder that cannot be read";
    }
    return "";
}

constexpr Planted kEveryPlanted[] = {Planted::LinkToUsersFolder, Planted::LinkToNothing, Planted::File, Planted::Fifo,
                                     Planted::UnreadableFolder};

// Process numbers beyond any system's limit run nowhere.
const QString kEnded = QStringLiteral("2147483000.ended");
const QString kRunning = QStringLiteral("2147483003.running");

class PlantedHoldsFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // This run's own hold, taken in a folder of its own when it is not taken yet: its first taking would
        // put right what the tests plant.
        const TestFolder own;
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(own.Path()));
        platform::RunMark();
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(temporary.Path()));
        // The folder is the user's: files named like holds, one of them the ended run's, and a folder.
        users.WriteFile(kEnded, "the user's");
        users.WriteFile(QStringLiteral("2025"), "the user's year");
        users.WriteFile(QStringLiteral("letters/1"), "the user's letter");
    }
    void TearDown() override {
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt);
        ::chmod(QFile::encodeName(Holds()).constData(), 0700);
    }

    QString Holds() const { return temporary.PathOf(platform::kHoldsFolderName); }

    /// Puts it at the holds folder's name; for a folder that cannot be read, with the hold of a running run
    /// in it, held while the returned holder lives.
    std::unique_ptr<HeldFile> Plant(Planted planted) const {
        const QByteArray holds = QFile::encodeName(Holds());
        switch (planted) {
            case Planted::LinkToUsersFolder:
                EXPECT_TRUE(QFile::link(users.Path(), Holds()));
                break;
            case Planted::LinkToNothing:
                EXPECT_TRUE(QFile::link(users.PathOf(QStringLiteral("none")), Holds()));
                break;
            case Planted::File:
                temporary.WriteFile(platform::kHoldsFolderName, "not a folder");
                break;
            case Planted::Fifo:
                EXPECT_EQ(::mkfifo(holds.constData(), 0600), 0);
                break;
            case Planted::UnreadableFolder: {
                auto running = std::make_unique<HeldFile>(temporary.MakeFolder(platform::kHoldsFolderName) +
                                                          QLatin1Char('/') + kRunning);
                EXPECT_TRUE(running->Lock());
                EXPECT_EQ(::chmod(holds.constData(), 0), 0);
                return running;
            }
        }
        return nullptr;
    }

    /// The user's folder as it stands: its entries and what its files hold.
    std::string UsersFolder() const {
        QStringList seen = EntryNames(users.Path());
        for (const QString& name : {kEnded, QStringLiteral("2025"), QStringLiteral("letters/1")}) {
            seen << name + QLatin1Char('=') + QString::fromUtf8(users.ReadFile(name));
        }
        return seen.join(QStringLiteral(", ")).toStdString();
    }

    /// What the holds folder's name holds now: "folder", "link", "other" or "nothing".
    QString StandingAtHolds() const {
        struct stat st {};
        if (::lstat(QFile::encodeName(Holds()).constData(), &st) != 0) {
            return QStringLiteral("nothing");
        }
        return S_ISDIR(st.st_mode)   ? QStringLiteral("folder")
               : S_ISLNK(st.st_mode) ? QStringLiteral("link")
                                     : QStringLiteral("other");
    }

    TestFolder temporary;
    TestFolder users;
};

TEST_F(PlantedHoldsFolder, IsReplacedByAFolderOfHoldsWithoutFollowingIt) {
    for (const Planted planted : kEveryPlanted) {
        SCOPED_TRACE(NameOf(planted));
        const auto before = UsersFolder();
        const auto running = Plant(planted);
        const OwnerRightsOnly ownerRights;
        ASSERT_TRUE(ownerRights.Holds());
        const platform::Descriptor folder = platform::OpenFolder(temporary.Path());
        ASSERT_TRUE(folder.valid());

        const platform::Descriptor holds = platform::OpenHoldsFolder(folder.get(), platform::MissingHoldsFolder::Make);

        ASSERT_TRUE(holds.valid());
        EXPECT_EQ(StandingAtHolds(), "folder");
        // A hold can be made and listed in it, and it lies in the private folder.
        const int hold = ::openat(holds.get(), "4711.new", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_GE(hold, 0);
        ::close(hold);
        EXPECT_TRUE(QFileInfo::exists(Holds() + QStringLiteral("/4711.new")));
        EXPECT_TRUE(platform::EntryNamesAt(holds.get()).contains(QStringLiteral("4711.new")));
        // A folder of ours is put right, not emptied: the running run keeps its hold.
        EXPECT_EQ(QFileInfo::exists(Holds() + QLatin1Char('/') + kRunning), running != nullptr);
        EXPECT_EQ(UsersFolder(), before);
        platform::DeleteTreeAt(folder.get(), platform::kHoldsFolderName);
    }
}

TEST_F(PlantedHoldsFolder, NeitherStopsTheSweepNorLetsItReachOutside) {
    const auto leave = [this](const QString& mark) {
        temporary.WriteFile(QStringLiteral("Folivant2-temp/%1-1/Dbook1.pdf").arg(mark), "a page");
        temporary.WriteFile(QStringLiteral("Folivant-CurrImage-%1-1-7.tif").arg(mark), "a render");
    };
    const auto leftOf = [this](const QString& mark) {
        return QFileInfo::exists(temporary.PathOf(QStringLiteral("Folivant2-temp/%1-1").arg(mark))) ||
               QFileInfo::exists(temporary.PathOf(QStringLiteral("Folivant-CurrImage-%1-1-7.tif").arg(mark)));
    };
    for (const Planted planted : kEveryPlanted) {
        SCOPED_TRACE(NameOf(planted));
        const auto before = UsersFolder();
        leave(kEnded);
        const auto running = Plant(planted);
        if (running) {
            leave(kRunning);
        }
        {
            const OwnerRightsOnly ownerRights;
            ASSERT_TRUE(ownerRights.Holds());
            platform::RemoveLeftoversOfEndedRuns(FolderItem(temporary.Path()));
        }

        EXPECT_FALSE(leftOf(kEnded)) << "the sweep stopped at " << NameOf(planted);
        EXPECT_EQ(leftOf(kRunning), running != nullptr);
        EXPECT_EQ(UsersFolder(), before);
        EXPECT_TRUE(StandingAtHolds() == "folder" || StandingAtHolds() == "nothing") << StandingAtHolds().toStdString();
        ::chmod(QFile::encodeName(Holds()).constData(), 0700);
        QFile::remove(temporary.PathOf(QStringLiteral("Folivant-CurrImage-%1-1-7.tif").arg(kRunning)));
        FolderItem(temporary.PathOf(QStringLiteral("Folivant2-temp"))).DeleteTree();
        FolderItem(Holds()).DeleteTree();
    }
}

TEST(FolderDescriptor, ATreeGoesWithoutALinkInItBeingFollowed) {
    TestFolder folder;
    TestFolder users;
    users.WriteFile(QStringLiteral("kept/file"), "the user's");
    folder.WriteFile(QStringLiteral("tree/a/b/page.png"), "a page");
    ASSERT_TRUE(QFile::link(users.PathOf(QStringLiteral("kept")), folder.PathOf(QStringLiteral("tree/a/toUsers"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.PathOf(QStringLiteral("tree/fifo"))).constData(), 0600), 0);
    const platform::Descriptor opened = platform::OpenFolder(folder.Path());
    ASSERT_TRUE(opened.valid());

    EXPECT_TRUE(platform::DeleteTreeAt(opened.get(), QStringLiteral("tree")));

    EXPECT_EQ(EntryNames(folder.Path()), QStringList());
    EXPECT_EQ(users.ReadFile(QStringLiteral("kept/file")), "the user's");
    // A link at the folder's own name is refused, not followed.
    ASSERT_TRUE(QFile::link(users.Path(), folder.PathOf(QStringLiteral("link"))));
    EXPECT_FALSE(platform::OpenFolder(folder.PathOf(QStringLiteral("link"))).valid());
    EXPECT_FALSE(platform::OpenChildFolder(opened.get(), QStringLiteral("link")).valid());
}

TEST(FolderDescriptor, AChosenFolderIsReachedThroughTheUsersLinkOnceAndShownWhereItStands) {
    TestFolder folder;
    folder.MakeFolder(QStringLiteral("real/Found"));
    folder.WriteFile(QStringLiteral("other/kept"), "other");
    // The user's own link on the way is followed when the folder is chosen.
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("real")), folder.PathOf(QStringLiteral("chosen"))));
    const QString chosen = folder.PathOf(QStringLiteral("chosen"));
    const platform::Descriptor reached = platform::OpenChosenFolder(chosen);
    ASSERT_TRUE(reached.valid());
    EXPECT_EQ(platform::ShownPathOf(reached.get(), chosen), chosen);
    EXPECT_EQ(platform::CurrentPathOf(reached.get()),
              QFileInfo(folder.PathOf(QStringLiteral("real"))).canonicalFilePath());
    EXPECT_EQ(platform::ChildNameAt(reached.get(), QStringLiteral("found")), QStringLiteral("Found"));
    EXPECT_EQ(platform::ChildNameAt(reached.get(), QStringLiteral("none")), QStringLiteral("none"));

    // Moved aside, and a link to another folder put at its place: what is made lands in it, never in the
    // other folder, and it is shown where it stands now.
    ASSERT_TRUE(QFile::rename(folder.PathOf(QStringLiteral("real")), folder.PathOf(QStringLiteral("aside"))));
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("other")), folder.PathOf(QStringLiteral("real"))));
    EXPECT_TRUE(platform::MakeChildFolder(reached.get(), QStringLiteral("New")).valid());
    EXPECT_TRUE(platform::MakeChildFolder(reached.get(), QStringLiteral("Found")).valid());  // used as it is
    EXPECT_EQ(EntryNames(folder.PathOf(QStringLiteral("aside"))), (QStringList{"Found", "New"}));
    EXPECT_EQ(EntryNames(folder.PathOf(QStringLiteral("other"))), QStringList{"kept"});
    EXPECT_EQ(platform::ShownPathOf(reached.get(), chosen),
              QFileInfo(folder.PathOf(QStringLiteral("aside"))).canonicalFilePath());
    // A link planted at a child's name is not made into a folder, nor followed.
    ASSERT_TRUE(QFile::link(folder.PathOf(QStringLiteral("other")), folder.PathOf(QStringLiteral("aside/Link"))));
    EXPECT_FALSE(platform::MakeChildFolder(reached.get(), QStringLiteral("Link")).valid());
    EXPECT_EQ(EntryNames(folder.PathOf(QStringLiteral("other"))), QStringList{"kept"});
}

}  // namespace
