#include "text/Fi_Module.h"

#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/FolderDescriptor.h"
#include "platform/PdfPageCount.h"
#include "platform/Shell.h"
#include "platform/ToolOutputExcerpt.h"

#include <fcntl.h>
#include <unistd.h>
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
///
/// The output folder is reached once, when the split is asked for. pdftk runs with that very folder as its
/// working folder and is given the bare page pattern, so the pages it writes (and its report, removed at the
/// end) land there even when the folder is moved aside while it runs and a link to another folder put at
/// its place: a working folder is the folder itself, not a path read again.
class PdfSplitRun : public QObject {
  public:
    PdfSplitRun(const FolderItem& pdf, const FolderItem& outputFolder, SplitDone done, QObject* owner)
        : QObject(owner),
          pdf_(pdf),
          outputFolder_(outputFolder),
          reached_(platform::OpenChosenFolder(outputFolder.NativePath())),
          done_(std::move(done)) {}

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
            platform::MsgBox(QStringLiteral("The process is canceled: pdftk %1 is installed but does not work.")
                                 .arg(Quoted(program_)) +
                             QLatin1Char('\n') + platform::RunReport(probe));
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
        if (!reached_.valid()) {
            platform::MsgBox(QStringLiteral("The process is canceled: the folder %1 does not exist.")
                                 .arg(Quoted(outputFolder_.NativePath())));
            Finish(false);
            return;
        }

        // 250 pages give the pattern %03d.pdf: files 001.pdf to 250.pdf. It is the whole output argument: pdftk
        // reads it as a printf pattern (a "%" in the folder's path would be taken for a field), and resolves
        // it in its working folder, the output folder reached at the start (without /proc, its path).
        const QString pattern =
            QStringLiteral("%0") + QString::number(QString::number(pageCount).size()) + QStringLiteral("d.pdf");
        const QString reachedPath = platform::DescriptorPath(reached_.get());
        const QString workingFolder = reachedPath.isEmpty() ? outputFolder_.NativePath() : reachedPath;
        const qint64 limit = PdftkSplitBaseTimeoutMs + qint64(PdftkSplitPageTimeoutMs) * pageCount;
        new platform::ProgramRun(
            program_, {pdf_.NativePath(), QStringLiteral("burst"), QStringLiteral("output"), pattern},
            platform::ProgramOptions{workingFolder, static_cast<int>(std::min<qint64>(limit, INT_MAX)), {}},
            [this](const platform::ShellResult& split) { Step([&] { Burst(split); }); }, this);
    }

    void Burst(const platform::ShellResult& split) {
        if (!split.started || split.exitCode != 0) {
            platform::MsgBox(QStringLiteral("The process failed: pdftk could not split %1 into %2.")
                                 .arg(Quoted(pdf_.NativePath()), Quoted(outputFolder_.NativePath())) +
                             QLatin1Char('\n') + platform::RunReport(split));
            Finish(false);
            return;
        }
        ::unlinkat(reached_.get(), "doc_data.txt", 0);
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
    const platform::Descriptor reached_;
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
