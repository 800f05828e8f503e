// The picture canvas's PDF pages: rendered by pdftocairo at the canvas's size, counted by pdfinfo, and
// rendered again when the canvas's size asks for another fit.
#include "display/NewSmartCanvas.h"

#include "appservices/ErrorReport.h"
#include "platform/Dialogs.h"
#include "platform/KnownFolders.h"
#include "platform/Shell.h"
#include "platform/ToolOutputExcerpt.h"
#include "text/NumberText.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QString kNoTiffReader = QStringLiteral(
    "Qt's TIFF image plugin is missing (Debian package qt6-image-formats-plugins): PDF pages are rendered as PNG "
    "pictures, which takes several times longer.");

QStringList Lines(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}
}  // namespace

void NewSmartCanvas::Refit() {
    if (!PdfOrNot || asked_.program.isEmpty() || SC_Pict.isNull() || PictureFi.IsNull() || loader_.Loading()) {
        return;
    }
    const CanvasPageJob job = PdfPageJob(PictureFi, PageNum);
    if (job.picture.isEmpty() || job.key == asked_.key) {
        return;
    }
    RequestPage(job, true);
}
bool NewSmartCanvas::GetPageFromPdfFi(const FolderItem& file) {
    if (PdfImagesDir.isEmpty()) {
        platform::MsgBox(
            QStringLiteral("The image cant be loaded: maybe poppler tools is not properly installed on your machine."));
        return false;
    }
    if (!IsSameSource(file)) {
        // The page count is asked once the source's first page has been rendered, so that a failure of both
        // tells the rendering first.
        counting_.reset();
        countWanted_ = true;
        TakeSource(file);
    }
    PdfOrNot = true;
    if (!ConvertPDF(file)) {
        // Nothing to render: the credits show, and the source is counted all the same.
        loader_.Stop();
        asked_ = PdfPageJob(file, PageNum);
        PageArrived(CanvasPageResult{asked_.key, QImage(), QImage(), true, {}, nullptr});
    }
    return true;
}

bool NewSmartCanvas::ConvertPDF(const FolderItem& file) {
    if (PdfImagesDir.isEmpty()) {
        platform::MsgBox(
            QStringLiteral("The image cant be loaded: maybe poppler tools is not properly installed on your machine."));
        return false;
    }
    if (GetExtensionFromFileName(file.Name()).compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        platform::MsgBox(QStringLiteral("This is not a pdf file: ") + file.Name() + QLatin1Char('\n') +
                         file.NativePath());
        return false;
    }
    if (RenderFormat != QLatin1String("tiff") && !renderFormatWarned_) {
        renderFormatWarned_ = true;
        platform::MsgBox(kNoTiffReader);
    }
    RequestPage(PdfPageJob(file, PageNum));
    return true;
}

CanvasPageJob NewSmartCanvas::PdfPageJob(const FolderItem& file, int page) const {
    CanvasPageJob job;
    job.key = StampOf(file);
    job.key.page = page;
    job.program = PdfImagesDir;
    const FolderItem temporary = platform::GetSpecialFolder(platform::SpecialFolder::Temporary);
    // Each render writes a file of its own: the canvases of other windows, and other copies of the program,
    // render at the same time, and a render stopped may still be writing.
    const QString prefix = temporary.IsNull()
                               ? QString()
                               : temporary.ExactChild(CanvasPageLoader::NewRenderFileName(number_)).NativePath();
    // The page goes to an uncompressed TIFF: a scanned page is noise to a compressor, and compressing it
    // to PNG took seven times as long as the render itself. The file is ours alone and read back at once,
    // so its size does not matter. Without Qt's TIFF reader the page still shows, as a (slower) PNG.
    const bool tiff = RenderFormat == QLatin1String("tiff");
    job.arguments =
        tiff ? QStringList{QStringLiteral("-tiff"), QStringLiteral("-tiffcompression"), QStringLiteral("none")}
             : QStringList{QStringLiteral("-png")};
    const QString number = QString::number(page);
    job.arguments << QStringLiteral("-f") << number << QStringLiteral("-l") << number << QStringLiteral("-singlefile")
                  << RenderSizeArguments(&job.key.fit) << QFileInfo(file.NativePath()).absoluteFilePath() << prefix;
    job.picture = prefix.isEmpty() ? QString() : prefix + (tiff ? QStringLiteral(".tif") : QStringLiteral(".png"));
    job.forScreen = ScreenMaker();
    return job;
}

QStringList NewSmartCanvas::RenderSizeArguments(QSize* fit) const {
    // The page is rendered at the size it is shown at in the screen's own pixels (twice the canvas's size on
    // a screen of two pixels a point), whatever its size in points (a page of 200 x 200 inches at the tool's
    // own 150 dots per inch would take gigabytes), and never with more pixels than the cap: beyond it the
    // tool leaves the far end of a page out (its crop), without ever drawing it.
    const qint64 cap = std::max<qint64>(RenderPixelCap, 1);
    const auto number = [](qint64 value) { return QString::number(std::clamp<qint64>(value, 1, INT_MAX)); };
    const double pixelRatio = devicePixelRatioF();
    const qint64 w = std::max<qint64>(qRound64(width() * pixelRatio), 1);
    const qint64 h = std::max<qint64>(qRound64(height() * pixelRatio), 1);
    if (SC_DisplayMode == 0) {
        *fit = QSize(-1, static_cast<int>(h));
        return {QStringLiteral("-scale-to-x"), QStringLiteral("-1"), QStringLiteral("-scale-to-y"), number(h),
                QStringLiteral("-W"),          number(cap / h)};
    }
    if (SC_DisplayMode == 1) {
        *fit = QSize(static_cast<int>(w), -1);
        return {QStringLiteral("-scale-to-x"), number(w),      QStringLiteral("-scale-to-y"), QStringLiteral("-1"),
                QStringLiteral("-H"),          number(cap / w)};
    }
    // A fixed scale shows the page at the tool's own resolution.
    *fit = QSize();
    const QString side = number(static_cast<qint64>(std::sqrt(static_cast<double>(cap))));
    return {QStringLiteral("-W"), side, QStringLiteral("-H"), side};
}

double NewSmartCanvas::PixelsPerToolPixel(const QImage& rendered) {
    // The renderer writes the resolution it drew the page at into the picture.
    constexpr double kToolDotsPerInch = 150;
    const double dotsPerInch = rendered.dotsPerMeterY() * 0.0254;
    return dotsPerInch > 0 ? dotsPerInch / kToolDotsPerInch : 1.0;
}

QSize NewSmartCanvas::FitNow() const {
    QSize fit;
    RenderSizeArguments(&fit);
    return fit;
}

QString NewSmartCanvas::CommandLine(const CanvasPageJob& job) const {
    // The two paths, the document and the prefix, stand last and between quotes.
    QStringList words = job.arguments;
    for (qsizetype i = std::max<qsizetype>(0, words.size() - 2); i < words.size(); ++i) {
        words[i] = QLatin1Char('"') + words[i] + QLatin1Char('"');
    }
    return job.program + QLatin1Char(' ') + words.join(QLatin1Char(' '));
}
void NewSmartCanvas::CountPages() {
    countWanted_ = false;
    const QString path = QFileInfo(source_.path).absoluteFilePath();
    if (PdfInfoDir.isEmpty()) {
        PageCounted(source_.path, {});
        return;
    }
    // pdfinfo reads the document's catalogue, not its pages: a minute is far beyond what a sound file takes.
    constexpr int kPageCountTimeoutMs = 60000;
    counting_ = std::make_unique<platform::ProgramRun>(
        PdfInfoDir, QStringList{path}, platform::ProgramOptions{{}, kPageCountTimeoutMs, {}},
        ErrorReport::Guarded([this, source = source_.path](const platform::ShellResult& info) {
            counting_.release()->deleteLater();
            PageCounted(source, info);
        }));
}

void NewSmartCanvas::PageCounted(const QString& path, const platform::ShellResult& info) {
    if (PictureFi.IsNull() || source_.path != path) {
        return;  // counted for a source left since
    }
    if (info.exitCode != 0) {
        // Why pdfinfo failed (not run, stopped at its limit, its exit code), with the end of what it wrote.
        const QString report = platform::RunReport(info);
        platform::MsgBox(QStringLiteral("I could not get the pdf information.") +
                         (report.isEmpty() ? QString() : QLatin1Char('\n') + report));
    } else {
        for (const QString& line : Lines(info.output)) {
            if (line.section(QLatin1Char(':'), 0, 0).compare(QLatin1String("Pages"), Qt::CaseInsensitive) == 0) {
                PageTotal = static_cast<int>(NumberText::Val(line.section(QLatin1Char(':'), 1, 1).trimmed()));
                break;
            }
        }
    }
    PrepareAhead();
}
