#include "platform/QtDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace platform {

namespace {

/// A message quotes file names and tools' output: a name such as "<h1>Lexicon.pdf" in its first line
/// would otherwise make Qt read the whole message as HTML.
void ShowAsWritten(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
}

}  // namespace

void QtDialogs::MsgBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, QApplication::activeWindow());
    ShowAsWritten(box);
    box.exec();
}

Answer QtDialogs::AskYesNo(const QString& text) {
    return AskYesNoTitled(QString(), text);
}

Answer QtDialogs::AskYesNoTitled(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    ShowAsWritten(box);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtDialogs::AskYesNoCancel(const QString& text) {
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    ShowAsWritten(box);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

FolderItem QtDialogs::GetOpenFolderItem(const QString& typeFilter) {
    QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(), typeFilter);
    return path.isEmpty() ? FolderItem() : FolderItem(path);
}

FolderItem QtDialogs::SelectFolder(const QString& prompt) {
    QString path = QFileDialog::getExistingDirectory(QApplication::activeWindow(), prompt);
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
