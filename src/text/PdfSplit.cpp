#include "text/Fi_Module.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/PdfPageCount.h"
#include "platform/Shell.h"
#include "platform/ToolOutputExcerpt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <climits>
#include <utility>

namespace Fi_Module {

QString PdftkFallbackPath = kDefaultPdftkFallbackPath;
int PdftkProbeTimeoutMs = kDefaultPdftkProbeTimeoutMs;
int PdftkSplitBaseTimeoutMs = kDefaultPdftkSplitBaseTimeoutMs;
int PdftkSplitPageTimeoutMs = kDefaultPdftkSplitPageTimeoutMs;

namespace {

QString Quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

/// One split under way. Each step runs from the event loop and starts the next: the probe of pdftk, the
/// page count (beside the window thread: poppler takes seconds over a big or broken PDF), then the burst.
/// The split deletes itself at its end; deleted earlier (with its owner), it stops the program it runs
/// and every program that one started, and tells nothing more.
class PdfSplitRun : public QObject {
  public:
    PdfSplitRun(const FolderItem& pdf, const FolderItem& outputFolder, SplitDone done, QObject* owner)
        : QObject(owner), pdf_(pdf), outputFolder_(outputFolder), done_(std::move(done)) {}

    void Start() {
        program_ = platform::FindProgram(kPdftkProgramName, PdftkFallbackPath);
        if (program_.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this] { Step([this] { PdftkMissing(); }); }, Qt::QueuedConnection);
            return;
        }
        // pdftk run with no arguments prints its usage, which holds "SYNOPSIS"; anything else is not pdftk. A
        // program that never answers is stopped at the limit, with all it started.
        probe_ = new platform::ProgramRun(
            program_, {}, platform::ProgramOptions{{}, PdftkProbeTimeoutMs, {}},
            [this](const platform::ShellResult& probe) { Step([&] { Probed(probe); }); }, this);
    }

  private:
    /// Runs one step; a failure that escapes it still ends the split before it goes on to the event loop.
    template <class Work>
    void Step(Work work) {
        try {
            work();
        } catch (...) {
            Finish(false);
            throw;
        }
    }

    void Probed(const platform::ShellResult& probe) {
        probe_->deleteLater();
        probe_ = nullptr;
        if (probe.timedOut || probe.outputCut) {
            // pdftk is there but hangs or runs away: installing it would not help.
            platform::MsgBox(QStringLiteral("The process is canceled: pdftk %1 did not answer within its limit.")
                                 .arg(Quoted(program_)) +
                             QLatin1Char('\n') + platform::StoppedRunReport(probe));
            Finish(false);
            return;
        }
        if (probe.untied) {
            // pdftk may well be installed: it was not run.
            platform::MsgBox(QStringLiteral("The process is canceled: pdftk %1 was not run.").arg(Quoted(program_)) +
                             QLatin1Char('\n') + probe.output);
            Finish(false);
            return;
        }
        if (!probe.started || !probe.output.contains(QLatin1String("SYNOPSIS"), Qt::CaseInsensitive)) {
            PdftkMissing();
            return;
        }
        Count();
    }

    void PdftkMissing() {
        const platform::Answer answer = platform::dialogs().AskYesNoCancel(
            QStringLiteral("The process is canceled:  to use this function, you have to install pdftk. ") +
            QLatin1Char('\n') + QStringLiteral("Do you want see the WEB site of pdftk ?"));
        if (answer == platform::Answer::Yes) {
            platform::desktop().ShowURL(kPdftkDownloadURL);
        }
        Finish(false);
    }

    void Count() {
        counting_ = platform::CountPdfPagesBeside(
            this, pdf_, [this](const platform::CountedPages& counted) { Step([&] { Counted(counted.Get()); }); });
    }

    void Counted(int pageCount) {
        if (pageCount < 0) {
            platform::MsgBox(QStringLiteral("The process is canceled: the file %1 cannot be read as a PDF document.")
                                 .arg(Quoted(pdf_.NativePath())));
            Finish(false);
            return;
        }
        if (!outputFolder_.Directory()) {
            platform::MsgBox(QStringLiteral("The process is canceled: the folder %1 does not exist.")
                                 .arg(Quoted(outputFolder_.NativePath())));
            Finish(false);
            return;
        }

        // 250 pages give the pattern %03d.pdf: files 001.pdf to 250.pdf.
        const QString pattern =
            QStringLiteral("%0") + QString::number(QString::number(pageCount).size()) + QStringLiteral("d.pdf");
        // pdftk reads the whole output as a printf pattern, so a "%" in the folder's own path would be taken
        // for a field; that folder is reached as the working folder with the bare pattern instead. pdftk
        // always runs in the output folder, so whatever it writes beside the pages lands there.
        const QString folderPath = outputFolder_.NativePath();
        const QString output =
            folderPath.contains(QLatin1Char('%')) ? pattern : folderPath + QLatin1Char('/') + pattern;
        const qint64 limit = PdftkSplitBaseTimeoutMs + qint64(PdftkSplitPageTimeoutMs) * pageCount;
        new platform::ProgramRun(
            program_, {pdf_.NativePath(), QStringLiteral("burst"), QStringLiteral("output"), output},
            platform::ProgramOptions{folderPath, static_cast<int>(std::min<qint64>(limit, INT_MAX)), {}},
            [this](const platform::ShellResult& split) { Step([&] { Burst(split); }); }, this);
    }

    void Burst(const platform::ShellResult& split) {
        if (!split.started || split.exitCode != 0) {
            const QString why = split.WhyStopped();
            platform::MsgBox(QStringLiteral("The process failed: pdftk could not split %1 into %2.")
                                 .arg(Quoted(pdf_.NativePath()), Quoted(outputFolder_.NativePath())) +
                             (why.isEmpty() ? QString() : QLatin1Char('\n') + why) + QLatin1Char('\n') +
                             platform::ToolOutputExcerpt(split.output));
            Finish(false);
            return;
        }
        outputFolder_.ExactChild(QStringLiteral("doc_data.txt")).Delete();
        platform::MsgBox(QStringLiteral("The process is finished: ") + QLatin1Char('\n') +
                         platform::ToolOutputExcerpt(split.output));
        Finish(true);
    }

    void Finish(bool split) {
        if (finished_) {
            return;
        }
        finished_ = true;
        deleteLater();
        if (SplitDone done = std::exchange(done_, nullptr)) {
            done(split);
        }
    }

    const FolderItem pdf_;
    const FolderItem outputFolder_;
    SplitDone done_;
    QString program_;
    platform::ProgramRun* probe_ = nullptr;  ///< pdftk asked for its usage, until it answers
    platform::Job counting_;
    bool finished_ = false;
};

}  // namespace

bool mFiMod_SplitPDF(const FolderItem& pdf, const FolderItem& outputFolder, QObject* owner, SplitDone done) {
    if (pdf.IsNull() || outputFolder.IsNull()) {
        return false;
    }
    auto* split = new PdfSplitRun(pdf, outputFolder, std::move(done), owner ? owner : QCoreApplication::instance());
    split->Start();
    return true;
}

bool mFiMod_SplitPDF(const QString& pdfPath, const QString& outputFolderPath, QObject* owner, SplitDone done) {
    return mFiMod_SplitPDF(FolderItem(pdfPath), FolderItem(outputFolderPath), owner, std::move(done));
}

bool mFiMod_SplitPDF(const QFileInfo& pdf, const QFileInfo& outputFolder, QObject* owner, SplitDone done) {
    return mFiMod_SplitPDF(pdf.filePath().isEmpty() ? FolderItem() : FolderItem(pdf),
                           outputFolder.filePath().isEmpty() ? FolderItem() : FolderItem(outputFolder), owner,
                           std::move(done));
}

}  // namespace Fi_Module
