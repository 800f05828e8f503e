#include "text/Fi_Module.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/PdfPageCount.h"
#include "platform/Shell.h"

#include <QProcess>

namespace Fi_Module {

QString PdftkFallbackPath = kDefaultPdftkFallbackPath;

namespace {

constexpr int kProbeTimeoutMs = 60000;

/// pdftk run with no arguments prints its usage, which holds "SYNOPSIS"; anything else is not pdftk.
bool PdftkAnswers(const QString& program) {
    if (program.isEmpty()) {
        return false;
    }
    const platform::ShellResult probe = platform::RunProgram(program, {}, kProbeTimeoutMs);
    return probe.started && probe.output.contains(QLatin1String("SYNOPSIS"), Qt::CaseInsensitive);
}

/// Runs pdftk in the output folder, so whatever it writes beside the pages lands there and nowhere else.
platform::ShellResult RunInFolder(const QString& folder, const QString& program, const QStringList& arguments) {
    platform::ShellResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(folder);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        result.output = process.errorString();
        return result;
    }
    result.started = true;
    process.waitForFinished(-1);
    result.output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    return result;
}

QString Quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

}  // namespace

bool mFiMod_SplitPDF(const FolderItem& pdf, const FolderItem& outputFolder) {
    if (pdf.IsNull() || outputFolder.IsNull()) {
        return false;
    }

    const QString program = platform::FindProgram(kPdftkProgramName, PdftkFallbackPath);
    if (!PdftkAnswers(program)) {
        const platform::Answer answer = platform::dialogs().AskYesNoCancel(
            QStringLiteral("The process is canceled:  to use this function, you have to install pdftk. ") +
            QLatin1Char('\n') + QStringLiteral("Do you want see the WEB site of pdftk ?"));
        if (answer == platform::Answer::Yes) {
            platform::desktop().ShowURL(kPdftkDownloadURL);
        }
        return false;
    }

    const int pageCount = platform::PdfPageCount(pdf);
    if (pageCount < 0) {
        platform::MsgBox(QStringLiteral("The process is canceled: the file %1 cannot be read as a PDF document.")
                             .arg(Quoted(pdf.NativePath())));
        return false;
    }
    if (!outputFolder.Directory()) {
        platform::MsgBox(QStringLiteral("The process is canceled: the folder %1 does not exist.")
                             .arg(Quoted(outputFolder.NativePath())));
        return false;
    }

    // 250 pages give the pattern %03d.pdf: files 001.pdf to 250.pdf.
    const QString pattern =
        QStringLiteral("%0") + QString::number(QString::number(pageCount).size()) + QStringLiteral("d.pdf");
    // pdftk reads the whole output as a printf pattern, so a "%" in the folder's own path would be taken
    // for a field; that folder is reached as the working folder with the bare pattern instead.
    const QString folderPath = outputFolder.NativePath();
    const QString output = folderPath.contains(QLatin1Char('%')) ? pattern : folderPath + QLatin1Char('/') + pattern;

    const platform::ShellResult split =
        RunInFolder(folderPath, program, {pdf.NativePath(), QStringLiteral("burst"), QStringLiteral("output"), output});
    if (!split.started || split.exitCode != 0) {
        platform::MsgBox(QStringLiteral("The process failed: pdftk could not split %1 into %2.")
                             .arg(Quoted(pdf.NativePath()), Quoted(folderPath)) +
                         QLatin1Char('\n') + split.output);
        return false;
    }

    outputFolder.ExactChild(QStringLiteral("doc_data.txt")).Delete();
    platform::MsgBox(QStringLiteral("The process is finished: ") + QLatin1Char('\n') + split.output);
    return true;
}

bool mFiMod_SplitPDF(const QString& pdfPath, const QString& outputFolderPath) {
    return mFiMod_SplitPDF(FolderItem(pdfPath), FolderItem(outputFolderPath));
}

bool mFiMod_SplitPDF(const QFileInfo& pdf, const QFileInfo& outputFolder) {
    return mFiMod_SplitPDF(pdf.filePath().isEmpty() ? FolderItem() : FolderItem(pdf),
                           outputFolder.filePath().isEmpty() ? FolderItem() : FolderItem(outputFolder));
}

}  // namespace Fi_Module
