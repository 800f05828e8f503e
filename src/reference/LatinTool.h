#pragma once

#include "platform/Shell.h"

#include <QString>
#include <functional>
#include <memory>

/// The outside Latin-English tool (Debian's whitakers-words), run through a small sh script so that it
/// works in a folder of its own where it may leave its scratch files.
namespace LatinTool {

/// Looked for on PATH under this name first.
inline const QString kProgramName = QStringLiteral("whitakers-words");
/// The name in use (tests point it elsewhere).
extern QString ProgramName;
/// The fallback when the tool is not on PATH.
inline const QString kDefaultFallbackPath = QStringLiteral("/Applications/Interpres.app/Contents/Resources/words");
/// The fallback path in use (tests point it elsewhere).
extern QString FallbackPath;
/// The Debian package that brings the tool.
inline const QString kPackageName = QStringLiteral("whitakers-words");
/// How long a lookup may take before the tool is stopped (tests shorten it).
extern int TimeoutMs;

/// The script's name in the user's private temporary folder; rewritten at every lookup.
inline const QString kScriptName = QStringLiteral("Folivant_temps.sh");
/// The folder the tool runs in, inside the user's private temporary folder.
inline const QString kScratchFolderName = QStringLiteral("Folivant2-words");

/// The tool found on PATH, else the fallback when it is an executable file; empty when neither.
QString ToolPath();

/// The text written so that sh reads it, between single quotes, as exactly itself: "'" becomes "'\''".
QString SingleQuoted(const QString& text);

/// The script: "cd" into the scratch folder, one LF, then the tool with the word as its one argument;
/// no line end after the second line. A word without "'" is written between single quotes unchanged.
QString ScriptText(const QString& scratchFolder, const QString& tool, const QString& word);

/// What one lookup gave: the tool's whole output, or one line that says why there is none.
struct Result {
    bool ok = false;
    QString output;
    QString failure;
};

/// Writes the script atomically into the user's private temporary folder and starts it as
/// "sh <script path>" without waiting for it (see platform::ProgramRun), stopped at the time-out.
/// done gets the result from the event loop (ok when the tool ended with exit code 0); dropping the run
/// abandons it. Null, with the reason in failure, when the script could not be written.
std::unique_ptr<platform::ProgramRun> Start(const QString& word, std::function<void(const Result&)> done,
                                            QString& failure);

}  // namespace LatinTool
