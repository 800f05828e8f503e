#pragma once

#include "app/AppFixture.h"

/// An application with its folders made (as a finished start-up leaves them) and helpers to make a main
/// window and reach its content area.
class MainWindowFixture : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenFolders();
    }

    /// Resizes the window's content (below the menu bar) and waits until its controls have followed.
    static bool ResizeContent(MainWindow* window, int width, int height) {
        window->SetWidth(width);
        window->SetHeight(height);
        return WaitUntil([&] { return window->centralWidget()->size() == QSize(width, height); });
    }

    /// The control's place in window coordinates (the content area below the menu bar).
    static QRect InWindow(MainWindow* window, const QWidget* control) {
        return QRect(control->mapTo(window->centralWidget(), QPoint(0, 0)), control->size());
    }
};
