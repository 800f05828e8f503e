#pragma once

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QString>

// The pictures and documents carried in the application's resources. Each accessor opens its resource
// on first use and keeps it for the rest of the run.

/// Icons of the page-size selector's two segments.
QPixmap cmd_FillHeight();
QPixmap cmd_FillWidth();
/// Icons of the page commands 0 to 3 (menu items and page buttons).
QPixmap GoBacksmall();
QPixmap GoForwardsmall();
QPixmap GoTopsmall();
QPixmap GoBottomsmall();
/// The logo of the main window and the about box.
QPixmap Tamlin_Logo();

/// The user manual, byte for byte; empty when it cannot be read. Read at most once per run.
QByteArray Manual();
/// The companion document; empty when it cannot be read. Read at most once per run.
QByteArray Lexivara();

/// A file type the program opens.
struct FileType {
    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;
    QString MimeType;
    bool Imported = false;
    QString ConformsTo;
    QString UTI;
    /// The filter an open-file dialog is given for this type: "application/pdf (*.pdf)".
    QString DialogFilter() const;
};

/// The program's file-type set.
namespace FileTypes1 {
/// The PDF type: the same object at every call.
const FileType& Pdf();
/// Every type of the set.
QList<const FileType*> All();
}  // namespace FileTypes1
