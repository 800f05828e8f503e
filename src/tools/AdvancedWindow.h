#pragma once

#include <QWidget>

/// The index-building window; one at a time.
class AdvancedWindow : public QWidget {
    Q_OBJECT
  public:
    /// The one index-building window; made, opened and shown when none is open.
    static AdvancedWindow* Instance();
    /// Makes the window visible and brings it to the front.
    void Show();

  private:
    AdvancedWindow();
};
