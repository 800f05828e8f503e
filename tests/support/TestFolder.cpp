/*
 * Keeps files and folders under one QTemporaryDir, made from a pattern in the system temp folder.
 * Each helper turns a relative name into a full path with PathOf, and writing makes any missing
 * parent folders first.
 */
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace testing_support {

TestFolder::TestFolder() : dir_(QDir::tempPath() + QStringLiteral("/folivant-test-XXXXXX")) {}

QString TestFolder::PathOf(const QString& relative) const {
    return dir_.path() + QLatin1Char('/') + relative;
}

QString TestFolder::WriteFile(const QString& relative, const QByteArray& bytes) const {
    QString path = PathOf(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A file that cannot be opened stays unwritten, but its path is still returned; reading it
    // back then gives empty bytes.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
    return path;
}

QString TestFolder::MakeFolder(const QString& relative) const {
    QString path = PathOf(relative);
    QDir().mkpath(path);
    return path;
}

QByteArray TestFolder::ReadFile(const QString& relative) const {
    QFile file(PathOf(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList EntryNames(const QString& folderPath) {
    QStringList names =
        QDir(folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Comparing UTF-8 bytes puts capitals before lower case whatever the locale, e.g. "B" before
    // "a".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names;
}

}  // namespace testing_support
