#pragma once

#include "display/PageRenderer.h"
#include "platform/BackgroundJob.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/pdf/PdfSelection.h"

#include <QAbstractScrollArea>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <vector>

class QScrollBar;
class QTimer;

/// The PDF view a main window hosts: one page of a document at a time, scaled to fit the view or by a
/// scale factor, scrolled with the keyboard, the wheel or the scroll bars, with text selected by dragging
/// the mouse, and a history of the pages shown. Pages render in threads of their own (PageRenderer): no
/// call of the view ever waits for a render; the page just left and its neighbours stay ready in a
/// small cache.
///
/// Points on a page are in page space (1/72 inch, origin at the page's bottom-left corner, y up). No
/// operation fails on a missing document or a nil page: it does nothing, or answers nothing.
class MyPDFView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit MyPDFView(QWidget* parent = nullptr);
    /// A view with the frame (left, top, width, height) inside its parent.
    MyPDFView(double left, double top, double width, double height, QWidget* parent = nullptr);
    ~MyPDFView() override;

    /// Shows a document from its first page. Giving the document already shown changes nothing (the
    /// display settings and the scale made just before stay). Pages the document has not measured yet are
    /// measured beside the window once its page is shown, and laid out again when their sizes come.
    void setDocument(std::shared_ptr<platform::PdfDocument> document);

    /// Holds the renders that the view's calls would start while it lives, and asks for those of the view's
    /// final state when it goes: a page shown in several steps (document, settings, scale, page) is
    /// rendered once, at its final size.
    class RenderBatch {
      public:
        explicit RenderBatch(MyPDFView& view) : view_(view) { ++view_.batches_; }
        ~RenderBatch();
        RenderBatch(const RenderBatch&) = delete;
        RenderBatch& operator=(const RenderBatch&) = delete;

      private:
        MyPDFView& view_;
    };
    std::shared_ptr<platform::PdfDocument> document() const { return document_; }

    void setShouldAntiAlias(bool on);
    bool shouldAntiAlias() const { return antiAlias_; }
    /// The page layout; 0 is one page at a time, which is how the view lays out its pages whatever the value.
    void setDisplayMode(int mode) { displayMode_ = mode; }
    int displayMode() const { return displayMode_; }
    /// True scales every page so that it fits the view whole; setting a scale factor ends it.
    void setAutoScales(bool on);
    bool autoScales() const { return autoScales_; }
    /// View pixels per page point; the scale in force (the fitting scale while autoScales is on).
    double scaleFactor() const;
    void setScaleFactor(double scale);

    /// Size in view pixels, at the scale then in force, of the row that shows the page; empty for a nil
    /// page or a page of another document.
    QSizeF rowSizeForPage(const platform::PdfPage& page) const;

    void goToPage(const platform::PdfPage& page);
    void goToPreviousPage();
    void goToNextPage();
    void goToFirstPage();
    void goToLastPage();
    bool canGoToPreviousPage() const;
    bool canGoToNextPage() const;
    /// Back and forward through the places shown (a place is a page and its scroll position).
    void goBack();
    void goForward();
    bool canGoBack() const { return !back_.empty(); }
    bool canGoForward() const { return !forward_.empty(); }
    /// The page shown; the nil page without a document.
    platform::PdfPage currentPage() const;
    /// Scrolls so that the destination's point is at the top left of the visible area (as far as the
    /// page allows), going to its page first.
    void goToDestination(const platform::PdfDestination& destination);

    /// The selected text; the nil selection when nothing is selected.
    platform::PdfSelection currentSelection() const { return selection_; }
    /// Selects and highlights (the nil selection clears the selection).
    void setCurrentSelection(const platform::PdfSelection& selection);
    void clearSelection();
    /// Goes to the selection's page and scrolls until the selection is visible.
    void goToSelection(const platform::PdfSelection& selection);

    /// Scrolls by one visible height.
    void scrollPageDown();
    void scrollPageUp();

    /// Where the current page is drawn, in viewport pixels (empty without a page). It starts on a whole
    /// device pixel; its rendered pixels are painted one to one from there.
    QRectF pageRectInViewport() const;
    /// A point of the current page in page space, in viewport pixels, and back.
    QPointF viewportPointForPagePoint(const QPointF& pagePoint) const;
    QPointF pagePointForViewportPoint(const QPointF& viewportPoint) const;
    /// True when the pixels of the current page, at the size shown, are ready to be painted.
    bool isCurrentPageRendered() const;
    /// True when the current page has not come for a few seconds (poppler may never finish it): the page
    /// then says it cannot be shown, until its pixels come after all.
    bool pageCannotBeShown() const;
    PageRenderer& renderer() { return *renderer_; }

  signals:
    /// The current page or the document changed.
    void pageChanged();
    /// The current page's pixels have been painted on the screen (or are ready while the view cannot be
    /// painted): what waited for the page asked for, so as not to take the processor from its render or its
    /// painting, may begin.
    void currentPageOnScreen();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    struct Place {
        int page = 0;
        int x = 0;
        int y = 0;
    };
    void Init();
    double ScaleFor(int pageIndex) const;
    QSizeF PageSize(int pageIndex) const;
    RenderKey KeyFor(int pageIndex) const;
    RenderJob JobFor(int pageIndex) const;
    void ShowPage(int pageIndex, bool keepHistory);
    void Restore(const Place& place);
    Place CurrentPlace() const;
    void Relayout();
    void RequestRender();
    /// Measures the document's pages beside the window once its page is on screen (before, the measuring
    /// would take the processor from that page's render).
    void MeasureOnceShown();
    /// Whether the view's paint events reach the screen now (it is visible, in a window that is exposed).
    bool Paintable() const;
    /// The current page's pixels are on the screen, or ready while the view cannot be painted.
    void CurrentPageOnScreen();
    void LayoutOverlayBars();
    QPointF TopLeftPagePoint(const QPointF& viewportPoint) const;

    std::shared_ptr<platform::PdfDocument> document_;
    int current_ = -1;
    bool antiAlias_ = true;
    int displayMode_ = 0;
    bool autoScales_ = false;
    double scale_ = 1.0;
    platform::PdfSelection selection_;
    std::vector<Place> back_;
    std::vector<Place> forward_;
    bool selecting_ = false;
    bool dragged_ = false;
    int anchor_ = 0;
    QScrollBar* overlayV_ = nullptr;
    QScrollBar* overlayH_ = nullptr;
    PageRenderer* renderer_ = nullptr;
    QTimer* slowPage_ = nullptr;
    bool cannotShow_ = false;
    bool sizesWanted_ = false;  ///< the document has pages not measured, and no measuring runs
    platform::Job sizes_;       ///< measures the document's pages
    int batches_ = 0;           ///< RenderBatch objects alive
    bool renderHeld_ = false;   ///< a render was asked for while a batch lived
    RenderKey onScreen_;        ///< the page whose pixels were last on the screen
    bool onScreenPosted_ = false;
};
