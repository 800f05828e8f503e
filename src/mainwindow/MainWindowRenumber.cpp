// Renumbering the printed page numbers of the tab "Page number" from the selected row on.
#include "mainwindow/MainWindow.h"
#include "platform/Dialogs.h"
#include "text/NumberText.h"
#include "text/StringModule.h"

#include <QRegularExpression>
#include <cmath>

namespace {

/// Start values beyond this are held to it: the numbers written stay exact and far from overflowing.
constexpr double kLargestStart = 1e15;

}  // namespace

void MainWindow::RecountBV_Action() {
    Listbox* list = LB(1);
    const int p = list->ListIndex();
    if (p < 0) {
        platform::MsgBox(
            QStringLiteral("Please select 1 item on the list. Form that item, the page numbering will start. "));
        return;
    }
    // The start value is checked before any number is cleared, so a typing slip never costs the column.
    const QString typed = RecountTF->text();
    static const QRegularExpression leadingNumber(QStringLiteral("^[ \\t]*[+-]?[0-9]"));
    if (!leadingNumber.match(typed).hasMatch()) {
        platform::MsgBox(
            QStringLiteral("\"%1\" is not a page number. Please type the number of the selected page.").arg(typed));
        return;
    }
    const double start = std::min(NumberText::Val(typed), kLargestStart);
    if (start < 0) {
        platform::MsgBox(QStringLiteral("The page numbering cannot start from a negative number (%1).").arg(typed));
        return;
    }
    const int rows = list->ListCount();
    for (int r = 0; r < rows; ++r) {
        list->SetCell(r, 1, QString());
    }
    const qint64 first = static_cast<qint64>(std::trunc(start));
    const QString format = StringModule::mStrMod_GetFormatOfNumber(static_cast<qint64>(std::trunc(rows + start)));
    for (int k = p; k < rows; ++k) {
        list->SetCell(k, 1, NumberText::FormatNumber(first + (k - p), format));
    }
    EditWordsUnsaved = true;
}
