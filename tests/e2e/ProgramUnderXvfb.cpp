#include "e2e/ProgramUnderXvfb.h"

#include "e2e/WindowMoveWatch.h"
#include "support/ProcessTable.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMultiHash>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <vector>

namespace e2e {

namespace {

void Pause(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

/// A process's command line, its arguments joined by blanks; empty when it has ended.
QString CommandLineOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(file.readAll().replace('\0', ' ').trimmed());
}

/// Where each thread of the process stands, as gdb tells it.
QString BacktracesOf(const QString& gdb, qint64 pid) {
    QProcess dump;
    dump.setProcessChannelMode(QProcess::MergedChannels);
    dump.start(gdb, {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-ex"),
                     QStringLiteral("thread apply all bt 30")});
    if (!dump.waitForFinished(60000)) {
        dump.kill();
        dump.waitForFinished();
        return QStringLiteral("gdb did not finish.\n");
    }
    return QString::fromLocal8Bit(dump.readAll());
}

/// A connection of the harness's own that tells whether a window manager manages the screen and reads what is
/// asked of it. What makes a client the window manager is its selection of SubstructureRedirect on the root
/// (only one client may hold it); every window manager makes it, one that puts up no _NET_SUPPORTING_WM_CHECK
/// (twm) too. The selection is read from the root's event masks, never tried: a selection tried while the
/// window manager is starting takes the screen from it, and it ends.
class ScreenProbe {
  public:
    explicit ScreenProbe(const QString& display) {
        xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        connection_ = connection;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Never mapped, so never managed: the window manager only carries out its configure requests.
        window_ = xcb_generate_id(connection_);
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(connection_);
    }
    ~ScreenProbe() {
        if (connection_) {
            xcb_disconnect(connection_);
        }
    }
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    bool Reached() const { return connection_ != nullptr && !xcb_connection_has_error(connection_); }

    bool Managed() {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root_), nullptr);
        const bool managed = attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        std::free(attributes);
        return managed;
    }

    /// Asks for the probe window to be moved, which the server hands to the window manager and the window
    /// manager carries out from its event loop; whether it did within the time given.
    bool Answered(int milliseconds) {
        // Each request its own place: a late answer to an earlier one is not this one's.
        const uint32_t x = ++requests_;
        xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X, &x);
        xcb_flush(connection_);
        QElapsedTimer clock;
        clock.start();
        while (Reached()) {
            bool answered = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                    const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                    answered = answered || (configured->window == window_ && configured->x == static_cast<int>(x));
                }
                std::free(event);
            }
            const qint64 left = milliseconds - clock.elapsed();
            if (answered || left <= 0) {
                return answered;
            }
            pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(std::min<qint64>(left, 50)));
        }
        return false;
    }

    /// The windows on the root but the probe, each with whether it is mapped and where it stands.
    QByteArray TopLevels() {
        QByteArray told;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree) {
            return told;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree);
        std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> asked;
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            asked.emplace_back(xcb_get_window_attributes(connection_, children[i]),
                               xcb_get_geometry(connection_, children[i]));
        }
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(connection_, asked[i].first, nullptr);
            xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, asked[i].second, nullptr);
            if (children[i] != window_ && attributes && geometry) {
                told += QByteArray::number(children[i]) + ' ' + QByteArray::number(attributes->map_state) + ' ' +
                        QByteArray::number(geometry->x) + ',' + QByteArray::number(geometry->y) + ' ' +
                        QByteArray::number(geometry->width) + 'x' + QByteArray::number(geometry->height) + ';';
            }
            std::free(attributes);
            std::free(geometry);
        }
        std::free(tree);
        return told;
    }

  private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    uint32_t requests_ = 0;
};

/// The window a window manager put the client into (the child of the root it lies in; the client itself when
/// it lies on the root), with its border, in screen coordinates; a null rectangle when it cannot be read.
QRect OutermostWindow(const QString& display, xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    QRect found;
    for (int depth = 0; !xcb_connection_has_error(connection) && depth < 32; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree) {
            break;
        }
        const bool onRoot = tree->parent == tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (!onRoot) {
            window = parent;
            continue;
        }
        if (xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)) {
            found = QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                          geometry->height + 2 * geometry->border_width);
            std::free(geometry);
        }
        break;
    }
    xcb_disconnect(connection);
    return found;
}

/// The harnesses alive now, and what those gone during the test under way wrote: a test that fails shows them
/// beside its failure, whether or not its assertions print them (a road test once failed with nothing to say
/// why).
struct Harnesses {
    std::mutex mutex;
    std::vector<ProgramUnderXvfb*> alive;
    std::vector<std::string> goneOutputs;
};

Harnesses& TheHarnesses() {
    static Harnesses harnesses;
    return harnesses;
}

std::string OutputReport(const QString& display, const QString& output) {
    const QString where = display.isEmpty() ? QStringLiteral("with no X server") : QStringLiteral("on ") + display;
    QString text = output.isEmpty() ? QStringLiteral("(nothing)") : output;
    if (!text.endsWith(QLatin1Char('\n'))) {
        text += QLatin1Char('\n');
    }
    return QStringLiteral(
               "----- What the program under test %1 wrote (standard output and error), with the harness's log "
               "-----\n%2----- End of what the program %1 wrote -----\n")
        .arg(where, text)
        .toStdString();
}

class OutputOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        const std::scoped_lock lock(TheHarnesses().mutex);
        TheHarnesses().goneOutputs.clear();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        Harnesses& harnesses = TheHarnesses();
        const std::scoped_lock lock(harnesses.mutex);
        if (test.result()->Failed()) {
            for (const std::string& output : harnesses.goneOutputs) {
                std::fputs(output.c_str(), stdout);
            }
            for (ProgramUnderXvfb* harness : harnesses.alive) {
                std::fputs(OutputReport(harness->DisplayName(), harness->Output()).c_str(), stdout);
            }
            std::fflush(stdout);
        }
        harnesses.goneOutputs.clear();
    }
};

[[maybe_unused]] const bool kOutputShownOnFailure = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new OutputOnFailure);
    return true;
}();

}  // namespace

QList<qint64> DescendantsOf(qint64 pid) {
    QMultiHash<qint64, qint64> children;
    for (const testing_support::ProcessEntry& entry : testing_support::AllProcesses()) {
        children.insert(entry.parent, entry.pid);
    }
    QList<qint64> found;
    for (qsizetype next = -1; next < found.size(); ++next) {
        for (const qint64 child : children.values(next < 0 ? pid : found[next])) {
            found << child;
        }
    }
    return found;
}

QStringList MissingTools() {
    QStringList missing;
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            missing << QLatin1String(tool);
        }
    }
    return missing;
}

QString CopyProgram(const testing_support::TestFolder& folder, bool withKeeper) {
    const QString program = folder.MakeFolder(QStringLiteral("program")) + QStringLiteral("/Folivant2");
    const QString keeper = folder.PathOf(QStringLiteral("program/folivant-keeper"));
    QFile::remove(program);
    QFile::remove(keeper);
    // As installed: the keeper of the outside programs beside the program.
    return QFile::copy(QStringLiteral(FOLIVANT_PROGRAM), program) &&
                   (!withKeeper || QFile::copy(QStringLiteral(FOLIVANT_KEEPER), keeper))
               ? program
               : QString();
}

QProcessEnvironment FreshUserEnvironment(const testing_support::TestFolder& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        if (name.startsWith(QLatin1String("XDG_")) || name == QLatin1String("QT_QPA_PLATFORM") ||
            name == QLatin1String("DISPLAY") || name == QLatin1String("WAYLAND_DISPLAY") ||
            name.startsWith(QLatin1String("FOLIVANT_")) || name.startsWith(QLatin1String("DBUS_")) ||
            name.startsWith(QLatin1String("AT_SPI_"))) {
            env.remove(name);
        }
    }
    // A session bus of its own that fails at once: a socket path that does not exist. Without an address,
    // libdbus starts a bus on the fly (Qt asks for one for its accessibility bridge inside the event loop,
    // and for a global menu bar when a menu bar is made) by forking a child that allocates before it
    // executes dbus-launch; under AddressSanitizer that child may inherit a held allocator lock and wait
    // for ever, and the program with it. A private dbus-daemon would be one more process to start and stop
    // for no gain: the program offers nothing on the bus and needs no service from it.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + folder.PathOf(QStringLiteral("no-session-bus")));
    env.insert(QStringLiteral("HOME"), folder.MakeFolder(QStringLiteral("home")));
    const QString runtime = folder.MakeFolder(QStringLiteral("runtime"));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

// ---------------------------------------------------------------------------------------------------------

XvfbDisplay::XvfbDisplay() = default;

XvfbDisplay::~XvfbDisplay() {
    if (server_) {
        server_->terminate();
        if (!server_->waitForFinished(5000)) {
            server_->kill();
            server_->waitForFinished();
        }
    }
}

bool XvfbDisplay::Start(QSize size) {
    // The server picks a display number that no other server holds and tells it once it listens (on its
    // standard output, here). A number picked here from the lock files could be taken by the server of a
    // test program running beside this one between the look and the start: both programs would then be
    // shown on one screen, each clicking into the other's windows.
    auto server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-dpi"),
                   QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server->waitForStarted(5000)) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (!server->canReadLine() && server->state() == QProcess::Running && clock.elapsed() < 30000) {
        server->waitForReadyRead(100);
    }
    bool isNumber = false;
    const int number = server->readLine().trimmed().toInt(&isNumber);
    if (!isNumber || server->state() != QProcess::Running) {
        server->kill();
        server->waitForFinished();
        return false;
    }
    server_ = std::move(server);
    name_ = QStringLiteral(":%1").arg(number);
    return true;
}

// ---------------------------------------------------------------------------------------------------------

ProgramUnderXvfb::ProgramUnderXvfb(const testing_support::TestFolder& folder) : folder_(folder) {
    program_.setProcessChannelMode(QProcess::MergedChannels);
    const std::scoped_lock lock(TheHarnesses().mutex);
    TheHarnesses().alive.push_back(this);
}

ProgramUnderXvfb::~ProgramUnderXvfb() {
    ResumeWindowManager();
    if (program_.state() != QProcess::NotRunning) {
        KillProgram();
    }
    EndWindowManager();
    Harnesses& harnesses = TheHarnesses();
    const std::scoped_lock lock(harnesses.mutex);
    std::erase(harnesses.alive, this);
    harnesses.goneOutputs.push_back(OutputReport(display_.Name(), Output()));
}

bool ProgramUnderXvfb::WindowManagerInstalled(WindowManager which) {
    return !QStandardPaths::findExecutable(WindowManagerName(which)).isEmpty();
}

void PrintTo(WindowManager which, std::ostream* out) {
    *out << ProgramUnderXvfb::WindowManagerName(which).toStdString();
}

QString ProgramUnderXvfb::WindowManagerName(WindowManager which) {
    switch (which) {
        case WindowManager::Openbox:
            return QStringLiteral("openbox");
        case WindowManager::IceWM:
            return QStringLiteral("icewm");
        case WindowManager::Fluxbox:
            return QStringLiteral("fluxbox");
        case WindowManager::Twm:
            return QStringLiteral("twm");
    }
    return {};
}

bool ProgramUnderXvfb::StartWindowManager() {
    // Settings of the test's user, in the fresh HOME where the window manager looks for them.
    if (*windowManager_ == WindowManager::Fluxbox) {
        // On its first start fluxbox sets the style's wallpaper with fbsetbg, which finds no program to set it
        // with here and says so in a message window (xmessage) of its own, in front of the program's, that
        // outlives the window manager; "none" would still restore the last wallpaper so.
        folder_.WriteFile(QStringLiteral("home/.fluxbox/overlay"), "background: unset\n");
    } else if (*windowManager_ == WindowManager::Twm) {
        // twm lets the user place a window that comes without a place of its own with the mouse, and waits for
        // it; it places it itself here. Its default fonts are not on the X server: one that every server has.
        folder_.WriteFile(QStringLiteral("home/.twmrc"),
                          "RandomPlacement\nDecorateTransients\nTitleFont \"fixed\"\nResizeFont \"fixed\"\n"
                          "MenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
    }
    // On a busy machine openbox has been seen to fail to open a display that its server had just announced; the
    // server still served it, and openbox started again a moment later reached it.
    for (int attempt = 1;; ++attempt) {
        if (TryStartWindowManager()) {
            return true;
        }
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display_.Name().mid(1);
        log_ += QStringLiteral("(attempt %1; the X server %2, its socket %3)\n")
                    .arg(attempt)
                    .arg(display_.Serving() ? QStringLiteral("runs") : QStringLiteral("has ended"))
                    .arg(QFileInfo::exists(socket) ? QStringLiteral("is there") : QStringLiteral("is gone"));
        if (attempt == 3 || !display_.Serving()) {
            return false;
        }
        Pause(500);
    }
}

bool ProgramUnderXvfb::TryStartWindowManager() {
    const QString name = WindowManagerName(*windowManager_);
    EndWindowManager();
    windowManagerProcess_ = std::make_unique<QProcess>();
    windowManagerProcess_->setProcessChannelMode(QProcess::MergedChannels);
    // Its settings and caches go to the test's fresh HOME, not the user's.
    QProcessEnvironment env = FreshUserEnvironment(folder_);
    env.insert(QStringLiteral("DISPLAY"), display_.Name());
    windowManagerProcess_->setProcessEnvironment(env);
    // The window manager alone: not openbox-session nor icewm-session, which start more.
    windowManagerProcess_->start(
        name, *windowManager_ == WindowManager::Openbox ? QStringList{QStringLiteral("--sm-disable")} : QStringList{});
    if (!windowManagerProcess_->waitForStarted(10000)) {
        log_ += name + QStringLiteral(" did not start.\n");
        return false;
    }
    // It manages the screen once it holds the root's redirection and carries out a request sent to it then;
    // openbox was seen to drop one sent while it was starting, so another is sent when one is not answered.
    // It has done what it does as it starts once the root's windows stay as they were over one more answer:
    // icewm puts up its task bar from its event loop, a moment after its first answer, and moves it into
    // place once on screen, which a watch of the windows' moves would tell.
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ScreenProbe> probe;
    int answerWait = 250;
    QByteArray windows;
    bool answered = false;
    while (clock.elapsed() < 60000 && windowManagerProcess_->state() == QProcess::Running) {
        if (!probe || !probe->Reached()) {
            probe = std::make_unique<ScreenProbe>(display_.Name());
        } else if (!answered && probe->Managed()) {
            answered = probe->Answered(answerWait);
            answerWait = std::min(answerWait * 2, 8000);
            windows = probe->TopLevels();
        } else if (answered && probe->Answered(answerWait)) {
            const QByteArray now = probe->TopLevels();
            if (now == windows) {
                log_ += QStringLiteral("%1 managed the screen after %2 ms.\n").arg(name).arg(clock.elapsed());
                return true;
            }
            windows = now;
        }
        Pause(100);
    }
    windowManagerProcess_->waitForFinished(1000);
    log_ += name + QStringLiteral(" never managed the screen: ") +
            QString::fromLocal8Bit(windowManagerProcess_->readAll()) + QLatin1Char('\n');
    return false;
}

bool ProgramUnderXvfb::StopWindowManager() {
    const auto pid = static_cast<pid_t>(windowManagerProcess_ ? windowManagerProcess_->processId() : 0);
    if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) {
        return false;
    }
    windowManagerStopped_ = true;
    // The signal takes the process as it is next scheduled; the program must not start before.
    QElapsedTimer clock;
    clock.start();
    while (testing_support::StateOf(pid) != 'T' && clock.elapsed() < 60000) {
        QThread::msleep(5);
    }
    return testing_support::StateOf(pid) == 'T';
}

void ProgramUnderXvfb::ResumeWindowManager() {
    if (windowManagerResume_.joinable()) {
        windowManagerResume_.request_stop();
        windowManagerResume_.join();
    }
    if (windowManagerStopped_ && windowManagerProcess_) {
        ::kill(static_cast<pid_t>(windowManagerProcess_->processId()), SIGCONT);
    }
    windowManagerStopped_ = false;
}

void ProgramUnderXvfb::EndWindowManager() {
    if (!windowManagerProcess_) {
        return;
    }
    ResumeWindowManager();
    // What it started goes too, before the X server: a message window from fluxbox's wallpaper setter was seen
    // running after its window manager and X server had ended.
    for (const qint64 pid : DescendantsOf(windowManagerProcess_->processId())) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    windowManagerProcess_->terminate();
    if (!windowManagerProcess_->waitForFinished(5000)) {
        windowManagerProcess_->kill();
        windowManagerProcess_->waitForFinished();
    }
    windowManagerProcess_.reset();
}

QStringList ProgramUnderXvfb::WindowProperty(const QStringList& where, const QString& property) {
    QByteArray told;
    if (!RunTool(QStringLiteral("xprop"), where + QStringList{property}, &told)) {
        return {};
    }
    // "NAME(WINDOW): window id # 0x400007, 0x600003"; "NAME:  not found." when unset.
    const QString output = QString::fromLocal8Bit(told);
    const qsizetype mark = output.indexOf(QLatin1Char('#'));
    if (mark < 0) {
        return {};
    }
    QStringList ids;
    for (const QString& item : output.mid(mark + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong id = item.trimmed().toULongLong(&ok, 16);
        if (ok && id != 0) {
            ids << QString::number(id);
        }
    }
    return ids;
}

QStringList ProgramUnderXvfb::StackingOrder() {
    return WindowProperty({QStringLiteral("-root")}, QStringLiteral("_NET_CLIENT_LIST_STACKING"));
}

QString ProgramUnderXvfb::TransientFor(const QString& windowId) {
    const QStringList ids = WindowProperty({QStringLiteral("-id"), windowId}, QStringLiteral("WM_TRANSIENT_FOR"));
    return ids.isEmpty() ? QString() : ids.first();
}

bool ProgramUnderXvfb::Viewable(const QString& windowId) {
    QByteArray told;
    return RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId}, &told) && told.contains("IsViewable");
}

QRect ProgramUnderXvfb::ClientGeometry(const QString& windowId) {
    QByteArray told;
    if (!RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId}, &told)) {
        return {};
    }
    // "  Absolute upper-left X:  780", "  Width: 500" ...: the client window, wherever the frame lies.
    const QString output = QString::fromLocal8Bit(told);
    const auto number = [&output](const QString& label) {
        const qsizetype at = output.indexOf(label);
        bool ok = false;
        const int value =
            at < 0 ? 0 : output.mid(at + label.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    const auto x = number(QStringLiteral("Absolute upper-left X:"));
    const auto y = number(QStringLiteral("Absolute upper-left Y:"));
    const auto width = number(QStringLiteral("Width:"));
    const auto height = number(QStringLiteral("Height:"));
    if (!x || !y || !width || !height) {
        return {};
    }
    return QRect(*x, *y, *width, *height);
}

bool ProgramUnderXvfb::MoveWindow(const QString& windowId, const QPoint& to) {
    return RunTool(QStringLiteral("xdotool"),
                   {QStringLiteral("windowmove"), windowId, QString::number(to.x()), QString::number(to.y())});
}

QRect ProgramUnderXvfb::FrameGeometry(const QString& windowId) {
    const QRect client = ClientGeometry(windowId);
    if (client.isNull()) {
        return {};
    }
    bool isNumber = false;
    const xcb_window_t window = windowId.toUInt(&isNumber);
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5": left, right, top, bottom; not there without a frame.
    QByteArray extents;
    RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("_NET_FRAME_EXTENTS")}, &extents);
    const QString text = QString::fromLocal8Bit(extents);
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const QStringList sides = equals < 0 ? QStringList() : text.mid(equals + 1).split(QLatin1Char(','));
    // fluxbox has been seen telling a title bar one pixel higher than the one it drew, now and then for a whole
    // run: its frame window is the truth.
    if (sides.size() != 4 || windowManager_ == WindowManager::Fluxbox) {
        const QRect outermost = isNumber ? OutermostWindow(display_.Name(), window) : QRect();
        return outermost.isNull() ? client : outermost;
    }
    return client.adjusted(-sides[0].trimmed().toInt(), -sides[2].trimmed().toInt(), sides[1].trimmed().toInt(),
                           sides[3].trimmed().toInt());
}

void ProgramUnderXvfb::KillProgram() {
    // What the program started goes first, while the program still holds its ended children's numbers: a
    // child that hangs would otherwise outlive the program killed here.
    for (const qint64 pid : DescendantsOf(program_.processId())) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    program_.kill();
    program_.waitForFinished();
    CollectWindowMoves();
}

void ProgramUnderXvfb::CollectWindowMoves() {
    if (moveWatch_ && display_.Serving()) {
        moveWatch_->MovesOnScreen();
    }
}

bool ProgramUnderXvfb::Start() {
    if (!display_.Start(screenSize_)) {
        log_ += QStringLiteral("No X server could be started.\n");
        return false;
    }
    if (windowManager_ && !StartWindowManager()) {
        return false;
    }
    if (watchMoves_) {
        moveWatch_ = std::make_unique<WindowMoveWatch>(display_.Name());
    }
    const QString stateFolder = folder_.MakeFolder(QStringLiteral("state"));
    statePath_ = stateFolder + QStringLiteral("/state.json");
    // A run before this one in the same folder left its last state: it is not this run's.
    QFile::remove(statePath_);
    QProcessEnvironment env = FreshUserEnvironment(folder_);
    env.insert(QStringLiteral("DISPLAY"), display_.Name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("FOLIVANT_TEST_STATE_DIR"), stateFolder);
    env.insert(extraEnvironment_);
    program_.setProcessEnvironment(env);
    program_.setWorkingDirectory(folder_.PathOf(QStringLiteral("program")));
    if (windowManagerHoldMs_ > 0 && windowManagerProcess_ && !StopWindowManager()) {
        log_ += QStringLiteral("The window manager could not be held still.\n");
        ResumeWindowManager();
        return false;
    }
    program_.start(folder_.PathOf(QStringLiteral("program/Folivant2")), {});
    if (!program_.waitForStarted(10000)) {
        log_ += QStringLiteral("The program did not start.\n");
        ResumeWindowManager();
        return false;
    }
    if (windowManagerStopped_) {
        // A thread of its own: the test may be inside any call of the harness, or none, when the time comes.
        const auto pid = static_cast<pid_t>(windowManagerProcess_->processId());
        windowManagerResume_ = std::jthread([pid, hold = windowManagerHoldMs_](const std::stop_token& stop) {
            std::mutex mutex;
            std::condition_variable_any asked;
            std::unique_lock lock(mutex);
            asked.wait_for(lock, stop, std::chrono::milliseconds(hold), [] { return false; });
            ::kill(pid, SIGCONT);
        });
    }
    if (WaitForState([](const QJsonObject& state) { return state.contains(QStringLiteral("windowId")); })) {
        return true;
    }
    // A start that shows no window within the wait is told with where each thread of the program, and of each
    // process it started, stands, when a debugger is at hand: a start that hangs is not the same fault as a
    // slow machine, and a child that hangs (one forked to start a session bus did) holds the program with it.
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (!gdb.isEmpty() && program_.processId() > 0) {
        for (const qint64 pid : QList<qint64>{program_.processId()} + DescendantsOf(program_.processId())) {
            log_ += QStringLiteral("Process %1 (%2):\n").arg(pid).arg(CommandLineOf(pid)) + BacktracesOf(gdb, pid);
        }
    }
    return false;
}

QStringList ProgramUnderXvfb::WindowMovesOnScreen() {
    return moveWatch_ ? moveWatch_->MovesOnScreen() : QStringList{QStringLiteral("no watch was asked for")};
}

int ProgramUnderXvfb::Quit() {
    if (program_.state() == QProcess::NotRunning) {
        CollectWindowMoves();
        return program_.exitCode();
    }
    // The key goes to the window under the pointer (the X server's focus follows it without a window
    // manager): the main window.
    const QRect window = RectOf(State(), QStringLiteral("viewer"));
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(window.center().x()), QString::number(window.top() + 5)});
    // The key is pressed beside the wait, so that the program's end is seen as it comes, not once the tool
    // is done with the key.
    QProcess press;
    press.setProcessEnvironment(ToolEnvironment());
    QElapsedTimer sinceKey;
    sinceKey.start();
    press.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    const bool ended = program_.waitForFinished(60000);
    quitMs_ = sinceKey.elapsed();
    press.waitForFinished(20000);
    CollectWindowMoves();
    if (!ended) {
        log_ += QStringLiteral("The program did not quit.\n");
        KillProgram();
        return -1;
    }
    if (program_.exitStatus() != QProcess::NormalExit) {
        log_ += QStringLiteral("The program crashed (%1).\n").arg(program_.errorString());
        return -1;
    }
    return program_.exitCode();
}

QString ProgramUnderXvfb::Output() {
    // Without an event loop the program's output waits in the pipe until the harness waits on the program:
    // what is there now, and all that a program that has ended left (its end is seen as it is read).
    for (int read = 0; read < 1000 && program_.state() != QProcess::NotRunning && program_.waitForReadyRead(0);
         ++read) {
    }
    log_ += QString::fromLocal8Bit(program_.readAll());
    return log_;
}

QJsonObject ProgramUnderXvfb::State() const {
    QFile file(statePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool ProgramUnderXvfb::WaitForState(const std::function<bool(const QJsonObject&)>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (program_.state() == QProcess::NotRunning) {
            log_ += QStringLiteral("The program has ended.\n");
            return false;
        }
        if (condition(State())) {
            return true;
        }
        Pause(50);
    }
    log_ += QStringLiteral("Waited in vain; last state: ") +
            QString::fromUtf8(QJsonDocument(State()).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    return false;
}

QRect ProgramUnderXvfb::RectOf(const QJsonObject& state, const QString& name) {
    QJsonArray r = name == QLatin1String("pageArea") ? state.value(name).toArray() : QJsonArray();
    for (const char* group : {"controls", "frontControls", "menus", "menuItems"}) {
        if (r.size() != 4) {
            r = state.value(QLatin1String(group)).toObject().value(name).toArray();
        }
    }
    return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
}

QString ProgramUnderXvfb::WindowTitle() {
    QByteArray output;
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("getwindowname"), State().value(QStringLiteral("windowId")).toString()}, &output);
    if (output.endsWith('\n')) {
        output.chop(1);
    }
    return QString::fromUtf8(output);
}

void ProgramUnderXvfb::Click(const QPoint& at) {
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("click"), QStringLiteral("1")});
    Pause(300);
}

void ProgramUnderXvfb::Drag(const QPoint& from, const QPoint& to) {
    const QPoint middle = (from + to) / 2;
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(middle.x()),
             QString::number(middle.y()), QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
             QStringLiteral("mouseup"), QStringLiteral("1")});
    Pause(300);
}

void ProgramUnderXvfb::DragInSteps(const QPoint& from, const QPoint& to, double stepSeconds) {
    QStringList arguments{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                          QStringLiteral("mousedown"), QStringLiteral("1")};
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint at = from + (to - from) * i / kSteps;
        arguments << QStringLiteral("sleep") << QString::number(stepSeconds) << QStringLiteral("mousemove")
                  << QString::number(at.x()) << QString::number(at.y());
    }
    // A last wiggle on the target, so the list sees where the row would go before the release.
    arguments << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mousemove")
              << QString::number(to.x() + 1) << QString::number(to.y()) << QStringLiteral("sleep")
              << QStringLiteral("0.2") << QStringLiteral("mousemove") << QString::number(to.x())
              << QString::number(to.y()) << QStringLiteral("sleep") << QStringLiteral("0.2")
              << QStringLiteral("mouseup") << QStringLiteral("1");
    RunTool(QStringLiteral("xdotool"), arguments);
    Pause(300);
}

bool ProgramUnderXvfb::WaitUntilPlaced(const QString& idKey, const QString& geometryKey) {
    // Right after the window manager has framed a window, the program's idea of where the window stands lags the X
    // server's for a moment (it first takes the client's place in its new frame for a place on the screen, then the
    // place it asked for): a click aimed from it would land beside the window, on the desktop maybe, which gives
    // the keyboard to the window manager. Positions are read once both agree on a window the server shows.
    const auto placed = [&](const QJsonObject& s) {
        const QString id = s[idKey].toString();
        if (id.isEmpty()) {
            return true;  // no such window: nothing to aim at
        }
        const QJsonArray seen = s[geometryKey].toArray();
        const QRect there = idKey == QLatin1String("windowId") ? ClientGeometry(id) : FrameGeometry(id);
        if (seen.size() != 4 || !Viewable(id) ||
            there != QRect(seen[0].toInt(), seen[1].toInt(), seen[2].toInt(), seen[3].toInt())) {
            return false;
        }
        // A window manager may show its frame a moment before it has put the client in place inside it, at the
        // frame's corner: placed, the client stands below the frame's top, under its title bar.
        const QRect outermost = OutermostWindow(display_.Name(), id.toUInt());
        return !windowManager_ || outermost.top() < ClientGeometry(id).top();
    };
    return WaitForState(placed);
}

void ProgramUnderXvfb::ClickControl(const QString& name) {
    const bool front = !State()[QStringLiteral("controls")].toObject().contains(name);
    if (front) {
        WaitUntilPlaced(QStringLiteral("frontWindowId"), QStringLiteral("frontWindowGeometry"));
    } else {
        WaitUntilPlaced(QStringLiteral("windowId"), QStringLiteral("windowGeometry"));
    }
    Click(RectOf(State(), name).center());
}

bool ProgramUnderXvfb::FocusControl(const QString& name) {
    const auto focused = [&name](const QJsonObject& s) { return s[QStringLiteral("focus")].toString() == name; };
    // Each try waits twice as long as the one before.
    for (int wait = 500; wait <= 64000; wait *= 2) {
        ClickControl(name);
        if (WaitForState(focused, wait)) {
            return true;
        }
    }
    return false;
}

bool ProgramUnderXvfb::OpenPopup(const QString& name) {
    const auto open = [](const QJsonObject& s) { return s[QStringLiteral("popupOpen")].toBool(); };
    if (!WaitForState([&open](const QJsonObject& s) { return !open(s); })) {
        return false;
    }
    // Each try waits twice as long as the one before; a click too soon would close a list that is opening.
    for (int wait = 500; wait <= 64000; wait *= 2) {
        ClickControl(name);
        if (WaitForState(open, wait)) {
            return true;
        }
    }
    return false;
}

void ProgramUnderXvfb::Type(const QString& text, int delayMs) {
    WaitForKeyboard();
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
    Pause(100);
}

void ProgramUnderXvfb::WaitForKeyboard() {
    // A window just shown in front (a message box, a dialog) takes the keys only once it is active. Without a
    // window manager it may never become active when it was shown while another window closed (seen on a
    // busy machine): then the user clicks into it, at its top-left corner, where no control lies.
    const auto takesKeys = [](const QJsonObject& s) {
        return !s.contains(QStringLiteral("frontWindowClass")) || s[QStringLiteral("frontActive")].toBool();
    };
    QElapsedTimer clock;
    clock.start();
    while (!takesKeys(State()) && program_.state() == QProcess::Running && clock.elapsed() < 60000) {
        Pause(1000);
        const QJsonArray front = State()[QStringLiteral("frontWindowGeometry")].toArray();
        if (!takesKeys(State()) && front.size() == 4) {
            Click(QPoint(front[0].toInt() + 3, front[1].toInt() + 3));
        }
    }
}

void ProgramUnderXvfb::Key(const QString& keys) {
    WaitForKeyboard();
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), keys});
    Pause(200);
}

QImage ProgramUnderXvfb::Grab(const QRect& area) {
    QByteArray dump;
    if (!RunTool(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")}, &dump)) {
        return {};
    }
    return ReadXwd(dump).copy(area);
}

QString ProgramUnderXvfb::ClipboardText() {
    QByteArray text;
    RunTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
            &text);
    return QString::fromUtf8(text);
}

QString ProgramUnderXvfb::WaitForClipboard(const std::function<bool(const QString&)>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    QString text;
    while (clock.elapsed() < milliseconds) {
        // Read quietly: until the copy comes there may be no owner, and xclip says so as a failure.
        QProcess tool;
        tool.setProcessEnvironment(ToolEnvironment());
        tool.start(QStringLiteral("xclip"),
                   {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        tool.waitForFinished(20000);
        text = QString::fromUtf8(tool.readAllStandardOutput());
        if (condition(text)) {
            return text;
        }
        Pause(100);
    }
    log_ += QStringLiteral("Waited in vain for the clipboard; it holds: ") + text.left(300) + QLatin1Char('\n');
    return text;
}

QProcessEnvironment ProgramUnderXvfb::ToolEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_.Name());
    return env;
}

bool ProgramUnderXvfb::RunTool(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess tool;
    tool.setProcessEnvironment(ToolEnvironment());
    tool.start(program, arguments);
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        log_ +=
            QStringLiteral("%1 %2 failed: %3\n")
                .arg(program, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(tool.readAllStandardError()));
        return false;
    }
    if (output) {
        *output = tool.readAllStandardOutput();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------

QImage ReadXwd(const QByteArray& bytes) {
    // The header is 25 big-endian 32-bit fields, then the window name up to header_size.
    constexpr int kFields = 25;
    if (bytes.size() < kFields * 4) {
        return {};
    }
    auto field = [&bytes](int i) { return qFromBigEndian<quint32>(bytes.constData() + 4 * i); };
    const quint32 headerSize = field(0);
    const quint32 format = field(2);
    const quint32 width = field(4);
    const quint32 height = field(5);
    const quint32 byteOrder = field(7);
    const quint32 bitsPerPixel = field(11);
    const quint32 bytesPerLine = field(12);
    const quint32 redMask = field(14);
    const quint32 greenMask = field(15);
    const quint32 blueMask = field(16);
    const quint32 colours = field(19);
    const qint64 pixels = static_cast<qint64>(headerSize) + 12LL * colours;
    // Pixels are packed at bits_per_pixel; a line may be longer than its pixels need.
    const quint32 pixelBytes = bitsPerPixel == 32 || bitsPerPixel == 24 ? bitsPerPixel / 8 : 0;
    if (format != 2 || pixelBytes == 0 || width == 0 || height == 0 || bytesPerLine < pixelBytes * width ||
        pixels + static_cast<qint64>(bytesPerLine) * height > bytes.size()) {
        return {};
    }
    auto shiftOf = [](quint32 mask) {
        int shift = 0;
        while (mask && !(mask & 1U)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const char* line = bytes.constData() + pixels + static_cast<qint64>(bytesPerLine) * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (quint32 x = 0; x < width; ++x) {
            const uchar* at = reinterpret_cast<const uchar*>(line) + pixelBytes * x;
            quint32 p = 0;
            for (quint32 b = 0; b < pixelBytes; ++b) {
                p |= static_cast<quint32>(at[b]) << (8 * (byteOrder == 0 ? b : pixelBytes - 1 - b));
            }
            out[x] = qRgb(static_cast<int>((p & redMask) >> shiftOf(redMask)),
                          static_cast<int>((p & greenMask) >> shiftOf(greenMask)),
                          static_cast<int>((p & blueMask) >> shiftOf(blueMask)));
        }
    }
    return image;
}

double DarkShare(const QImage& image) {
    if (image.isNull()) {
        return 0;
    }
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return static_cast<double>(dark) / (static_cast<qint64>(image.width()) * image.height());
}

}  // namespace e2e
