#include "support/StubPdftk.h"

#include "text/Fi_Module.h"

#include <QFile>
#include <QFileInfo>

namespace testing_support {

StubPdftk::StubPdftk(const TestFolder& folder, int exitCode, Hold hold)
    : folder_(folder), savedPath_(qgetenv("PATH")), savedFallback_(Fi_Module::PdftkFallbackPath) {
    // The ids are written whole (renamed into place), so a test never reads half of them. The program's
    // PATH is emptied so that no other pdftk is found: the stub holds with the tools of the test's PATH.
    const QString holdHere = QStringLiteral(
                                 "PATH='%3'\n"
                                 "sleep 600 &\n"
                                 "echo $$ $! > '%1.part' && mv '%1.part' '%1'\n"
                                 "while [ ! -e '%2' ]; do sleep 0.02; done\n"
                                 "kill $!\n")
                                 .arg(folder.PathOf(QStringLiteral("held")), folder.PathOf(QStringLiteral("release")),
                                      QString::fromLocal8Bit(savedPath_));
    const QString script =
        QStringLiteral(
            "#!/bin/sh\n"
            "if [ $# -eq 0 ]; then\n"
            "%4"
            "echo 'SYNOPSIS'; exit 0; fi\n"
            "printf '%s\\n' \"$@\" > '%1'\n"
            "pwd -P > '%2'\n"
            "%5"
            // A split that ends well leaves its first page and its report in its working folder, as pdftk does.
            "if [ %3 -eq 0 ]; then echo page > \"$(printf \"$4\" 1)\" && echo report > doc_data.txt; fi\n"
            "echo 'stub ran'\n"
            "exit %3\n")
            .arg(folder.PathOf(QStringLiteral("args")), folder.PathOf(QStringLiteral("cwd")))
            .arg(exitCode)
            .arg(hold == Hold::Probe ? holdHere : QString(), hold == Hold::Split ? holdHere : QString());
    const QString path = folder.WriteFile(QStringLiteral("bin/fake-pdftk"), script.toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    qputenv("PATH", "");
    Fi_Module::PdftkFallbackPath = path;
}

StubPdftk::~StubPdftk() {
    Release();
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

bool StubPdftk::Holding() const {
    return QFileInfo::exists(folder_.PathOf(QStringLiteral("held")));
}

std::vector<pid_t> StubPdftk::HeldProcesses() const {
    std::vector<pid_t> ids;
    for (const QByteArray& id : folder_.ReadFile(QStringLiteral("held")).simplified().split(' ')) {
        if (id.toInt() > 0) {
            ids.push_back(id.toInt());
        }
    }
    return ids;
}

void StubPdftk::Release() const {
    folder_.WriteFile(QStringLiteral("release"), "go");
}

}  // namespace testing_support
