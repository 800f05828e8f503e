#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
namespace platform {
class FirstPlacement;
}

/// The small floating window that repeats, in large bold type, the text being edited in dictionary
/// edition mode. At most one exists: Instance() returns the open one or makes (and shows) a new one;
/// closing it destroys it. While one exists, open or hidden, ThisAppModule::HeadWordWinShown is true.
class HeadWordWin : public QWidget {
    Q_OBJECT
  public:
    /// The open headword window, made and shown when there is none. Given the main window it is asked for,
    /// it serves that window (see Serve), from its first showing on when it is made; given a place (its
    /// content area's top-left corner), one made now opens there instead of appearing elsewhere first.
    static HeadWordWin* Instance(QWidget* mainWindow = nullptr, std::optional<QPoint> place = std::nullopt);
    /// The open headword window, or nullptr; never makes one.
    static HeadWordWin* Existing();

    /// The window's label.
    QLabel* ST() const { return st_; }

    /// Floats above the given main window, the one whose text it shows, instead of the one it served before:
    /// the window system keeps it above that window and moves it along when that window is raised. The
    /// main window must be on screen; a window not on screen yet changes nothing.
    void Serve(QWidget* mainWindow);
    /// The main window it floats above; nullptr when none (or that window is gone).
    QWidget* Served() const;

    /// Places the whole window, frame included, by its left or top edge, in screen coordinates.
    void SetLeft(int left);
    void SetTop(int top);

  protected:
    void changeEvent(QEvent* event) override;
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
    platform::FirstPlacement* placement_;
    QPointer<QWidget> served_;
    /// The active window when the strip was last shown again, until the next change of the active window.
    QPointer<QWidget> keysBeforeShowingAgain_;
    bool closed_ = false;
};
