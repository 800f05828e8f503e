#pragma once

#include <QWidget>

class QLabel;

/// The small floating window that repeats, in large bold type, the text being edited in dictionary
/// edition mode. At most one exists: Instance() returns the open one or makes (and shows) a new one;
/// closing it destroys it. While one exists, open or hidden, ThisAppModule::HeadWordWinShown is true.
class HeadWordWin : public QWidget {
    Q_OBJECT
  public:
    /// The open headword window, made and shown when there is none.
    static HeadWordWin* Instance();
    /// The open headword window, or nullptr; never makes one.
    static HeadWordWin* Existing();

    /// The window's label.
    QLabel* ST() const { return st_; }

    /// Places the window's content area by its left or top edge, in screen coordinates.
    void SetLeft(int left);
    void SetTop(int top);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    HeadWordWin();
    ~HeadWordWin() override;
    void Layout();
    void CreateControls();
    void Event_Open();
    void Event_Close();

    QLabel* st_ = nullptr;
    bool closed_ = false;
};
