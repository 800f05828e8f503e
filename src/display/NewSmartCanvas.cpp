#include "display/NewSmartCanvas.h"

#include "app/ErrorReport.h"
#include "display/PictureAdjust.h"
#include "platform/BackgroundJob.h"
#include "platform/Dialogs.h"
#include "platform/KnownFolders.h"
#include "platform/PageFileFolder.h"
#include "platform/PlatformErrors.h"
#include "platform/RegularFile.h"
#include "platform/Shell.h"
#include "platform/ToolOutputExcerpt.h"
#include "text/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <utility>

namespace {

const QColor kBackground(0x27, 0x08, 0xA6);
const QColor kCreditsColor(0xFF, 0xFE, 0x0A);
const QString kNoTiffReader = QStringLiteral(
    "Qt's TIFF image plugin is missing (Debian package qt6-image-formats-plugins): PDF pages are rendered as PNG "
    "pictures, which takes several times longer.");

/// The fields of an overlay line "text TAB x TAB y"; false when the line names no position.
bool SplitOverlayLine(const QString& line, QString* text, int* x, int* y) {
    QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() < 3) {
        return false;
    }
    *text = fields[0];
    *x = static_cast<int>(NumberText::Val(fields[1]));
    *y = static_cast<int>(NumberText::Val(fields[2]));
    return true;
}

/// A font whose size counts in picture pixels: the working picture is given 72 dots per inch.
QFont PixelFont(const QString& family, double size) {
    QFont font(family);
    font.setPointSizeF(std::max(size, 0.1));
    return font;
}

QStringList Lines(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

/// Lets go of a picture, beside the window when this was its last holder and it is large: a scanned page
/// is tens of megabytes, whose freeing the window would wait for. A page the loader keeps, or a small
/// picture, costs nothing to let go here.
void ReleaseBeside(QImage picture) {
    constexpr qint64 kFreedHereUpTo = 8 * 1024 * 1024;
    if (!picture.isNull() && picture.isDetached() && picture.sizeInBytes() > kFreedHereUpTo) {
        platform::ReleaseBeside(std::make_shared<QImage>(std::move(picture)));
    }
}

}  // namespace

namespace {

/// The numbers of the canvases alive; a new canvas takes the lowest free one.
std::set<int>& CanvasNumbers() {
    static std::set<int> numbers;
    return numbers;
}

}  // namespace

NewSmartCanvas::NewSmartCanvas(QWidget* parent)
    : QWidget(parent), loader_(ErrorReport::Guarded([this](const CanvasPageResult& result) { PageArrived(result); })) {
    number_ = 1;
    while (CanvasNumbers().count(number_) > 0) {
        ++number_;
    }
    CanvasNumbers().insert(number_);
    // A page is rendered at the canvas's size: after a resize, once it rests, the page shown comes again at
    // the new size.
    refitTimer_ = new QTimer(this);
    refitTimer_->setSingleShot(true);
    refitTimer_->setInterval(150);
    connect(refitTimer_, &QTimer::timeout, this, ErrorReport::Guarded([this](auto&&...) { Refit(); }));
    // The tools are needed at once, so that a page can be loaded into a canvas not shown yet; the rest
    // of the set-up runs again when the canvas is first shown (showEvent).
    Event_Open();
}

void NewSmartCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (PdfOrNot && !asked_.program.isEmpty() && !SC_Pict.isNull()) {
        refitTimer_->start();
    }
}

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

void NewSmartCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The set-up runs once the canvas's owner is done with it, as an open event does: what a layout set
    // right after making the canvas (the overlay colours) gives way to the canvas's own values.
    if (!opened_) {
        opened_ = true;
        Event_Open();
    }
}

NewSmartCanvas::~NewSmartCanvas() {
    CanvasNumbers().erase(number_);
    if (!pageFile_.isEmpty()) {
        QFile::remove(pageFile_);
    }
    platform::RemoveOwnPageFolder(pageFolderName_);
}

FolderItem NewSmartCanvas::OwnPageFile(const QString& name) {
    if (pageFolderName_.isEmpty()) {
        pageFolderName_ = platform::NewPageFolderName();
    }
    return platform::ZipExtractionFolder().ExactChild(pageFolderName_).ExactChild(name);
}

void NewSmartCanvas::ReplacePageFile(const QString& path) {
    if (pageFile_ != path) {
        PageFileLedger::RemoveBeside(pageFiles_, pageFile_);
    }
    pageFile_ = path;
}

void NewSmartCanvas::SetTurnClock(TurnHold::TimeSource now) {
    loader_.SetClock(std::move(now));
}

QString NewSmartCanvas::CreditsText() {
    return QStringLiteral(
        "Folivant2\n\n"
        "A reader for printed dictionaries scanned page by page.\n\n"
        "Pages of PDF files are drawn by the poppler utilities pdftocairo and pdfinfo and by the poppler "
        "library; page pictures in zip archives are read with libzip; the windows are built with Qt.\n\n"
        "Our thanks go to the authors of these programs, and to the libraries that scanned and published the "
        "old dictionaries this program is made for.");
}

void NewSmartCanvas::Event_Open() {
    // The tools are looked up by their exact names on PATH; pdfinfo is the one beside pdftocairo, as both
    // come in the same package, and else the one on PATH.
    PdfImagesDir = platform::FindProgram(QStringLiteral("pdftocairo"));
    PdfInfoDir.clear();
    if (!PdfImagesDir.isEmpty()) {
        QString sibling = QFileInfo(PdfImagesDir).dir().filePath(QStringLiteral("pdfinfo"));
        PdfInfoDir = QFileInfo(sibling).isExecutable() ? sibling : platform::FindProgram(QStringLiteral("pdfinfo"));
    }
    RenderFormat =
        QImageReader::supportedImageFormats().contains("tiff") ? QStringLiteral("tiff") : QStringLiteral("png");
    PictureExtensions = {QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("jpg"),
                         QStringLiteral("jpeg"), QStringLiteral("pict"), QStringLiteral("pct"),
                         QStringLiteral("bmp"),  QStringLiteral("png"),  QStringLiteral("pdf")};
    TrimSize = {0, 0, 0, 0};
    Image_brihtness = {0, 0, 0};
    Image_Contrast = {0, 0, 0};
    Image_Saturation = 0;
    AddString_Color = QColor(0x01, 0x18, 0x92);
    AddString_EmphColor = QColor(0xFF, 0x26, 0x00);
    AddStringBox_BoxColor = QColor(0xFE, 0xFF, 0xFF);
}

// ---- Display -------------------------------------------------------------------------------------------

void NewSmartCanvas::paintEvent(QPaintEvent*) {
    QPainter g(this);
    Event_Paint(g);
}

void NewSmartCanvas::Event_Paint(QPainter& g) {
    if (!isVisible()) {
        return;
    }
    g.fillRect(rect(), kBackground);
    SetRatio(SC_DisplayMode, SC_Ratio);
    g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (!SC_Pict.isNull()) {
        DrawPicture(g, ManipulatePicture(SC_Pict));
    } else {
        g.setPen(kCreditsColor);
        g.drawText(QRect(20, 20, std::max(width() - 20, 1), std::max(height() - 20, 1)), Qt::TextWordWrap,
                   CreditsText());
    }
    if (!AddImage_Pict.isNull()) {
        double s = static_cast<double>(AddImage_PosSize[2]) / AddImage_Pict.width();
        int h = static_cast<int>(AddImage_Pict.height() * s);
        g.drawImage(QRect(AddImage_PosSize[0], AddImage_PosSize[1], AddImage_PosSize[2], h), AddImage_Pict);
    }
}

void NewSmartCanvas::DrawPicture(QPainter& g, const QImage& picture) {
    const double r = SC_Ratio;
    const int sx = SC_ScrollPosition[0];
    const int sy = SC_ScrollPosition[1];
    if (picture.isNull() || r <= 0 || sx >= picture.width() || sy >= picture.height()) {
        return;
    }
    // Only the part of the picture from the scroll position on is drawn: beyond its edges the fill shows.
    // A picture shown smaller than it is goes to the screen's pixels as a smoothly scaled copy, made once,
    // beside the window (a scanned page takes tens of milliseconds); until the copy comes, the picture
    // itself is drawn, coarser but at once.
    const double s = r * devicePixelRatioF();  // screen pixels per picture pixel
    if (picture.cacheKey() == SC_Pict.cacheKey() && s < 1.0 && DrawnScaledDown(picture.size(), s)) {
        if (scaledKey_ == SC_Pict.cacheKey() && scaledRatio_ == s) {
            QRectF target(0, 0, (picture.width() - sx) * r, (picture.height() - sy) * r);
            g.drawImage(target, scaled_,
                        QRectF(sx * s, sy * s, (picture.width() - sx) * s, (picture.height() - sy) * s));
            return;
        }
        ScaleBeside(s);
        g.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    QRectF source(sx, sy, picture.width() - sx, picture.height() - sy);
    g.drawImage(QRectF(0, 0, source.width() * r, source.height() * r), picture, source);
}

void NewSmartCanvas::ScaleBeside(double s) {
    const qint64 key = SC_Pict.cacheKey();
    if (scaling_.Running() && scalingKey_ == key && scalingRatio_ == s) {
        return;
    }
    scalingKey_ = key;
    scalingRatio_ = s;
    scaling_ = platform::RunBeside(
        this, [picture = SC_Pict, s](std::stop_token) { return ScaledForScreen(picture, s); },
        [this, key, s](QImage scaled) {
            if (SC_Pict.cacheKey() != key) {
                ReleaseBeside(std::move(scaled));
                return;
            }
            ReleaseBeside(std::exchange(scaled_, std::move(scaled)));
            scaledKey_ = key;
            scaledRatio_ = s;
            update();
        },
        // Without memory for the scaled copy the page stays drawn from the picture itself, coarser.
        [](const std::exception_ptr&) {});
}

QImage NewSmartCanvas::ManipulatePicture(const QImage& picture) {
    QImage working = picture;  // shared until something is drawn into it
    const double r = SC_Ratio > 0 ? SC_Ratio : 1.0;
    if (!AddString_Strings.isEmpty() || !AddStringBox_Strings.isEmpty()) {
        working = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        working.setDotsPerMeterX(2835);  // 72 dots per inch: a point is a picture pixel
        working.setDotsPerMeterY(2835);
        QPainter p(&working);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setFont(PixelFont(AddString_font, AddString_Size / r));
        QFontMetricsF plainMetrics(p.font(), &working);
        for (int i = 0; i < AddString_Strings.size(); ++i) {
            QString text;
            int x = 0;
            int y = 0;
            if (!SplitOverlayLine(AddString_Strings[i], &text, &x, &y)) {
                continue;
            }
            int w = static_cast<int>(plainMetrics.horizontalAdvance(text));
            int shifted = static_cast<int>(w * SC_Ratio);
            p.setPen(i == AddString_EmphLine ? AddString_EmphColor : AddString_Color);
            p.drawText(QPointF(x - shifted, y), text);
        }
        p.setFont(PixelFont(AddStringBox_font, AddStringBox_Size / r));
        QFontMetricsF boxMetrics(p.font(), &working);
        for (const QString& line : AddStringBox_Strings) {
            QString text;
            int x = 0;
            int y = 0;
            if (!SplitOverlayLine(line, &text, &x, &y)) {
                continue;
            }
            int R = static_cast<int>(boxMetrics.horizontalAdvance(text) + 40);
            int S =
                static_cast<int>(boxMetrics.boundingRect(QRectF(0, 0, R, 1e6), Qt::TextWordWrap, text).height() + 20);
            p.fillRect(QRect(x - 20, y - 10, R + 40, S + 10), AddStringBox_BoxColor);
            p.setPen(AddStringBox_Color);
            p.drawText(QPointF(x, y + S / 2.0 + 10), text);
        }
    }
    if (TrimSize != std::array<int, 4>{0, 0, 0, 0}) {
        int w = working.width() - TrimSize[0] - TrimSize[2];
        int h = working.height() - TrimSize[1] - TrimSize[3];
        if (w <= 0 || h <= 0) {
            return {};  // trimmed to nothing: nothing is drawn
        }
        working = working.copy(TrimSize[0], TrimSize[1], w, h);
    }
    working =
        PictureAdjust::ChangeBrightnessLinear(working, Image_brihtness[0], Image_brihtness[1], Image_brihtness[2]);
    working = PictureAdjust::ChangeContrast(working, Image_Contrast[0], Image_Contrast[1], Image_Contrast[2]);
    working = PictureAdjust::ChangeSaturation(working, Image_Saturation);
    return working;
}

void NewSmartCanvas::SetRatio(int mode, double ratio) {
    if (!SC_Pict.isNull()) {
        SC_Ratio = FitRatio(mode, ratio, SC_Pict.size(), TrimSize, size());
    }
}

double NewSmartCanvas::FitRatio(int mode, double ratio, QSize picture, const std::array<int, 4>& trim, QSize canvas) {
    if (mode == 0) {
        const int h = picture.height() - trim[1] - trim[3];
        return h > 0 ? static_cast<double>(canvas.height()) / h : ratio;
    }
    if (mode == 1) {
        const int w = picture.width() - trim[0] - trim[2];
        return w > 0 ? static_cast<double>(canvas.width()) / w : ratio;
    }
    return ratio;
}

bool NewSmartCanvas::DrawnScaledDown(QSize picture, double s) {
    // Within half a pixel of the picture's own size, the picture itself is drawn pixel for pixel.
    return !picture.isEmpty() && s > 0 && std::max(picture.width(), picture.height()) * (1.0 - s) > 0.5;
}

QSize NewSmartCanvas::ScreenSize(QSize picture) const {
    const double s = FitRatio(SC_DisplayMode, SC_Ratio, picture, TrimSize, size()) * devicePixelRatioF();
    if (s >= 1.0 || !DrawnScaledDown(picture, s)) {
        return {};
    }
    return {std::max(1, qRound(picture.width() * s)), std::max(1, qRound(picture.height() * s))};
}

std::function<QImage(const QImage&)> NewSmartCanvas::ScreenMaker() const {
    // The values of now: the page is drawn so unless the canvas or its settings change before it arrives.
    return [mode = SC_DisplayMode, ratio = SC_Ratio, trim = TrimSize, canvas = size(),
            pixelRatio = devicePixelRatioF()](const QImage& picture) {
        const double s = FitRatio(mode, ratio, picture.size(), trim, canvas) * pixelRatio;
        return s < 1.0 && DrawnScaledDown(picture.size(), s) ? ScaledForScreen(picture, s) : QImage();
    };
}

QImage NewSmartCanvas::ScaledForScreen(const QImage& picture, double s) {
    return picture.scaled(std::max(1, qRound(picture.width() * s)), std::max(1, qRound(picture.height() * s)),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

double NewSmartCanvas::SetDisplayMode(int mode, double ratio) {
    SC_DisplayMode = mode;
    if (mode > 1) {
        SC_Ratio = ratio;
    }
    return SC_Ratio;
}

void NewSmartCanvas::SetPicture(const QImage& picture) {
    // The picture given wins over every page still loading.
    loader_.Stop();
    asked_ = CanvasPageJob();
    refitting_ = false;
    pixelsPerToolPixel_ = 1.0;
    ReplacePageFile(QString());
    SetNewPicture(picture);
}

void NewSmartCanvas::SetNewPicture(const QImage& picture) {
    ReleaseBeside(std::exchange(SC_Pict, picture));
    SC_ScrollPosition = {0, 0};
    AddStringBox_Strings.clear();
    AddString_Strings.clear();
    update();
}

void NewSmartCanvas::Scroll_Vertical(int direction) {
    const double H = height();
    const double r = SC_Ratio;
    if (SC_Pict.isNull() || r <= 0 || SC_Pict.height() * r <= H) {
        return;
    }
    const int limit = static_cast<int>(SC_Pict.height() - H / r);
    int& y = SC_ScrollPosition[1];
    if (direction == 0) {
        y = static_cast<int>(std::max(0.0, y - H / r + 10));
    } else if (direction == 1) {
        y = static_cast<int>(std::min(static_cast<double>(limit), y + H / r - 10));
    } else {
        return;
    }
    update();
}

void NewSmartCanvas::Scroll_VerticalByUnit(int direction, int amount) {
    const double H = height();
    const double r = SC_Ratio;
    if (SC_Pict.isNull() || r <= 0 || SC_Pict.height() * r <= H) {
        return;
    }
    const qint64 limit = static_cast<qint64>(SC_Pict.height() - H / r);
    qint64 y = SC_ScrollPosition[1];
    const qint64 step = qRound64(amount * pixelsPerToolPixel_);
    if (direction == 0) {
        y -= step;
    } else if (direction == 1) {
        y += step;
    } else {
        return;
    }
    // Held within the picture both ways, so that a negative amount cannot run past either end.
    SC_ScrollPosition[1] = static_cast<int>(std::clamp<qint64>(y, 0, std::max<qint64>(limit, 0)));
    update();
}

bool NewSmartCanvas::Event_MouseDown(int x, int y) {
    DragStart = {x, y};
    return true;
}

void NewSmartCanvas::Event_MouseDrag(int x, int y) {
    if (SC_Pict.isNull()) {
        return;
    }
    const double r = SC_Ratio;
    const int dx = DragStart[0] - x;
    const int dy = DragStart[1] - y;
    auto pan = [r](int& position, int delta, int pictureSize, int canvasSize) {
        if (r <= 0 || pictureSize * r <= canvasSize) {
            return;
        }
        if (delta > 0) {
            position = static_cast<int>(std::min(static_cast<double>(position) + delta, pictureSize - canvasSize / r));
        } else {
            position = std::max(0, position + delta);
        }
    };
    pan(SC_ScrollPosition[0], dx, SC_Pict.width(), width());
    pan(SC_ScrollPosition[1], dy, SC_Pict.height(), height());
    DragStart = {x, y};
    update();
}

void NewSmartCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Event_MouseDown(qRound(event->position().x()), qRound(event->position().y()));
    }
}

void NewSmartCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        Event_MouseDrag(qRound(event->position().x()), qRound(event->position().y()));
    }
}

void NewSmartCanvas::SetTrimSize(int left, int top, int right, int bottom) {
    if (SC_Pict.isNull()) {
        return;
    }
    if (SC_Pict.width() < left + right) {
        TrimSize[0] = TrimSize[2] = 0;
    } else {
        TrimSize[0] = left;
        TrimSize[2] = right;
    }
    if (SC_Pict.height() < top + bottom) {
        TrimSize[1] = TrimSize[3] = 0;
    } else {
        TrimSize[1] = top;
        TrimSize[3] = bottom;
    }
}

void NewSmartCanvas::Image_change_bcs(int brightnessRed, int brightnessGreen, int brightnessBlue, int contrastRed,
                                      int contrastGreen, int contrastBlue, int saturation) {
    Image_brihtness = {brightnessRed, brightnessGreen, brightnessBlue};
    Image_Contrast = {contrastRed, contrastGreen, contrastBlue};
    Image_Saturation = saturation;
}

// ---- Loading -------------------------------------------------------------------------------------------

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
        const QString why = result.render.WhyStopped();
        platform::MsgBox(QStringLiteral("The pdf image is not available: ") + QLatin1Char('\n') + CommandLine(asked_) +
                         QLatin1Char('\n') + platform::ToolOutputExcerpt(result.render.output) +
                         (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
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
        // A pdfinfo stopped at its limit says why, with the end of what it wrote.
        const QString stopped = platform::StoppedRunReport(info);
        platform::MsgBox(QStringLiteral("I could not get the pdf information.") +
                         (stopped.isEmpty() ? QString() : QLatin1Char('\n') + stopped));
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

void NewSmartCanvas::GetZipFiInfo(const FolderItem& file) {
    MyUnZipMBS = std::make_unique<platform::ZipArchive>(file);
    ZipPageName.clear();
    if (MyUnZipMBS->IsOpen()) {
        for (const QString& name : MyUnZipMBS->EntryNames()) {
            if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
                continue;
            }
            if (IsPictureExtension(GetExtensionFromFileName(name.section(QLatin1Char('/'), -1)))) {
                ZipPageName << name;
            }
        }
    }
    std::sort(ZipPageName.begin(), ZipPageName.end(), FolderItem::NameLess);
    ZipPageName.prepend(QString());
    PageNum = 0;
    PageTotal = static_cast<int>(ZipPageName.size()) - 1;
}

bool NewSmartCanvas::GetPageFromZipFi(const FolderItem& file) {
    if (!IsSameSource(file) || !MyUnZipMBS) {
        const int asked = PageNum;
        TakeSource(file);
        GetZipFiInfo(file);
        PageNum = asked;
    }
    if (ZipPageName.size() - 1 < PageNum) {
        platform::MsgBox(QStringLiteral("GetPageFromZipFi: error: pagenum is too big."));
        return false;
    }
    if (PageNum < 1) {
        return false;  // pages count from 1: element 0 names no picture
    }
    const QString entry = MyUnZipMBS->FindEntry(ZipPageName[PageNum]);
    if (entry.isEmpty()) {
        return false;
    }
    // Extracted and read beside the window thread: an entry that cannot be extracted, or is no picture,
    // leaves the page shown.
    RequestPage(ZipPageJob(PageNum, entry));
    return true;
}

CanvasPageJob NewSmartCanvas::ZipPageJob(int page, const QString& entry) const {
    CanvasPageJob job;
    job.key = source_;
    job.key.page = page;
    job.archive = PictureFi.NativePath();
    job.entry = entry;
    job.temporary = platform::GetSpecialFolder(platform::SpecialFolder::Temporary).NativePath();
    job.forScreen = ScreenMaker();
    return job;
}

void NewSmartCanvas::GetPageFromArchiveEntry(const FolderItem& archive, const QString& entry,
                                             const FolderItem& target) {
    CanvasPageJob job;
    job.key = StampOf(archive);
    job.key.entry = entry;
    job.archive = archive.NativePath();
    job.entry = entry;
    job.temporary = platform::GetSpecialFolder(platform::SpecialFolder::Temporary).NativePath();
    job.target = target.NativePath();
    job.ledger = pageFiles_;
    job.asked = pageFiles_->Ask();
    job.forScreen = ScreenMaker();
    RequestPage(job);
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
