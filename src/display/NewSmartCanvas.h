#pragma once

#include "display/CanvasPageLoader.h"
#include "platform/BackgroundJob.h"
#include "platform/FolderItem.h"
#include "platform/ZipArchive.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QPainter;
class QTimer;

/// The picture canvas: shows one page picture fitted to its height (display mode 0), to its width (1) or
/// at the fixed scale SC_Ratio (above 1), scrolled by screens or by picture pixels and panned with the
/// mouse; the credits text when no page is loaded. It loads its pages itself: a page of a PDF rendered by
/// pdftocairo (page count from pdfinfo), a page picture of a zip archive, or a picture file.
///
/// Pages load beside the window thread: a load asks for the page and returns at once, and the page shown
/// stays (scrolls, takes keys) until the page asked arrives; then PageShown is emitted. Of pages asked
/// faster than they load, only the last one asked arrives. The page after a PDF page shown is rendered
/// ahead, and the page after a zip page is read ahead, so that the next page shows at once.
///
/// Picture pixels are pixels of the loaded picture; canvas pixels are pixels of the control.
class NewSmartCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit NewSmartCanvas(QWidget* parent = nullptr);
    ~NewSmartCanvas() override;

    // State, under the names the rest of the program knows it by.
    QImage SC_Pict;                          ///< the page as loaded; null: no page (the credits text shows)
    double SC_Ratio = 0;                     ///< canvas pixels per picture pixel
    std::array<int, 2> SC_ScrollPosition{};  ///< picture point drawn at the canvas's top-left corner
    QString PdfImagesDir;                    ///< full path of pdftocairo; "" when not found
    FolderItem PictureFi;                    ///< the page source now loaded (PDF, zip archive or picture)
    int SC_DisplayMode = 0;                  ///< 0 fit height, 1 fit width, above 1 the fixed scale SC_Ratio
    int PageTotal = 0;                       ///< pages of the page source
    int PageNum = 0;                         ///< page in the page source, from 1
    QString PdfInfoDir;                      ///< full path of pdfinfo
    QString RenderFormat;   ///< what pdftocairo writes a page as: "tiff" (uncompressed), or "png" when Qt reads no TIFF
    bool PdfOrNot = false;  ///< the page source is a PDF
    /// The most pixels a rendered PDF page may have; the tool leaves the rest of a larger page out.
    qint64 RenderPixelCap = 40'000'000;
    std::array<int, 2> DragStart{};                    ///< last mouse position while the button is down
    std::unique_ptr<platform::ZipArchive> MyUnZipMBS;  ///< reader of the archive now loaded
    QStringList ZipPageName;                           ///< "" then the archive's page pictures: element n is page n
    QStringList PictureExtensions;                     ///< extensions of page pictures (compared ignoring case)
    QStringList AddString_Strings;                     ///< plain overlay lines: text TAB x TAB y
    int AddString_Size = 14;
    QString AddString_font = QStringLiteral("Times");
    QString AddStringBox_font = QStringLiteral("Times");
    int AddStringBox_Size = 14;
    QStringList AddStringBox_Strings;  ///< boxed overlay lines: text TAB x TAB y
    QColor AddStringBox_Color{0, 0, 0};
    QColor AddString_Color{0, 0, 0};
    std::array<int, 4> TrimSize{};         ///< picture pixels cut off the left, top, right, bottom
    std::array<int, 3> Image_brihtness{};  ///< brightness change of red, green, blue
    std::array<int, 3> Image_Contrast{};   ///< contrast change of red, green, blue
    int Image_Saturation = 0;
    QColor AddString_EmphColor{0, 0, 0};
    int AddString_EmphLine = -1;  ///< index of the emphasised plain overlay line; -1 none
    QColor AddStringBox_BoxColor{0, 0, 0};
    QImage AddImage_Pict;                   ///< picture overlay; null: none
    std::array<int, 3> AddImage_PosSize{};  ///< left, top, width of the picture overlay in canvas pixels

    // Display (NewSmartCanvasPainting.cpp).
    void Event_Paint(QPainter& g);
    /// Finds the page tools and sets the display defaults (trim, colour adjustments, overlay colours).
    /// Runs when the canvas is made and again when it is first shown, after its owner's layout.
    void Event_Open();
    void Event_MouseDrag(int x, int y);
    bool Event_MouseDown(int x, int y);
    /// Stores the mode (and, for a mode above 1, the ratio); returns SC_Ratio. No repaint.
    double SetDisplayMode(int mode, double ratio);
    /// Scrolls by one screenful less 10 picture pixels: 0 up, 1 down.
    void Scroll_Vertical(int direction);
    /// Scrolls by amount picture pixels: 0 up, 1 down. The pixels of a page rendered from a PDF count at the
    /// renderer's own resolution (150 dots per inch), at which pages used to be rendered before they came at
    /// the canvas's size: an arrow press moves the page as far on the screen as it always did, whatever the
    /// canvas's size and the screen's pixels.
    void Scroll_VerticalByUnit(int direction, int amount);
    void SetPicture(const QImage& picture);
    void SetTrimSize(int left, int top, int right, int bottom);
    void Image_change_bcs(int brightnessRed, int brightnessGreen, int brightnessBlue, int contrastRed,
                          int contrastGreen, int contrastBlue, int saturation);
    FolderItem ReturnPictureFi() const { return PictureFi; }
    int ReturnPageNum() const { return PdfOrNot ? PageNum : -1; }

    // Loading (NewSmartCanvasLoading.cpp; the PDF pages in NewSmartCanvasPdfPages.cpp, the archive pages in
    // NewSmartCanvasZipPages.cpp).
    /// The text after the name's last "." (the whole name when it has none).
    QString GetExtensionFromFileName(const QString& name) const;
    /// True when the file name (a path, or an archive's entry name) ends as a picture the canvas reads as it
    /// is (a PDF is rendered first).
    bool IsPictureFileName(const QString& name) const {
        const QString extension = GetExtensionFromFileName(name.section(QLatin1Char('/'), -1));
        return IsPictureExtension(extension) && extension.compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0;
    }
    /// Loads page `page` of a PDF or a zip archive, or shows a picture file; False when nothing will be
    /// loaded. Throws NilObjectException for the null item.
    bool GetPageFromFi(const FolderItem& file, int page);
    bool GetPageFromPdfFi(const FolderItem& file);
    /// Starts rendering page PageNum of the PDF; false (after its message) when it cannot be rendered.
    bool ConvertPDF(const FolderItem& file);
    void GetZipFiInfo(const FolderItem& file);
    bool GetPageFromZipFi(const FolderItem& file);
    /// Loads a dictionary's page picture still inside its zip archive: the entry, as the archive stores it,
    /// is extracted beside the window thread into the extraction folder as the file `target`, which becomes
    /// PictureFi once the page has arrived. A page that cannot be extracted leaves the page shown, and the
    /// failure goes to the error report.
    void GetPageFromArchiveEntry(const FolderItem& archive, const QString& entry, const FolderItem& target);
    /// The file named `name` in this canvas's own folder of the extraction folder ("Folivant2-temp/4711-3"),
    /// as a dictionary's page of an archive is written for it (nothing is made here): no other window's or
    /// running copy's page ever takes its place.
    FolderItem OwnPageFile(const QString& name);
    /// Shows a picture file (the credits text for the null item); False when the file is no picture.
    bool GetPictureFromFi(const FolderItem& file);
    /// The picture file of the page after the one asked next, read ahead once that page is shown (the null
    /// item: none). Set before asking for a page; a dictionary of one picture per page knows it, the canvas
    /// does not.
    void SetNextPictureFile(const FolderItem& file) { nextPicture_ = file; }
    /// A page asked for has not arrived yet.
    bool IsLoading() const;
    /// The clock by which fast turns are held (tests give one they move by hand).
    void SetTurnClock(TurnHold::TimeSource now);
    /// A page loads, or the page count, or the page ahead (for tests and measurements).
    bool IsBusy() const;
    /// Loads another page of the page source: -2 first, -1 previous, 1 next, 2 last.
    void PageManipulation(int code);

    /// The text shown when no page is loaded.
    static QString CreditsText();

  signals:
    /// The page asked last has arrived and is shown (or, when it could not be loaded, what the failure shows).
    void PageShown();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    /// What identifies a page source: its path, and its size and date, so that a file replaced on disk
    /// counts as a new source.
    static CanvasPageKey StampOf(const FolderItem& file);
    bool IsSameSource(const FolderItem& file) const;
    void TakeSource(const FolderItem& file);
    bool IsPictureExtension(const QString& extension) const;

    /// The job that renders page `page` of the PDF; its picture path is empty when there is no temporary
    /// folder.
    CanvasPageJob PdfPageJob(const FolderItem& file, int page) const;
    /// The job that extracts and reads the entry as page `page` of the archive now loaded.
    CanvasPageJob ZipPageJob(int page, const QString& entry) const;
    /// What fits the rendered page to the canvas as the display mode shows it, within the pixel cap; `fit`
    /// gets the size it was fitted to (-1 for the side that follows the page's shape).
    QStringList RenderSizeArguments(QSize* fit) const;
    /// The size a page rendered now would be fitted to.
    QSize FitNow() const;
    /// Pixels of a rendered page per pixel of the same page at the renderer's own resolution.
    static double PixelsPerToolPixel(const QImage& rendered);
    QString CommandLine(const CanvasPageJob& job) const;
    /// The page file this canvas wrote for the page shown becomes `path` ("" none); the one before is removed.
    void ReplacePageFile(const QString& path);
    /// Asks for the page; `refit`: it is the page shown, rendered again for the canvas's size.
    void RequestPage(const CanvasPageJob& job, bool refit = false);
    /// Asks for a picture file; false when it is no picture.
    bool RequestPicture(const FolderItem& file);
    /// The job that reads a picture file.
    CanvasPageJob PictureJob(const FolderItem& file) const;
    void PageArrived(const CanvasPageResult& result);
    void CountPages();
    void PageCounted(const QString& path, const platform::ShellResult& info);
    void PrepareAhead();
    /// Renders the PDF page shown again when the canvas's size asks for another fit, keeping its place.
    void Refit();

    /// Lets go of a picture, beside the window when this was its last holder and it is large: a scanned page
    /// is tens of megabytes, whose freeing the window would wait for. A page the loader keeps, or a small
    /// picture, costs nothing to let go here.
    static void ReleaseBeside(QImage picture);
    QImage ManipulatePicture(const QImage& picture);
    void SetNewPicture(const QImage& picture);
    void SetRatio(int mode, double ratio);
    /// Canvas pixels per picture pixel for a picture of that size in that mode (the ratio given above 1).
    static double FitRatio(int mode, double ratio, QSize picture, const std::array<int, 4>& trim, QSize canvas);
    /// The picture smoothly scaled by s, as the paint draws a picture shown smaller than it is.
    static QImage ScaledForScreen(const QImage& picture, double s);
    /// A picture of that size shown at s screen pixels per picture pixel is drawn from a scaled copy: it
    /// is smaller on the screen by more than half a pixel.
    static bool DrawnScaledDown(QSize picture, double s);
    /// The size, in screen pixels, the paint would scale a picture of that size to now; empty when it draws
    /// the picture itself.
    QSize ScreenSize(QSize picture) const;
    /// What makes a page loaded beside the window ready for this canvas's paint as it stands now.
    std::function<QImage(const QImage&)> ScreenMaker() const;
    void DrawPicture(QPainter& g, const QImage& picture);
    /// Makes the scaled copy of the page shown for s screen pixels per picture pixel beside the window, and
    /// repaints once it is there.
    void ScaleBeside(double s);

    CanvasPageKey source_;
    CanvasPageLoader loader_;
    CanvasPageJob asked_;                             ///< the page asked last
    FolderItem nextPicture_;                          ///< the picture file after the page asked, if known
    bool countWanted_ = false;                        ///< the PDF taken has not been counted yet
    std::unique_ptr<platform::ProgramRun> counting_;  ///< pdfinfo, while it runs
    int number_ = 0;                                  ///< this canvas among those alive, for its file names
    QTimer* refitTimer_ = nullptr;  ///< a resize of the canvas rests a moment before the page is rendered again
    bool refitting_ = false;        ///< the page asked is the page shown, rendered again for the canvas's size
    QString pageFolderName_;        ///< this canvas's own folder in the extraction folder, once named
    QString pageFile_;  ///< the dictionary's page file written for the page shown, removed when it is replaced
    std::shared_ptr<PageFileLedger> pageFiles_ = std::make_shared<PageFileLedger>();
    bool opened_ = false;              ///< the set-up has run at the first showing
    bool renderFormatWarned_ = false;  ///< the missing TIFF reader is told once
    // The page scaled to the screen, kept while neither the picture nor the scale changes, so that
    // panning does not scale the whole page again at every mouse move.
    qint64 scaledKey_ = 0;
    double scaledRatio_ = 0;  ///< screen pixels per picture pixel of scaled_
    QImage scaled_;
    double pixelsPerToolPixel_ = 1.0;  ///< of the page shown: see Scroll_VerticalByUnit
    platform::Job scaling_;            ///< makes scaled_ beside the window
    qint64 scalingKey_ = 0;
    double scalingRatio_ = 0;
};
