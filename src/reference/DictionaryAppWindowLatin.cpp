// The lookup window's Latin side: the Latin tool's lookup and the check box that routes lookups to it.
#include "appservices/ErrorReport.h"
#include "platform/Dialogs.h"
#include "reference/DictionaryAppWindow.h"
#include "reference/LatinTool.h"

namespace {

// These two lines head every successful answer that ShowLatinResult shows.
const QString kBanner = QStringLiteral("✣✣✣✣✣ WORDS Latin-English ✣✣✣✣✣");
const QString kCredit = QStringLiteral("✣✣✣✣✣ WORDS by William Whitaker ✣✣✣✣✣");

}  // namespace

void DictionaryAppWindow::mLatinWORDS(const QString& word) {
    latinRun_.reset();
    QString failure;
    latinRun_ = LatinTool::Start(
        word,
        [this](const LatinTool::Result& result) {
            // The finished run is released from latinRun_ and handed to deleteLater rather than
            // destroyed inside its own callback; latinRun_ is then null, so LookupUnderWay no
            // longer counts it.
            latinRun_.release()->deleteLater();
            ErrorReport::Guard([&] { ShowLatinResult(result.ok, result.ok ? result.output : result.failure); });
        },
        failure);
    // A null run means the tool could not be started; failure then holds the reason, which is
    // shown as a failed answer.
    if (!latinRun_) {
        ShowLatinResult(false, failure);
    }
}

void DictionaryAppWindow::ShowLatinResult(bool ok, const QString& text) {
    if (!ok) {
        // The previous answer would otherwise read as this word's.
        TA->ShowText(text);
        return;
    }
    const QChar eol = QLatin1Char('\n');
    TA->ShowText(kBanner + eol + kCredit + eol + eol + text + eol + eol);
}

void DictionaryAppWindow::LatinWordCB_Action() {
    // Only ticking the box while no tool path is found asks for an installation; unticking, or
    // ticking with the tool present, does nothing.
    if (!LatinWordCB->isChecked() || !LatinTool::ToolPath().isEmpty()) {
        return;
    }
    platform::MsgBox(QStringLiteral("The Latin tool %1 is not installed. Install the Debian package \"%2\" "
                                    "(sudo apt-get install %2), then tick \"LatinWord\" again.")
                         .arg(LatinTool::kProgramName, LatinTool::kPackageName));
    // Clearing the box fires toggled again, and that call returns at once because the box is no
    // longer ticked.
    LatinWordCB->setChecked(false);
}
