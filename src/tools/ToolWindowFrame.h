#pragma once

#include <QAbstractButton>
#include <QMainWindow>
#include <QWidget>

/// What the tool windows share of their frame.
namespace tools {

/// Gives the window the program's menu bar and a content area of the design size below it, sizes the
/// window to hold both and returns the content area, whose coordinates are the design's.
QWidget* MakeToolWindowContent(QMainWindow* window, int width, int height);

/// Makes the button the window's cancel button: Escape presses it.
void MakeCancelButton(QMainWindow* window, QAbstractButton* button);

/// Lets the event loop run once (repaints, timers) without taking the user's input.
void YieldToEventLoop();

}  // namespace tools
