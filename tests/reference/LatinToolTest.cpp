// The Latin tool: the script, the word as one untouched argument, failures, the check box's
// installation test and the real whitakers-words when it is installed.
#include "ReferenceFixture.h"
#include "support/EventLoopWait.h"
#include "support/NoKeeper.h"
#include "support/RunProgram.h"
#include "support/ScopedEnvironment.h"

#include <sys/stat.h>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace {

class LatinLookup : public ReferenceFixture {
  protected:
    QString Script() const {
        QFile file(temporaryFolder + "/Folivant_temps.sh");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString ScratchFolder() const { return temporaryFolder + "/Folivant2-words"; }
};

TEST(LatinScript, QuotesEveryPathAndTheWordSoThatShReadsThemWhole) {
    EXPECT_EQ(LatinTool::ScriptText("/tmp/f", "/usr/bin/whitakers-words", "amo"),
              "cd '/tmp/f'\n'/usr/bin/whitakers-words' 'amo'");
    EXPECT_EQ(LatinTool::ScriptText("/tmp/a b", "/x/words", "it's"), "cd '/tmp/a b'\n'/x/words' 'it'\\''s'");
    EXPECT_EQ(LatinTool::SingleQuoted("''"), "''\\'''\\'''");
}

TEST_F(LatinLookup, TheWordReachesTheToolAsOneUnchangedArgumentInTheScratchFolder) {
    // The tool prints its arguments, its folder and what it reads (standard input is empty).
    InstallStubTool("printf 'n=%s [%s] cwd=%s\\n' \"$#\" \"$1\" \"$(pwd)\"\nprintf 'stdin=[%s]\\n' \"$(cat)\"\n");
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    const QString words[] = {"amo",           "two words",  "it's",   "'; touch pwned; '", "$(touch pwned)",
                             "`touch pwned`", "a\\b \"q\"", "ünïcödé"};
    for (const QString& word : words) {
        SCOPED_TRACE(word.toStdString());
        lookup->mLatinWORDS(word);
        ASSERT_TRUE(WaitForLookup(lookup));
        const QString expected = QStringLiteral("n=1 [%1] cwd=%2\nstdin=[]\n").arg(word, ScratchFolder());
        EXPECT_EQ(lookup->TA->toPlainText(),
                  "✣✣✣✣✣ WORDS Latin-English ✣✣✣✣✣\n✣✣✣✣✣ WORDS by William Whitaker ✣✣✣✣✣\n\n" + expected + "\n\n");
    }
    EXPECT_FALSE(QFileInfo::exists(ScratchFolder() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(temporaryFolder + "/pwned"));
    // The script is left in the private temporary folder.
    EXPECT_EQ(Script(), "cd '" + ScratchFolder() + "'\n'" + LatinTool::FallbackPath + "' 'ünïcödé'");
}

TEST_F(LatinLookup, AFolderPlantedWhereOursWasIsNeverUsedForTheScript) {
    // The system's own temporary folder this time. During the first lookup a cleaner removes our folder and
    // another user puts a folder open to everyone at its name, with a script of theirs in it.
    testing_support::ScopedEnvironment environment;
    environment.Set("TMPDIR", QFile::encodeName(folder.MakeFolder(QStringLiteral("system-tmp"))));
    environment.Unset("XDG_RUNTIME_DIR");
    platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt);
    const QString usual = folder.PathOf(QStringLiteral("system-tmp/folivant2-%1").arg(getuid()));
    const QString pwned = folder.PathOf(QStringLiteral("pwned"));
    const QString done = folder.PathOf(QStringLiteral("planted"));
    const QByteArray theirs = "touch '" + QFile::encodeName(pwned) + "'\n";
    InstallStubTool("if [ ! -e '" + QFile::encodeName(done) + "' ]; then\n  rm -rf '" + QFile::encodeName(usual) +
                    "'\n  mkdir -m 0777 '" + QFile::encodeName(usual) + "'\n  printf '%s' \"" + theirs.trimmed() +
                    "\" > '" + QFile::encodeName(usual) + "/Folivant_temps.sh'\n  touch '" + QFile::encodeName(done) +
                    "'\nfi\necho \"ran [$1]\"\n");
    // A user whose files are writable by their own group has the tool all the same.
    const mode_t userMask = umask(002);
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->mLatinWORDS("amo");
    const bool answered = WaitForLookup(lookup);
    umask(userMask);
    ASSERT_TRUE(answered);
    ASSERT_TRUE(QFileInfo::exists(done));
    ASSERT_EQ(QFileInfo(usual).permissions() & QFile::WriteOther, QFile::WriteOther);

    lookup->mLatinWORDS("amas");
    ASSERT_TRUE(WaitForLookup(lookup));
    EXPECT_TRUE(lookup->TA->toPlainText().contains("ran [amas]")) << lookup->TA->toPlainText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(pwned));
    // Nothing of ours went into their folder: their script is as they left it.
    QFile planted(usual + QStringLiteral("/Folivant_temps.sh"));
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), theirs.trimmed());
}

TEST_F(LatinLookup, TheSearchRunsTheToolOnTheWholeWordField) {
    InstallStubTool("echo \"[$1]\"\n");
    DictionaryAppWindow* lookup = SettledLookupWindow();
    lookup->LatinWordCB->setChecked(true);
    lookup->TF->setText("arma virumque");
    SearchAndWait(lookup);
    EXPECT_TRUE(lookup->TA->toPlainText().contains("\n[arma virumque]\n")) << lookup->TA->toPlainText().toStdString();
    EXPECT_EQ(lookup->TF->selectedText(), "arma virumque");
}

TEST_F(LatinLookup, AFailedRunSaysSoAndClearsThePreviousAnswer) {
    struct Case {
        const char* name;
        QByteArray body;
        const char* says;
        int timeoutMs;
    };
    // Only the tool that hangs meets the time limit: a short one there, one no busy machine reaches elsewhere.
    const Case cases[] = {
        {"exit code", "echo 'no such word' >&2\nexit 3\n", "failed (exit code 3)", 60000},
        {"hangs", "sleep 60\n", "gave no answer within 0.3 seconds and was stopped", 300},
        {"reads standard input", "read line\necho \"got [$line]\"\nexit 4\n", "exit code 4", 60000},
    };
    // The short limit also bounds a wait for a new keeper: one watches already, so that it times the tool alone.
    testing_support::AwaitWatchingKeeper();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LatinTool::TimeoutMs = c.timeoutMs;
        InstallStubTool(c.body);
        DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
        lookup->TA->setPlainText("amo: I love (the previous answer)");
        lookup->mLatinWORDS("amas");
        ASSERT_TRUE(WaitForLookup(lookup));
        const QString shown = lookup->TA->toPlainText();
        EXPECT_TRUE(shown.contains(QLatin1String(c.says))) << shown.toStdString();
        EXPECT_FALSE(shown.contains("previous answer"));
    }
}

TEST_F(LatinLookup, AToolThatPrintsMegabytesIsQuotedByItsLastLinesOnly) {
    LatinTool::TimeoutMs = 60000;  // a bound of a hang only: the cap stops the tool long before
    const struct {
        const char* name;
        QByteArray body;
        const char* says;
        const char* lastLine;  ///< the end of what the tool wrote, which the failure shows
    } cases[] = {
        {"prints without end", "yes 'amo, amas, amat'\n", "failed. The program was stopped: it wrote more than 4 MiB",
         "\namo, amas, amat\n"},
        {"fails after megabytes", "seq -f 'amo %08g' 300000\necho 'no such word: amas' >&2\nexit 2\n",
         "failed (exit code 2)", "\namo 00300000\nno such word: amas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallStubTool(c.body);
        DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
        lookup->mLatinWORDS("amas");
        ASSERT_TRUE(WaitForLookup(lookup));
        const QString shown = lookup->TA->toPlainText();
        EXPECT_TRUE(shown.contains(QLatin1String(c.says))) << shown.left(300).toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(c.lastLine))) << shown.right(300).toStdString();
        EXPECT_FALSE(shown.contains("WORDS Latin-English")) << "the cut output was shown as an answer";
        EXPECT_LE(shown.toUtf8().size(), 16 * 1024);
    }
}

/// Whether the process still runs (a zombie counts as ended).
bool ProcessRuns(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray fields = stat.readAll();
    const qsizetype end = fields.lastIndexOf(')');
    return end >= 0 && fields.mid(end + 2, 1) != "Z";
}

TEST_F(LatinLookup, TheToolRunsBesideTheWindowAndANewLookupOrClosingStopsIt) {
    // "slow" hangs as a stuck tool would, after telling its process number.
    const QString pids = folder.PathOf("pids");
    InstallStubTool("if [ \"$1\" = slow ]; then echo $$ >> '" + pids.toUtf8() +
                    "'; sleep 300; echo late; fi\necho \"quick $1\"\n");
    // Stopped by the test's own steps, never by the time limit, however slow the machine.
    LatinTool::TimeoutMs = 600000;
    auto lastPid = [&pids] {
        QFile file(pids);
        const QList<QByteArray> lines =
            file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().split('\n') : QList<QByteArray>();
        return lines.isEmpty() ? qint64(0) : lines.last().toLongLong();
    };
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing the window" : "a new lookup");
        DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
        lookup->LatinWordCB->setChecked(true);
        lookup->TA->setPlainText("before");
        lookup->TF->setText("slow");
        lookup->Search();
        EXPECT_TRUE(lookup->LookupUnderWay());
        qint64 pid = 0;
        ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return (pid = lastPid()) != 0; }, 30000));
        // The window took its events all along: the tool is still at work.
        EXPECT_TRUE(lookup->LookupUnderWay());
        EXPECT_EQ(lookup->TA->toPlainText(), "before");
        if (closing) {
            lookup->close();
        } else {
            lookup->TF->setText("amo");
            SearchAndWait(lookup);
            EXPECT_TRUE(lookup->TA->toPlainText().contains("quick amo")) << lookup->TA->toPlainText().toStdString();
        }
        EXPECT_TRUE(testing_support::ProcessEventsUntil([&] { return !ProcessRuns(pid); }, 30000));
        if (!closing) {
            EXPECT_FALSE(lookup->TA->toPlainText().contains("late"));
            lookup->close();
        }
        QFile::remove(pids);
    }
}

// Not run because no keeper could hold it, or because its limit passed while the keeper was waited for: the
// lookup says which, and names neither sh nor a failure to start it.
TEST_F(LatinLookup, AToolThatCannotBeTiedToTheProgramIsNotRunAndTheLookupSaysWhy) {
    const struct {
        const char* name;
        bool held;  ///< the new keeper answers only after the lookup; else there is none
        int timeoutMs;
        QString why;
    } cases[] = {
        {"no keeper", false, 10000, QString::fromLatin1(platform::kUntiedReason)},
        {"the keeper waited for", true, 300,
         QStringLiteral("its time limit of 0.3 seconds passed while Folivant2 waited for folivant-keeper, which makes "
                        "sure that it ends with Folivant2.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ran = folder.PathOf(QStringLiteral("ran"));
        const QString tool = InstallStubTool("echo ran > '" + ran.toUtf8() + "'\n");
        LatinTool::TimeoutMs = c.timeoutMs;
        DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
        {
            const testing_support::KeeperNotWatching notWatching(
                c.held, folder.PathOf(QStringLiteral("no-keeper/folivant-keeper")));
            lookup->mLatinWORDS("amo");
            ASSERT_TRUE(WaitForLookup(lookup));
        }
        EXPECT_EQ(lookup->TA->toPlainText(), QStringLiteral("The Latin tool %1 was not run: %2").arg(tool, c.why));
        EXPECT_FALSE(QFileInfo::exists(ran));
    }
}

TEST_F(LatinLookup, AMissingToolFailsTheLookupWithItsPath) {
    MakeToolMissing();
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->mLatinWORDS("amo");
    ASSERT_TRUE(WaitForLookup(lookup));
    EXPECT_TRUE(lookup->TA->toPlainText().contains(LatinTool::FallbackPath)) << lookup->TA->toPlainText().toStdString();
}

TEST_F(LatinLookup, TickingTheBoxWithoutTheToolNamesThePackageAndClearsTheBox) {
    MakeToolMissing();
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->LatinWordCB->setChecked(true);
    EXPECT_FALSE(lookup->LatinWordCB->isChecked());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("Debian package \"whitakers-words\"")) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(desktop.urls.isEmpty());

    // Clearing never asks; with the tool there, ticking asks nothing.
    lookup->LatinWordCB->setChecked(false);
    InstallStubTool("echo ok\n");
    lookup->LatinWordCB->setChecked(true);
    EXPECT_TRUE(lookup->LatinWordCB->isChecked());
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(LatinLookup, TheRealToolTranslatesAmo) {
    if (QStandardPaths::findExecutable(LatinTool::kProgramName).isEmpty()) {
        GTEST_SKIP() << "whitakers-words is not installed";
    }
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->LatinWordCB->setChecked(true);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    lookup->TF->setText("amo");
    SearchAndWait(lookup);
    const QString shown = lookup->TA->toPlainText();
    EXPECT_TRUE(shown.startsWith("✣✣✣✣✣ WORDS Latin-English ✣✣✣✣✣\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("love")) << shown.toStdString();
}

}  // namespace
