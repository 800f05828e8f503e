#pragma once

/// When this environment variable names a folder, the program writes the state of its active main window
/// into the file "state.json" there, several times a second, for the end-to-end tests to read what the
/// window holds besides what the screen shows. Never set in use.
inline constexpr char kStateHookVariable[] = "FOLIVANT_TEST_STATE_DIR";

/// Starts writing the state when the variable is set; does nothing otherwise.
void StartStateHookIfAsked();
