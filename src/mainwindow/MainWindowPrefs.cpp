// The geometry file "MainWindowPrefs" and the 5K switch.
#include "app/ThisAppModule.h"
#include "mainwindow/MainWindow.h"
#include "platform/PlatformErrors.h"
#include "platform/Screens.h"
#include "platform/WholeFileWriter.h"
#include "text/NumberText.h"

#include <QFile>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

FolderItem GeometryFile() {
    if (ThisAppModule::MyPreferencesFolder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("MyPreferencesFolder is not set."));
    }
    return ThisAppModule::MyPreferencesFolder.Child(QStringLiteral("MainWindowPrefs"));
}

/// The number a line begins with, truncated toward zero.
int LineNumber(const QString& line) {
    const double value = std::trunc(NumberText::Val(line));
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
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
                QStringLiteral("The file \"%1\" could not be written: %2").arg(file.NativePath(), out.ErrorString()));
        }
        return;
    }

    if (!file.Exists()) {
        return;
    }
    QFile in(file.NativePath());
    if (!in.open(QIODevice::ReadOnly)) {
        throw platform::IOException(QStringLiteral("The file \"%1\" could not be read.").arg(file.NativePath()));
    }
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    auto line = [&lines](int n) -> const QString& {
        if (n > lines.size()) {
            throw platform::OutOfBoundsException(QStringLiteral("MainWindowPrefs has no line %1.").arg(n));
        }
        return lines[n - 1];
    };
    SetLeft(LineNumber(line(1)));
    SetTop(LineNumber(line(2)));
    SetWidth(LineNumber(line(3)));
    SetHeight(LineNumber(line(4)));
    ThisAppModule::FiveK = line(5) == QLatin1String("1");

    const QRect screen = platform::ScreenAvailableArea(0);
    if (Top() < screen.top()) {
        SetTop(screen.top());
    }
    if (screen.height() < Height() - Top()) {
        SetHeight(screen.height());
    }
    FiveKSel->SetSegmentSelected(0, ThisAppModule::FiveK);
}

void MainWindow::FiveKSel_Action(int) {
    ThisAppModule::FiveK = FiveKSel->SegmentSelected(0);
}
