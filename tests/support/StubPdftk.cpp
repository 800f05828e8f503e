#include "support/StubPdftk.h"

#include "text/Fi_Module.h"

#include <QFile>
#include <QFileInfo>

namespace testing_support {

StubPdftk::StubPdftk(const TestFolder& folder, int exitCode)
    : folder_(folder), savedPath_(qgetenv("PATH")), savedFallback_(Fi_Module::PdftkFallbackPath) {
    const QString script = QStringLiteral(
                               "#!/bin/sh\n"
                               "if [ $# -eq 0 ]; then echo 'SYNOPSIS'; exit 0; fi\n"
                               "printf '%s\\n' \"$@\" > '%1'\n"
                               "pwd -P > '%2'\n"
                               "echo 'stub ran'\n"
                               "exit %3\n")
                               .arg(folder.PathOf(QStringLiteral("args")), folder.PathOf(QStringLiteral("cwd")))
                               .arg(exitCode);
    const QString path = folder.WriteFile(QStringLiteral("bin/fake-pdftk"), script.toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    qputenv("PATH", "");
    Fi_Module::PdftkFallbackPath = path;
}

StubPdftk::~StubPdftk() {
    qputenv("PATH", savedPath_);
    Fi_Module::PdftkFallbackPath = savedFallback_;
}

bool StubPdftk::Ran() const {
    return QFileInfo::exists(folder_.PathOf(QStringLiteral("args")));
}

QString StubPdftk::Arguments() const {
    return QString::fromUtf8(folder_.ReadFile(QStringLiteral("args")));
}

QString StubPdftk::WorkingFolder() const {
    return QFile::decodeName(folder_.ReadFile(QStringLiteral("cwd")).trimmed());
}

}  // namespace testing_support
