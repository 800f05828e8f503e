#pragma once

#include "support/TestFolder.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <thread>

/// The end-to-end harness: the built program as a new user starts it, on a fresh HOME and a private copy of
/// its folder, under an X server of its own (Xvfb), driven with real key presses and mouse clicks (xdotool,
/// through the XTEST extension) and read back as a user sees it: the window title, the pixels of the screen
/// (xwd) and the files it writes. What the screen cannot tell (which page is current, which file is open)
/// comes from the program's test-only state file, written only when the tests ask for it.
namespace e2e {

class WindowMoveWatch;

/// The outside programs the harness needs; the names of those missing (empty when all are there).
QStringList MissingTools();

/// The processes the process started, and those they started in turn, as /proc tells them now; children
/// before their own children.
QList<qint64> DescendantsOf(qint64 pid);

/// Copies the built program, with the keeper of its outside programs beside it unless told otherwise, into
/// "program" of the folder; its path there, or empty on failure.
QString CopyProgram(const testing_support::TestFolder& folder, bool withKeeper = true);

/// The environment of a user who has never run the program: HOME, the runtime folder and the Desktop in the
/// test folder, none of the machine's XDG, display or session bus settings, and a session bus address that
/// fails at once (no bus is started on the fly).
QProcessEnvironment FreshUserEnvironment(const testing_support::TestFolder& folder);

/// An X server on a display number that no other server uses; stopped when the object goes.
class XvfbDisplay {
  public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    /// Starts the server (1280 x 1024 unless told otherwise, 24 bits, 96 dots per inch, so that one window
    /// pixel is one screen pixel); false when none could be started.
    bool Start(QSize size = QSize(kWidth, kHeight));
    /// ":N".
    QString Name() const { return name_; }
    /// Whether the server started is still running.
    bool Serving() const { return server_ && server_->state() == QProcess::Running; }
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;

  private:
    std::unique_ptr<QProcess> server_;
    QString name_;
};

/// The window managers a test can run the program under, as the desktops of its users do.
enum class WindowManager { Openbox, IceWM, Fluxbox, Twm };
/// Names the window manager of a case in a test's report (googletest finds it beside the type).
void PrintTo(WindowManager which, std::ostream* out);

/// The program running under its own X server.
class ProgramUnderXvfb {
  public:
    explicit ProgramUnderXvfb(const testing_support::TestFolder& folder);
    ~ProgramUnderXvfb();

    /// Starts the X server and the program (the program folder must have been laid out, CopyProgram
    /// included) and waits until its first main window is on screen; false with the reason in Output().
    bool Start();
    /// Asks the program to quit as the user does (Ctrl+Q) and waits for its end; its exit code, or -1 when
    /// it had to be killed.
    int Quit();
    /// How long the last Quit took from the key press to the program's end, in milliseconds.
    qint64 QuitMilliseconds() const { return quitMs_; }
    /// What the program and the harness wrote to their outputs so far.
    QString Output();

    /// The last state the program wrote.
    QJsonObject State() const;
    /// Waits until the state satisfies the condition (up to the time given); false when it never did.
    bool WaitForState(const std::function<bool(const QJsonObject&)>& condition, int milliseconds = 60000);
    /// A rectangle of the state, in screen coordinates: "pageArea", a control of the main window
    /// ("controls"), a named control of the window in front ("frontControls"), a menu of the bar ("menus") or
    /// an item of the menu now open, by its text ("menuItems").
    static QRect RectOf(const QJsonObject& state, const QString& name);

    /// The main window's title as the X server has it.
    QString WindowTitle();
    /// Moves the pointer to the screen point and clicks the left button.
    void Click(const QPoint& at);
    /// Presses the left button at one screen point, moves to the other and releases it there.
    void Drag(const QPoint& from, const QPoint& to);
    /// Clicks the middle of a control named in the state.
    void ClickControl(const QString& name);
    /// Clicks the control until it has the keyboard focus, as the state tells; false when it never took it.
    /// A window still moving into place may have been elsewhere when the state was written.
    bool FocusControl(const QString& name);
    /// Clicks a pop-up menu control until its list is open, as the state tells, once the list or menu open
    /// before has closed; false when it never opened. Keys sent before the list is open go to the control
    /// that has the keyboard, the word field: a letter meant to choose a row would be typed there.
    bool OpenPopup(const QString& name);
    /// Types the text with key presses, delayMs apart.
    void Type(const QString& text, int delayMs = 30);
    /// Presses keys by their X names ("Return", "ctrl+q", "Down").
    void Key(const QString& keys);
    /// The pixels of a screen rectangle as the X server shows them.
    QImage Grab(const QRect& area);
    /// Presses the left button at one point and moves to the other in small steps, pausing on the way as a
    /// hand does, then releases it there: a drag that a list's drag and drop follows.
    void DragInSteps(const QPoint& from, const QPoint& to, double stepSeconds = 0.05);
    /// The size of the screen the program gets (1280 x 1024 by default); call before Start.
    void SetScreenSize(const QSize& size) { screenSize_ = size; }
    /// Gives the program one more environment variable; call before Start.
    void AddEnvironment(const QString& name, const QString& value) { extraEnvironment_.insert(name, value); }
    /// The text on the clipboard, as a user would paste it (xclip); empty when there is none.
    QString ClipboardText();
    /// Waits until the clipboard's text satisfies the condition (up to the time given): a copy asked with a
    /// key or a click reaches the clipboard only once the program has read that input, which on a busy
    /// machine comes well after the tool has sent it. The text last read, satisfying or not.
    QString WaitForClipboard(const std::function<bool(const QString&)>& condition, int milliseconds = 60000);

    /// The program's process id; 0 when it is not running.
    qint64 ProcessId() const { return program_.processId(); }
    /// Waits for the program's end (up to the time given); its exit code, or -1 when it did not end in time
    /// (it is then killed) or was ended by a signal.
    int WaitForEnd(int milliseconds = 20000);
    /// Closes a window of the program as a window manager's close button does (WM_DELETE_WINDOW); the window
    /// by its X id (the state's "windowId" for the main window). Returns once the X server has handed the
    /// message on; false when it could not be sent.
    bool CloseWindow(const QString& windowId);
    /// The X display the program runs on (":N").
    QString DisplayName() const { return display_.Name(); }

    /// Runs a window manager on the X server before the program starts, as a desktop does: it frames, stacks
    /// and focuses the windows. Start returns only once the window manager manages the screen and has done what
    /// it does as it starts (icewm puts up its task bar then). Call before Start.
    void UseWindowManager(WindowManager which = WindowManager::Openbox) { windowManager_ = which; }
    /// Whether the window manager's program is installed on this machine.
    static bool WindowManagerInstalled(WindowManager which);
    /// The name of the window manager's program ("openbox"), for messages.
    static QString WindowManagerName(WindowManager which);
    /// Keeps the window manager stopped (SIGSTOP) from just before the program starts until the time given
    /// after its start (SIGCONT), as a window manager too busy to answer: the program's first window waits
    /// unmapped meanwhile, its map request with the window manager. Start still returns once the program is
    /// up; the window manager goes on at the time given whatever the test does then. Call before Start, with
    /// UseWindowManager.
    void HoldWindowManagerStill(int milliseconds) { windowManagerHoldMs_ = milliseconds; }
    /// Watches the program's windows from before its start: call before Start. The moves of its windows while
    /// on screen so far (WindowMoveWatch), or a line saying they could not be watched. After Quit (or once the
    /// program was killed), every move of the whole run: the harness reads them as the program ends.
    void WatchWindowMoves() { watchMoves_ = true; }
    QStringList WindowMovesOnScreen();
    /// The program's top-level windows as the window manager stacks them, bottom first, by X id in decimal
    /// (as the state's "windowId"); empty without a window manager, or with one that does not tell (twm).
    QStringList StackingOrder();
    /// The X id, in decimal, of the window the given one is transient for (WM_TRANSIENT_FOR); empty when none.
    QString TransientFor(const QString& windowId);
    /// The screen rectangle of a window without its frame (the client window), as the X server has it now; the
    /// window by its X id in decimal. A null rectangle when the window cannot be read.
    QRect ClientGeometry(const QString& windowId);
    /// Moves a window as a window manager's move does: the client window's top-left corner to the point.
    bool MoveWindow(const QString& windowId, const QPoint& to);
    /// The screen rectangle of a window with the frame the window manager put around it (its title bar and
    /// borders, as _NET_FRAME_EXTENTS tells them; from a window manager that does not tell them, twm, the
    /// window it put the client in), as the X server has it now; the window by its X id in decimal. A null
    /// rectangle when the window cannot be read.
    QRect FrameGeometry(const QString& windowId);

  private:
    /// Kills the program and every process it started.
    void KillProgram();
    bool RunTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
    /// Waits until the program sees the window (by the state's keys for its X id and its rectangle) where the X
    /// server shows it; false when it never does.
    bool WaitUntilPlaced(const QString& idKey, const QString& geometryKey);
    /// Whether the X server shows the window (by its X id in decimal).
    bool Viewable(const QString& windowId);
    /// Until the window in front, if any, takes the keys.
    void WaitForKeyboard();
    /// The environment of the harness's tools: this process's, on the program's X server.
    QProcessEnvironment ToolEnvironment() const;
    /// Starts the window manager chosen and waits until it manages the screen, trying again when it could not
    /// reach the X server; false with the reasons in the log.
    bool StartWindowManager();
    bool TryStartWindowManager();
    /// Stops the window manager to hold it still; false when it could not be seen stopped.
    bool StopWindowManager();
    /// Lets a window manager held still go on now, if it is still held.
    void ResumeWindowManager();
    /// Ends the window manager and what it started.
    void EndWindowManager();
    /// Reads the moves of the windows seen so far, while the X server still serves.
    void CollectWindowMoves();
    /// The window ids of an X property that holds windows, in decimal; empty when it holds none.
    QStringList WindowProperty(const QStringList& where, const QString& property);

    const testing_support::TestFolder& folder_;
    XvfbDisplay display_;
    // Ends before the X server it runs on.
    std::unique_ptr<QProcess> windowManagerProcess_;
    std::optional<WindowManager> windowManager_;
    int windowManagerHoldMs_ = 0;
    bool windowManagerStopped_ = false;
    // Lets the window manager held still go on at its time, or at once when asked to stop.
    std::jthread windowManagerResume_;
    bool watchMoves_ = false;
    std::unique_ptr<WindowMoveWatch> moveWatch_;
    QProcess program_;
    QString statePath_;
    QString log_;
    QProcessEnvironment extraEnvironment_;
    QSize screenSize_{XvfbDisplay::kWidth, XvfbDisplay::kHeight};
    qint64 quitMs_ = -1;
};

/// Reads an X window dump (the format xwd writes) of a 24- or 32-bit true-colour screen; a null image for
/// anything else.
QImage ReadXwd(const QByteArray& bytes);

/// Share of the pixels of the image that are dark (a luminance below 128): 0 for a blank page.
double DarkShare(const QImage& image);

}  // namespace e2e

namespace e2e {

/// A clipboard manager of the freedesktop kind (it owns the CLIPBOARD_MANAGER selection) on an X display, as
/// a desktop session runs one: when a program that owns the clipboard ends properly, it hands the clipboard
/// over (SAVE_TARGETS); the manager then keeps the text (UTF8_STRING) on the clipboard for the others. Runs
/// in a thread of its own while the object lives.
class ClipboardManager {
  public:
    explicit ClipboardManager(const QString& display);
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    /// Whether it owns CLIPBOARD_MANAGER.
    bool Ready();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace e2e
