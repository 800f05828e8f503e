// The geometry file "MainWindowPrefs" and the 5K switch.
#include "appservices/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "platform/FirstPlacement.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/Screens.h"
#include "platform/WholeFileWriter.h"
#include "text/NumberText.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

FolderItem GeometryFile() {
    if (ThisAppModule::MyPreferencesFolder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("MyPreferencesFolder is not set."));
    }
    return ThisAppModule::MyPreferencesFolder.Child(QStringLiteral("MainWindowPrefs"));
}

/// A position past this is a damaged line (no desktop reaches that far); bounded, every later sum of an
/// edge and a size stays within an int.
constexpr int kPositionLimit = 32000;
/// A size past this is a damaged line too: no screen in use is larger (8K is 7680 x 4320), and a window
/// of 32000 x 32000 would take gigabytes for its pixels.
constexpr int kSizeLimit = 8192;

/// The number a line begins with, truncated toward zero and bounded to what a window can take.
int LineNumber(const QString& line, int lowest, int highest) {
    const double value = std::trunc(NumberText::Val(line));
    return static_cast<int>(std::clamp(value, static_cast<double>(lowest), static_cast<double>(highest)));
}

int PositionLine(const QString& line) {
    return LineNumber(line, -kPositionLimit, kPositionLimit);
}

int SizeLine(const QString& line) {
    return LineNumber(line, 0, kSizeLimit);
}

/// How much of the window's top row must show on a screen for the user to see the window and drag it.
constexpr int kShownWidth = 200;

/// The window fitted to the screen's area in each direction where it is larger: it then begins at the
/// area's edge and spans the area. A direction where it fits is left as it stands.
QRect FittedTo(const QRect& area, QRect window) {
    if (window.width() > area.width()) {
        window.setLeft(area.left());
        window.setWidth(area.width());
    }
    if (window.height() > area.height()) {
        window.setTop(area.top());
        window.setHeight(area.height());
    }
    return window;
}

}  // namespace

void MainWindow::MainWindowPrefs(int x) {
    const FolderItem file = GeometryFile();
    if (x != 0) {
        const QStringList lines = {QString::number(Left()), QString::number(Top()), QString::number(Width()),
                                   QString::number(Height()),
                                   ThisAppModule::FiveK ? QStringLiteral("1") : QStringLiteral("0")};
        const QByteArray bytes = lines.join(QLatin1Char('\n')).toUtf8();
        platform::WholeFileWriter out(file.NativePath());
        if (!out.Open() || !out.Write(bytes) || !out.Commit()) {
            throw platform::IOException(
                QStringLiteral("The file \"%1\" could not be written: %2.").arg(file.NativePath(), out.ErrorString()));
        }
        return;
    }

    if (!file.Exists()) {
        return;
    }
    const QStringList lines =
        QString::fromUtf8(platform::ReadRegularFileOrThrow(file.NativePath(), platform::FileLimit::kPreferences))
            .split(QLatin1Char('\n'));
    const qsizetype present = lines.size();
    if (present >= 1) {
        SetLeft(PositionLine(lines[0]));
    }
    if (present >= 2) {
        SetTop(PositionLine(lines[1]));
    }
    if (present >= 3) {
        SetWidth(SizeLine(lines[2]));
    }
    if (present >= 4) {
        SetHeight(SizeLine(lines[3]));
    }
    if (present >= 5) {
        ThisAppModule::FiveK = lines[4] == QLatin1String("1");
        const QRect screen = platform::ScreenAvailableArea(0);
        if (Top() < screen.top()) {
            SetTop(screen.top());
        }
        if (screen.height() < Height() - Top()) {
            SetHeight(screen.height());
        }
    }
    // A file from a larger or a second screen, or a short one, would open the window where nothing of it can be
    // seen: the program would seem not to start. The frame the window manager puts around the window (its title
    // bar above all) is part of what the screen must show and hold.
    const QMargins frame = placement_->Frame();
    const QPoint place = platform::KeepTopRowOnScreen(
        QRect(Left(), Top(), Width(), Height()), frame.top() + MenuBarHeight() + BrowsePL->y() + BrowsePL->height(),
        QSize(kShownWidth, frame.top() + MenuBarHeight() + 20));
    if (place != QPoint(Left(), Top())) {
        SetLeft(place.x());
        SetTop(place.y());
    }
    // A window larger than its screen (a damaged file, a file from a larger screen) would centre the page out of
    // sight and keep its edges beyond reach; fitted, it is written back fitted at the close.
    const QRect outer(QPoint(Left(), Top()), size().grownBy(frame));
    const QRect area = platform::AreaShowingMost(outer);
    const QRect fitted = FittedTo(area, outer);
    if (fitted != outer) {
        SetLeft(fitted.left());
        SetTop(fitted.top());
        resize(fitted.size().shrunkBy(frame));
        placement_->FitOnceFramed(area);
    }
    if (present < 5) {
        throw platform::OutOfBoundsException(QStringLiteral("MainWindowPrefs has no line %1.").arg(present + 1));
    }
    FiveKSel->SetSegmentSelected(0, ThisAppModule::FiveK);
}

void MainWindow::FiveKSel_Action(int) {
    ThisAppModule::FiveK = FiveKSel->SegmentSelected(0);
}
