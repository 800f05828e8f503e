// The picture canvas's loading: what a page source is, the page asked and its arrival, the page read ahead,
// picture files, and the steps through a source's pages.
#include "display/NewSmartCanvas.h"

#include "platform/Dialogs.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/ToolOutputExcerpt.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTimer>
#include <cmath>
#include <utility>

QString NewSmartCanvas::GetExtensionFromFileName(const QString& name) const {
    return name.section(QLatin1Char('.'), -1);
}

bool NewSmartCanvas::IsPictureExtension(const QString& extension) const {
    return PictureExtensions.contains(extension, Qt::CaseInsensitive);
}

CanvasPageKey NewSmartCanvas::StampOf(const FolderItem& file) {
    QFileInfo info(file.NativePath());
    return CanvasPageKey{file.NativePath(), info.lastModified(), info.exists() ? info.size() : -1, 0, {}, {}};
}

bool NewSmartCanvas::IsSameSource(const FolderItem& file) const {
    return !PictureFi.IsNull() && !file.IsNull() && StampOf(file) == source_;
}

void NewSmartCanvas::TakeSource(const FolderItem& file) {
    PictureFi = file;
    source_ = file.IsNull() ? CanvasPageKey{} : StampOf(file);
}

bool NewSmartCanvas::GetPageFromFi(const FolderItem& file, int page) {
    if (file.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("GetPageFromFi: no file"));
    }
    // pdftocairo, pdfinfo, libzip and the picture readers would all wait forever on a FIFO or a device.
    if (file.Exists() && !file.Directory() && !platform::IsRegularFile(file.NativePath())) {
        platform::MsgBox(QStringLiteral("The page file \"%1\" is not a regular file.").arg(file.NativePath()));
        return false;
    }
    const QString extension = GetExtensionFromFileName(file.Name());
    PageNum = page;
    if (extension.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        return GetPageFromPdfFi(file);
    }
    if (extension.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        return GetPageFromZipFi(file);
    }
    // A dictionary of page pictures (or of pages the dictionary took out of a zip archive) hands over the
    // picture itself: show it rather than keep the previous page.
    if (IsPictureExtension(extension)) {
        return GetPictureFromFi(file);
    }
    return false;
}

void NewSmartCanvas::RequestPage(const CanvasPageJob& job, bool refit) {
    asked_ = job;
    refitting_ = refit;
    if (!job.program.isEmpty() && job.picture.isEmpty()) {
        loader_.Stop();
        PageArrived(CanvasPageResult{job.key, QImage(), QImage(), false, {}, nullptr});
        return;
    }
    // A page rendered ahead, or the page just left, shows at once.
    const QImage kept = loader_.Kept(job.key);
    if (!kept.isNull()) {
        loader_.ShowKept(job.key);
        const QImage screen = loader_.KeptForScreen(job.key, ScreenSize(kept.size()));
        PageArrived(CanvasPageResult{job.key, kept, screen, true, {}, nullptr});
        return;
    }
    loader_.Load(job);
}

void NewSmartCanvas::PageArrived(const CanvasPageResult& result) {
    const bool picturePage = asked_.program.isEmpty();
    const bool refitted = std::exchange(refitting_, false);
    if (refitted && result.picture.isNull()) {
        return;  // the page shown stays as it was
    }
    if (!(picturePage && result.picture.isNull())) {
        // A picture file that cannot be read leaves the page shown; a failed rendering shows the credits.
        const QSize before = SC_Pict.size();
        const std::array<int, 2> place = SC_ScrollPosition;
        SetNewPicture(result.picture);
        pixelsPerToolPixel_ = picturePage ? 1.0 : PixelsPerToolPixel(result.picture);
        if (refitted && !before.isEmpty()) {
            // The same place of the page stays in view.
            SC_ScrollPosition = {static_cast<int>(std::lround(double(place[0]) * SC_Pict.width() / before.width())),
                                 static_cast<int>(std::lround(double(place[1]) * SC_Pict.height() / before.height()))};
        }
        // A dictionary's page of an archive was written as a file of its own, which stays while it is shown.
        ReplacePageFile(asked_.target.isEmpty() || result.picture.isNull() ? QString() : asked_.target);
        if (!asked_.target.isEmpty()) {
            // The page is now the file it was extracted as, as a picture file shown is.
            TakeSource(FolderItem(asked_.target));
            PdfOrNot = false;
            PageNum = 1;
        }
        const QSize screenSize = ScreenSize(result.picture.size());
        if (!result.screen.isNull() && result.screen.size() == screenSize) {
            ReleaseBeside(std::exchange(scaled_, result.screen));
            scaledKey_ = SC_Pict.cacheKey();
            scaledRatio_ = FitRatio(SC_DisplayMode, SC_Ratio, SC_Pict.size(), TrimSize, size()) * devicePixelRatioF();
        }
    }
    if (!result.rendered) {
        platform::MsgBox(QStringLiteral("The pdf image is not available: ") + QLatin1Char('\n') + CommandLine(asked_) +
                         QLatin1Char('\n') + platform::RunReport(result.render));
    }
    if (!picturePage && countWanted_) {
        CountPages();
    }
    if (!picturePage && !result.picture.isNull() && result.key.fit != FitNow()) {
        // The canvas was resized while the page was rendered for the size before, and no refit could ask for
        // it again while it loaded.
        refitTimer_->start();
    }
    PrepareAhead();
    emit PageShown();
    if (result.failure) {
        std::rethrow_exception(result.failure);  // to the error report, as when the extraction ran here
    }
}

void NewSmartCanvas::PrepareAhead() {
    // A picture file of its own: the next file, when the dictionary named it.
    if (asked_.program.isEmpty() && asked_.archive.isEmpty()) {
        const FolderItem next = nextPicture_;
        // The reader would wait forever on a FIFO or a device.
        if (!loader_.Loading() && !next.IsNull() && IsPictureExtension(GetExtensionFromFileName(next.Name())) &&
            platform::IsRegularFile(next.NativePath())) {
            loader_.Prepare(PictureJob(next));
        }
        return;
    }
    // The next page, as a reader turns; only once the page asked is shown and the source's pages are known.
    if (PictureFi.IsNull() || loader_.Loading() || PageNum < 1 || PageNum >= PageTotal) {
        return;
    }
    if (!asked_.target.isEmpty()) {
        return;  // a dictionary's page: the dictionary knows its next page, not the canvas
    }
    if (!asked_.archive.isEmpty()) {
        if (asked_.key.path != source_.path || !MyUnZipMBS || PageNum + 1 >= ZipPageName.size()) {
            return;
        }
        const QString entry = MyUnZipMBS->FindEntry(ZipPageName[PageNum + 1]);
        if (!entry.isEmpty()) {
            loader_.Prepare(ZipPageJob(PageNum + 1, entry));
        }
        return;
    }
    if (!PdfOrNot || countWanted_ || counting_ || asked_.program.isEmpty()) {
        return;
    }
    const CanvasPageJob next = PdfPageJob(PictureFi, PageNum + 1);
    if (!next.picture.isEmpty()) {
        loader_.Prepare(next);
    }
}

bool NewSmartCanvas::IsLoading() const {
    return loader_.Loading();
}

bool NewSmartCanvas::IsBusy() const {
    return loader_.Loading() || counting_ || loader_.Preparing();
}

bool NewSmartCanvas::RequestPicture(const FolderItem& file) {
    // Only the header is read here; the picture itself is read beside the window thread.
    if (!QImageReader(file.NativePath()).canRead()) {
        return false;
    }
    RequestPage(PictureJob(file));
    return true;
}

CanvasPageJob NewSmartCanvas::PictureJob(const FolderItem& file) const {
    CanvasPageJob job;
    job.key = StampOf(file);
    job.picture = file.NativePath();
    job.forScreen = ScreenMaker();
    return job;
}

bool NewSmartCanvas::GetPictureFromFi(const FolderItem& file) {
    if (file.IsNull()) {
        SetPicture(QImage());
        return true;
    }
    if (GetExtensionFromFileName(file.Name()).compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        GetPageFromFi(file, 1);
    }
    if (!RequestPicture(file)) {
        return false;
    }
    TakeSource(file);
    PdfOrNot = false;
    return true;
}

void NewSmartCanvas::PageManipulation(int code) {
    if (code != -2 && code != -1 && code != 1 && code != 2) {
        platform::MsgBox(QStringLiteral("PageManipulation: Error; Type is not right."));
        return;
    }
    if (PictureFi.IsNull()) {
        return;  // no page source: nothing to step through
    }
    const FolderItem source = PictureFi;
    switch (code) {
        case -2:
            if (PageNum != 1) {
                GetPageFromFi(source, 1);
            }
            break;
        case -1:
            if (PageNum != 1) {
                GetPageFromFi(source, PageNum - 1);
            }
            break;
        case 1:
            if (PageNum != PageTotal) {
                GetPageFromFi(source, PageNum + 1);
            }
            break;
        default:
            if (PageNum != PageTotal) {
                GetPageFromFi(source, PageTotal);
            }
            break;
    }
}
