#pragma once

#include <QString>
#include <QStringList>

namespace platform {

/// What one run of an outside program gave.
struct ShellResult {
    bool started = false;   ///< false when the program could not be started at all
    int exitCode = -1;      ///< the program's exit code; -1 when it did not start or crashed
    QString output;         ///< standard output and standard error, in the order written
    bool timedOut = false;  ///< the program (and what it started) was stopped at the time-out
};

/// Runs one outside program with an argument list and waits for it to end. Nothing passes through a
/// shell, so every character of every argument reaches the program unchanged. At the time-out (none
/// when negative) the program and every program it started are stopped.
ShellResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMs = -1);

/// The program of that exact name on PATH; the fallback path when it is not there but the fallback is
/// executable; the empty text when neither.
QString FindProgram(const QString& name, const QString& fallbackPath = {});

}  // namespace platform
