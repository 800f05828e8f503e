#pragma once

#include "platform/Shell.h"

namespace testing_support {

/// Runs the program as the program runs every outside program (platform::ProgramRun) and turns the event
/// loop until it has ended: for tests and measurements, which may wait. At the time limit (none when
/// negative) the program and everything it started are stopped.
platform::ShellResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMs = -1);

}  // namespace testing_support
