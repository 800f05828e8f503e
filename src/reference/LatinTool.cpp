/*
 * Runs an external Latin tool on one word through a shell script. Start finds the private
 * temporary folder and makes a scratch folder in it. It then writes a script that changes into the
 * scratch folder and calls the tool with the quoted word, checks that the folder and script are
 * private, and returns a ProgramRun of sh on that script. When the run ends, ResultOf turns its
 * ShellResult into a Result: either the output, or a failure message. ProgramName, FallbackPath
 * and TimeoutMs are read again at each Start.
 */
#include "reference/LatinTool.h"

#include "platform/KnownFolders.h"
#include "platform/ToolOutputExcerpt.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QFile>

namespace LatinTool {

QString ProgramName = kProgramName;
QString FallbackPath = kDefaultFallbackPath;
// In milliseconds; the timeout message shows it in seconds, so 10000 reads as 10 and 2500 as 2.5.
int TimeoutMs = 10000;

QString ToolPath() {
    return platform::FindProgram(ProgramName, FallbackPath);
}

// Each quote becomes '\'', which closes the quoting, adds an escaped quote and reopens it: it's
// turns into 'it'\''s'. The shell then passes the text unchanged as one word.
QString SingleQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ScriptText(const QString& scratchFolder, const QString& tool, const QString& word) {
    // Two lines, for example cd 'S' followed by 'T' 'amo', so the tool runs with the scratch
    // folder as its working folder.
    return QStringLiteral("cd ") + SingleQuoted(scratchFolder) + QLatin1Char('\n') + SingleQuoted(tool) +
           QLatin1Char(' ') + SingleQuoted(word);
}

namespace {

/// The end of what a failed tool wrote, on the lines after the failure; nothing when it wrote nothing.
QString WhatItWrote(const platform::ShellResult& run) {
    // Trimmed, so output that is only blank space counts as nothing written.
    const QString written = run.output.trimmed();
    return written.isEmpty() ? QString() : QLatin1Char('\n') + platform::ToolOutputExcerpt(written);
}

Result ResultOf(const platform::ShellResult& run, const QString& tool) {
    Result result;
    // The checks run in order, and the first that holds gives the message. A run that was both cut
    // and timed out is reported by StoppedRunReport. An exit code of -1 is explained by
    // WhyItFailed before the generic exit-code message.
    if (run.untied) {
        result.failure = QStringLiteral("The Latin tool %1 was not run: %2").arg(tool, run.WhyUntied());
    } else if (!run.started) {
        result.failure = QStringLiteral("The Latin tool was not run: sh could not be started (%1).").arg(run.output);
    } else if (run.outputCut) {
        result.failure = QStringLiteral("The Latin tool %1 failed. %2").arg(tool, platform::StoppedRunReport(run));
    } else if (run.timedOut) {
        result.failure = QStringLiteral("The Latin tool %1 gave no answer within %2 seconds and was stopped.")
                             .arg(tool)
                             .arg(TimeoutMs / 1000.0) +
                         WhatItWrote(run);
    } else if (run.exitCode == -1) {
        result.failure =
            QStringLiteral("The Latin tool %1 failed. %2").arg(tool, platform::WhyItFailed(run)) + WhatItWrote(run);
    } else if (run.exitCode != 0) {
        result.failure =
            QStringLiteral("The Latin tool %1 failed (exit code %2).").arg(tool).arg(run.exitCode) + WhatItWrote(run);
    } else {
        result.ok = true;
        // The output is kept exactly as written, untrimmed.
        result.output = run.output;
    }
    return result;
}

}  // namespace

std::unique_ptr<platform::ProgramRun> Start(const QString& word, std::function<void(const Result&)> done,
                                            QString& failure) {
    const FolderItem temporary = platform::GetSpecialFolder(platform::SpecialFolder::Temporary);
    if (temporary.IsNull()) {
        failure = QStringLiteral("The Latin tool was not run: there is no private temporary folder.");
        return nullptr;
    }
    const FolderItem scratch = temporary.ExactChild(kScratchFolderName);
    if (!scratch.CreateAsFolder()) {
        failure = QStringLiteral("The Latin tool was not run: the folder \"%1\" could not be made.")
                      .arg(scratch.NativePath());
        return nullptr;
    }
    QString tool = ToolPath();
    if (tool.isEmpty()) {
        // The script still names a program, even when FindProgram found none.
        tool = FallbackPath;
    }
    const FolderItem script = temporary.ExactChild(kScriptName);
    const QByteArray text = ScriptText(scratch.NativePath(), tool, word).toUtf8();
    platform::WholeFileWriter file(script.NativePath());
    // A failure at any of the three steps stops the run before anything executes.
    if (!file.Open() || !file.Write(text) || !file.Commit()) {
        failure = QStringLiteral("The Latin tool was not run: the script \"%1\" could not be written.")
                      .arg(script.NativePath());
        return nullptr;
    }
    // Checked once more just before it runs: the script must still be the file we wrote, in a folder that
    // nobody else can change.
    if (!platform::IsOwnedPrivately(temporary.NativePath()) || !platform::IsOwnedPrivately(script.NativePath())) {
        failure = QStringLiteral("The Latin tool was not run: the script \"%1\" is not private to you.")
                      .arg(script.NativePath());
        return nullptr;
    }
    // The caller owns the run. The callback keeps its own copy of tool and takes over done, so
    // both stay valid after Start returns.
    return std::make_unique<platform::ProgramRun>(
        QStringLiteral("sh"), QStringList{script.NativePath()}, platform::ProgramOptions{{}, TimeoutMs, {}},
        [done = std::move(done), tool](const platform::ShellResult& run) { done(ResultOf(run, tool)); });
}

}  // namespace LatinTool
