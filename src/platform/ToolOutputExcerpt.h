#pragma once

#include "platform/Shell.h"

#include <QString>

namespace platform {

/// The most of an outside tool's output that a message quotes. A message box lays out every character it is
/// given, and a tool that runs away writes megabytes: the window would freeze for many seconds and show a box
/// taller than any screen.
inline constexpr qsizetype kExcerptCharacters = 4000;
inline constexpr qsizetype kExcerptLines = 40;

/// A tool's output as a message about its run quotes it: the whole output when it is within both bounds;
/// otherwise its end, where tools put their errors: its last lines from the start of a line (the end of the
/// last line alone when that line is longer than the bound), after a line that says what was left out.
/// Lines are counted as the message's label breaks them: at "\n", "\r", "\r\n" (one break), U+2028 and
/// U+2029. A character that would act rather than show (a terminal's escape, NUL, a control that reverses
/// the text after it) is shown by its code, and counts so against the bound:
///
///     "\x1b[31mfailed\u202efdp.exe\0"  ->  "<U+001B>[31mfailed<U+202E>fdp.exe<U+0000>"
QString ToolOutputExcerpt(const QString& output);

/// Why the run did not end well, as a sentence: why it was not started, why it was stopped
/// (ShellResult::WhyStopped), or how it ended (a crash, an exit code other than 0); empty when it ended with
/// exit code 0.
///
///     "The program ended with exit code 2."
QString WhyItFailed(const ShellResult& run);

/// WhyItFailed, then, on the lines after, the excerpt of what it wrote; each part only when there is one. A run
/// not started because it could not be tied to this program's end is told by its output alone, which says so.
QString RunReport(const ShellResult& run);

/// RunReport of a run that was stopped; empty when it was not.
QString StoppedRunReport(const ShellResult& run);

}  // namespace platform
