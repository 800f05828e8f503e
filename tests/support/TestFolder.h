#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

/// A temporary folder for one test, removed afterwards, with helpers to lay out files in it.
class TestFolder {
  public:
    TestFolder();
    QString Path() const { return dir_.path(); }
    FolderItem Item() const { return FolderItem(dir_.path()); }
    /// Path of a relative name inside the folder.
    QString PathOf(const QString& relative) const;
    /// Writes a file (making its folders) with the given bytes; returns its path.
    QString WriteFile(const QString& relative, const QByteArray& bytes) const;
    /// Makes a folder (and its parents); returns its path.
    QString MakeFolder(const QString& relative) const;
    /// Reads a file whole; empty when it cannot be read.
    QByteArray ReadFile(const QString& relative) const;

  private:
    QTemporaryDir dir_;
};

/// Names of every entry of a folder, hidden ones included, in byte order.
QStringList EntryNames(const QString& folderPath);

}  // namespace testing_support
