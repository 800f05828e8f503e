// The picture canvas's making, set-up and own files; its painting, loading and page sources have files of
// their own (NewSmartCanvasPainting.cpp, NewSmartCanvasLoading.cpp, NewSmartCanvasPdfPages.cpp,
// NewSmartCanvasZipPages.cpp).
#include "display/NewSmartCanvas.h"

#include "appservices/ErrorReport.h"
#include "platform/PageFileFolder.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>
#include <set>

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
