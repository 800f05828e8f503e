// The lookup window's Latin side: the Latin tool's lookup and the check box that routes lookups to it.
#include "platform/Dialogs.h"
#include "reference/DictionaryAppWindow.h"
#include "reference/LatinTool.h"

namespace {

const QString kBanner = QStringLiteral("✣✣✣✣✣ WORDS Latin-English ✣✣✣✣✣");
const QString kCredit = QStringLiteral("✣✣✣✣✣ WORDS by William Whitaker ✣✣✣✣✣");

}  // namespace

bool DictionaryAppWindow::mLatinWORDS(const QString& word) {
    const LatinTool::Result result = LatinTool::Lookup(word);
    if (!result.ok) {
        // The previous answer would otherwise read as this word's.
        TA->setPlainText(result.failure);
        return false;
    }
    const QChar eol = QLatin1Char('\n');
    TA->setPlainText(kBanner + eol + kCredit + eol + eol + result.output + eol + eol);
    return true;
}

void DictionaryAppWindow::LatinWordCB_Action() {
    if (!LatinWordCB->isChecked() || !LatinTool::ToolPath().isEmpty()) {
        return;
    }
    platform::MsgBox(QStringLiteral("The Latin tool %1 is not installed. Install the Debian package \"%2\" "
                                    "(sudo apt-get install %2), then tick \"LatinWord\" again.")
                         .arg(LatinTool::kProgramName, LatinTool::kPackageName));
    LatinWordCB->setChecked(false);
}
