#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

TestFolder::TestFolder() : dir_(QDir::tempPath() + QStringLiteral("/folivant-test-XXXXXX")) {}

QString TestFolder::PathOf(const QString& relative) const {
    return dir_.path() + QLatin1Char('/') + relative;
}

QString TestFolder::WriteFile(const QString& relative, const QByteArray& bytes) const {
    QString path = PathOf(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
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

}  // namespace testing_support
