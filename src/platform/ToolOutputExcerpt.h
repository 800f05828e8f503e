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
QString ToolOutputExcerpt(const QString& output);

/// Why the run was stopped (ShellResult::WhyStopped), then, on the lines after, the excerpt of what it wrote
/// before; empty when it was not stopped.
QString StoppedRunReport(const ShellResult& run);

}  // namespace platform
