#pragma once

// The maker of main windows stands above them, beside the start-up; the slots it fills are the
// application's shared state (appservices/ThisAppModule.h).
namespace ThisAppModule {

/// The one maker of main windows: puts a new window into the lowest empty slot and gives it its
/// Window-menu entry; refuses a tenth window with a message.
void MakeMainWindow();

}  // namespace ThisAppModule
