#pragma once

/// Starts the program, runs it until it quits and ends the process with the exit code.
[[noreturn]] void RunFolivant(int argc, char** argv);

/// When this environment variable is set, the program quits by itself once its start-up has finished
/// (used by the end-to-end tests).
inline constexpr char kQuitAfterStartVariable[] = "FOLIVANT_QUIT_AFTER_START";
