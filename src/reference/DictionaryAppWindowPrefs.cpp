// The lookup window's geometry files and its opening and closing steps.
#include "appservices/ThisAppModule.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/Screens.h"
#include "platform/WholeFileWriter.h"
#include "reference/DictionaryAppWindow.h"
#include "text/NumberText.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString kGeometryFileName = QStringLiteral("DicAppWinPrefs");
const QString kStateFileName = QStringLiteral("DitionaryAppWindowPref");

FolderItem PreferencesFolder() {
    if (ThisAppModule::MyPreferencesFolder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("MyPreferencesFolder is not set."));
    }
    return ThisAppModule::MyPreferencesFolder;
}

/// The lines of a text file; CR, LF and CR LF all end a line.
QStringList ReadLines(const FolderItem& file) {
    QString text =
        QString::fromUtf8(platform::ReadRegularFileOrThrow(file.NativePath(), platform::FileLimit::kPreferences));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

void WriteWhole(const FolderItem& file, const QByteArray& bytes) {
    platform::WholeFileWriter out(file.NativePath());
    if (!out.Open() || !out.Write(bytes) || !out.Commit()) {
        throw platform::IOException(
            QStringLiteral("The file \"%1\" could not be written: %2.").arg(file.NativePath(), out.ErrorString()));
    }
}

/// Line n (from 1) read as a number, its fraction cut off; 0 for a missing line or one without a number;
/// none for a number beyond what a window coordinate can hold.
std::optional<int> GeometryValue(const QStringList& lines, int n) {
    if (n > lines.size()) {
        return 0;
    }
    const double value = std::trunc(NumberText::Val(lines[n - 1]));
    if (std::abs(value) > DictionaryAppWindow::kMaximumSize * 100.0) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

bool WidthAllowed(int width) {
    return width >= DictionaryAppWindow::kMinimumSize && width <= DictionaryAppWindow::kMaximumSize;
}

/// The window itself goes down to the strip's height (the user may drag it there), so that is the floor.
bool HeightAllowed(int height) {
    return height >= DictionaryAppWindow::kStripHeight && height <= DictionaryAppWindow::kMaximumSize;
}

}  // namespace

QStringList DictionaryAppWindow::ReadGeometry(const FolderItem& file) {
    const QStringList lines = ReadLines(file);
    const std::optional<int> left = GeometryValue(lines, 1);
    const std::optional<int> top = GeometryValue(lines, 2);
    const std::optional<int> width = GeometryValue(lines, 3);
    const std::optional<int> height = GeometryValue(lines, 4);
    // A damaged file (a width below the minimum, a height below the strip's, a number past any screen)
    // is ignored rather than leaving a window that cannot be seen or grabbed.
    if (left && top && width && height && WidthAllowed(*width) && HeightAllowed(*height)) {
        SetLeft(*left);
        SetTop(*top);
        SetWidth(*width);
        SetHeight(*height);
        KeepOnScreen();
    }
    return lines;
}

void DictionaryAppWindow::KeepOnScreen() {
    // The top row must show on some screen, or the window could not be moved back by hand.
    const QPoint place =
        platform::KeepTopRowOnScreen(QRect(Left(), Top(), Width(), Height()), MenuBarHeight() + kStripHeight,
                                     QSize(kMinimumSize, MenuBarHeight() + 20));
    if (place != QPoint(Left(), Top())) {
        SetLeft(place.x());
        SetTop(place.y());
    }
}

QStringList DictionaryAppWindow::GeometryLines() const {
    return {QString::number(Left()), QString::number(Top()), QString::number(Width()), QString::number(Height())};
}

void DictionaryAppWindow::Pref(int mode) {
    const FolderItem file = PreferencesFolder().Child(kGeometryFileName);
    if (mode != 0) {
        WriteWhole(file, GeometryLines().join(QLatin1Char('\n')).toUtf8());
        return;
    }
    if (file.Exists()) {
        ReadGeometry(file);
    }
}

void DictionaryAppWindow::Event_Open() {
    Pref(0);
    ThisAppModule::DicAppWinShown = true;
    PreFi = PreferencesFolder().Child(kStateFileName);
    if (PreFi.Exists()) {
        const QStringList lines = ReadGeometry(PreFi);
        LatinWordCB->setChecked(lines.size() >= 5 && lines[4] == QLatin1String("1"));
    }
}

void DictionaryAppWindow::Event_Close() {
    // A closed window waits for no answer: the server's connection or the tool goes with it.
    AbandonLookup();
    Pref(1);
    ThisAppModule::DicAppWinShown = false;
    WriteStateFile();
}

void DictionaryAppWindow::WriteStateFile() {
    if (!PreFi.IsNull() && PreFi.Exists()) {
        QString text;
        for (const QString& line :
             GeometryLines() + QStringList{LatinWordCB->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}) {
            text += line + QLatin1Char('\n');
        }
        WriteWhole(PreFi, text.toUtf8());
    }
}
