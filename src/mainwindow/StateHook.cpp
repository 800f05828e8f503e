#include "mainwindow/StateHook.h"

#include "appservices/ThisAppModule.h"
#include "dictionary/DicItem.h"
#include "display/HeadWordWin.h"
#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "platform/pdf/PdfDocument.h"
#include "reference/DictionaryAppWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QTabBar>
#include <QTimer>

namespace {

QJsonArray GlobalRect(const QWidget* widget) {
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return {at.x(), at.y(), widget->width(), widget->height()};
}

/// The menus of the window's bar, and the window in front (a tool window, a message box, a file dialog) with
/// its named controls, so tests can reach what the main window's state does not hold.
void AddMenusAndFrontWindow(MainWindow* window, QJsonObject& state) {
    QJsonObject menus;
    for (QAction* menu : window->menuBar()->actions()) {
        const QRect at = window->menuBar()->actionGeometry(menu);
        const QPoint global = window->menuBar()->mapToGlobal(at.topLeft());
        menus[menu->text()] = QJsonArray{global.x(), global.y(), at.width(), at.height()};
    }
    state["menus"] = menus;
    // An open menu's items, so a test can choose one with the mouse (while it is open, no window need be
    // active).
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        QJsonObject items;
        for (QAction* action : menu->actions()) {
            const QRect at = menu->actionGeometry(action);
            if (!action->isSeparator() && at.isValid()) {
                const QPoint global = menu->mapToGlobal(at.topLeft());
                items[action->text()] = QJsonArray{global.x(), global.y(), at.width(), at.height()};
            }
        }
        state["menuItems"] = items;
    }
    QWidget* front =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    if (!front) {
        return;
    }
    state["frontWindow"] = front->windowTitle();
    state["frontWindowId"] = QString::number(front->winId());
    state["frontWindowGeometry"] = QJsonArray{front->frameGeometry().x(), front->frameGeometry().y(),
                                              front->frameGeometry().width(), front->frameGeometry().height()};
    state["frontWindowClass"] = QLatin1String(front->metaObject()->className());
    // A modal window is in front as soon as it is shown, but takes the keys only once it is active.
    state["frontActive"] = front == QApplication::activeWindow();
    QJsonObject controls;
    for (const QWidget* control : front->findChildren<QWidget*>()) {
        if (!control->objectName().isEmpty() && control->isVisible()) {
            controls[control->objectName()] = GlobalRect(control);
        }
    }
    state["frontControls"] = controls;
    if (auto* box = qobject_cast<QMessageBox*>(front)) {
        state["frontText"] = box->text();
    }
    // The rows of the front window's lists, each cell's text, screen rectangle and check state, so a test can
    // drag a row or tick a box.
    QJsonObject lists;
    for (const QAbstractItemView* list : front->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = list->model();
        if (list->objectName().isEmpty() || !list->isVisible() || !model) {
            continue;
        }
        QJsonArray rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QJsonArray texts;
            QJsonArray cells;
            QJsonArray checked;
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const QRect cell = list->visualRect(index);
                const QPoint at = list->viewport()->mapToGlobal(cell.topLeft());
                texts.append(index.data().toString());
                cells.append(QJsonArray{at.x(), at.y(), cell.width(), cell.height()});
                checked.append(index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
            }
            rows.append(QJsonObject{{"text", texts[0]}, {"texts", texts}, {"cells", cells}, {"checked", checked}});
        }
        lists[list->objectName()] = rows;
    }
    state["frontRows"] = lists;
}

QJsonObject StateOf(MainWindow* window) {
    QJsonObject state;
    state["windowId"] = QString::number(window->winId());
    state["slot"] = window->MyMainWinIDNum;
    state["title"] = window->windowTitle();
    state["active"] = window->isActiveWindow();
    state["devicePixelRatio"] = window->devicePixelRatioF();
    state["windowGeometry"] = GlobalRect(window);
    state["group"] = window->DicGrPU->currentText();
    state["dictionary"] = window->DicPU->currentText();
    state["currentDicItemNum"] = window->CurrentDicItemNum;
    state["mode"] = window->CurrentMode;
    state["viewerIndex"] = window->ViewerIndex;
    state["searchText"] = window->SearchTF->text();
    state["focus"] = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    // A pop-up list or menu takes the keys only once it is open.
    state["popupOpen"] = QApplication::activePopupWidget() != nullptr;
    QJsonObject controls;
    for (const char* name :
         {"DicGrPU", "DicPU", "SearchTF", "SearchBT", "viewer", "Viewer_Canvas", "ContentsBV", "Canvas1", "ErrataBV"}) {
        if (auto* control = qobject_cast<QWidget*>(window->Control(QLatin1String(name)))) {
            controls[QLatin1String(name)] = GlobalRect(control);
        }
    }
    // The edition tab's controls of the tab "Word" (index 0), and its list.
    for (const char* name : {"LB", "EditTF", "EditBT", "SaveBT"}) {
        if (auto* control = qobject_cast<QWidget*>(window->Control(QLatin1String(name), 0))) {
            controls[QLatin1String(name) + QLatin1Char('0')] = GlobalRect(control);
        }
    }
    // The tab "Page number": its tab in the tab row, the list, the renumbering's field and button, "Save".
    for (const char* name : {"RecountTF", "RecountBV"}) {
        if (auto* control = qobject_cast<QWidget*>(window->Control(QLatin1String(name)))) {
            controls[QLatin1String(name)] = GlobalRect(control);
        }
    }
    for (const char* name : {"LB", "SaveBT"}) {
        if (auto* control = qobject_cast<QWidget*>(window->Control(QLatin1String(name), 1))) {
            controls[QLatin1String(name) + QLatin1Char('1')] = GlobalRect(control);
        }
    }
    const QTabBar* tabs = window->EditTabPanel->TabBar();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        const QRect at = tabs->tabRect(tab);
        const QPoint global = tabs->mapToGlobal(at.topLeft());
        controls[tabs->tabText(tab)] = QJsonArray{global.x(), global.y(), at.width(), at.height()};
    }
    state["editTab"] = window->EditTabPanel->Value();
    const int pageNumberRow = window->LB(1)->ListIndex();
    state["pageNumberRow"] = pageNumberRow;
    state["pageNumber"] = pageNumberRow >= 0 ? window->LB(1)->Cell(pageNumberRow, 1) : QString();
    state["wordRow"] = window->LB(0)->ListIndex();
    state["wordRows"] = window->LB(0)->ListCount();
    state["editsUnsaved"] = window->EditWordsUnsaved || window->EditContentsUnsaved;
    // What each edition tab's field holds, so a test can tell where the keys it typed went.
    state["fieldTexts"] = QJsonObject{{"EditTF0", window->EditTF(0)->text()},
                                      {"RecountTF", window->RecountTF->text()},
                                      {"EditTF2", window->EditTF(2)->text()}};
    if (const HeadWordWin* strip = HeadWordWin::Existing()) {
        state["headwordWindowId"] = QString::number(strip->winId());
        state["headwordWindowGeometry"] = GlobalRect(strip);
        state["headwordWindowVisible"] = strip->isVisible();
        state["headwordText"] = strip->ST()->text();
    }
    state["controls"] = controls;
    QWidget* pageArea = window->ViewerIndex == 0 ? static_cast<QWidget*>(window->viewer) : window->Viewer_Canvas;
    state["pageArea"] = GlobalRect(pageArea);
    state["pageAreaVisible"] = pageArea->isVisible();
    if (const DicItem* item = window->CurrentDicItem()) {
        state["searchWord"] = item->SearchWord;
        state["currentNum"] = item->CurrentNum;
        state["pdfPageNum"] = item->PdfPageNum;
        state["pictureFile"] = item->PictureFi.NativePath();
    }
    if (window->PDFdoc && window->PDFView) {
        state["pdfFile"] = window->PDFdoc->file().NativePath();
        state["pdfViewPage"] = window->PDFdoc->indexForPage(window->PDFView->currentPage());
        state["pdfPageRendered"] = window->PDFView->isCurrentPageRendered();
    }
    state["pdfOpening"] = window->IsOpeningPdf();
    state["canvasHasPicture"] = !window->Viewer_Canvas->SC_Pict.isNull();
    const DictionaryAppWindow* lookup = DictionaryAppWindow::Existing();
    state["lookupUnderWay"] = lookup && lookup->LookupUnderWay();
    if (lookup) {
        state["lookupWindowId"] = QString::number(lookup->winId());
        state["lookupWindowVisible"] = lookup->isVisible();
        state["lookupWindowGeometry"] = GlobalRect(lookup);
        state["lookupWord"] = lookup->TF->text();
    }
    AddMenusAndFrontWindow(window, state);
    return state;
}

void WriteState(const QString& path) {
    MainWindow* window = ThisAppModule::ActiveMainWindow;
    for (int i = 1; !window && i <= 9; ++i) {
        window = ThisAppModule::MainWindows[i];
    }
    // A window still being made, on screen under a report of its own (a damaged geometry file), has no slot yet.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!window && widget->isVisible()) {
            window = qobject_cast<MainWindow*>(widget);
        }
    }
    if (!window) {
        return;
    }
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QJsonDocument(StateOf(window)).toJson());
        out.commit();
    }
}

}  // namespace

void StartStateHookIfAsked() {
    const QString folder = qEnvironmentVariable(kStateHookVariable);
    if (folder.isEmpty()) {
        return;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("state.json"));
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [path] { WriteState(path); });
    timer->start(100);
}
