#pragma once

#include "platform/Shell.h"

namespace testing_support {

/// Runs the program as the program runs every outside program (platform::ProgramRun) and turns the event
/// loop until it has ended: for tests and measurements, which may wait. At the time limit (none when
/// negative) the program and everything it started are stopped.
platform::ShellResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMs = -1);

/// Makes sure that a keeper of the outside programs watches this test program, as it does once a program has
/// run here: a program started next starts at once, and a short time limit counts its own time only, not the
/// start of a keeper (which a limit also counts).
void AwaitWatchingKeeper();

}  // namespace testing_support
