#include "platform/QtDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace platform {

namespace {

/// A message quotes file names and tools' output: a name such as "<h1>Lexicon.pdf" in its first line
/// would otherwise make Qt read the whole message as HTML.
/// A box is never the program's last window: answered while no other window is on screen (a report made
/// before the first main window shows), it would otherwise end the program.
void PrepareBox(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    box.setAttribute(Qt::WA_QuitOnClose, false);
}

/// The window a dialog belongs to: the active one, else one of the program's windows on screen (a report made
/// while a window is still being made, before the window manager has activated it). The window manager then
/// keeps the dialog above that window and gives it the keyboard; only with no window on screen is it alone.
QWidget* DialogParent() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == Qt::Window) {
            return widget;
        }
    }
    return nullptr;
}

/// Shows the box until it is answered; the keyboard then goes back to the window it stood over, which no one
/// does where no window manager runs.
int Answered(QMessageBox& box) {
    const QPointer<QWidget> over = box.parentWidget();
    const int answer = box.exec();
    if (over && over->isVisible()) {
        over->activateWindow();
    }
    return answer;
}

}  // namespace

void QtDialogs::MsgBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, DialogParent());
    PrepareBox(box);
    Answered(box);
}

Answer QtDialogs::AskYesNo(const QString& text) {
    return AskYesNoTitled(QString(), text);
}

Answer QtDialogs::AskYesNoTitled(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, DialogParent());
    PrepareBox(box);
    box.setDefaultButton(QMessageBox::Yes);
    return Answered(box) == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtDialogs::AskYesNoCancel(const QString& text) {
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    DialogParent());
    PrepareBox(box);
    switch (Answered(box)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

FolderItem QtDialogs::GetOpenFolderItem(const QString& typeFilter) {
    QString path = QFileDialog::getOpenFileName(DialogParent(), QString(), QString(), typeFilter);
    return path.isEmpty() ? FolderItem() : FolderItem(path);
}

FolderItem QtDialogs::SelectFolder(const QString& prompt) {
    QString path = QFileDialog::getExistingDirectory(DialogParent(), prompt);
    return path.isEmpty() ? FolderItem() : FolderItem(path);
}

void QtDesktop::ShowURL(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

void QtDesktop::Launch(const FolderItem& item) {
    if (!item.IsNull()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(item.NativePath()));
    }
}

void QtDesktop::SetClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString QtDesktop::ClipboardText() {
    return QGuiApplication::clipboard()->text();
}

}  // namespace platform
