/*
 * Shows one page of a PDF document at a time in a scroll area, painting pictures that PageRenderer
 * renders into a cache keyed by document serial, page index, pixel size and anti-aliasing. Every
 * navigation call ends in ShowPage or Restore, which set current_, recompute the scroll ranges in
 * Relayout, ask for renders in RequestRender and emit pageChanged; back_ and forward_ hold the
 * places to return to. RequestRender wants the current page and its neighbours and starts a timer
 * that marks a page taking too long as one that cannot be shown. Once the current page's picture
 * has reached the screen, CurrentPageOnScreen tells the renderer, emits currentPageOnScreen and
 * starts measuring the document's page sizes in the background, once per document. While a
 * RenderBatch is alive, render requests are held and sent as one when the last batch ends.
 */
#include "display/MyPDFView.h"

#include "display/PageRenderer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// Beyond this many pixels a page is rendered at a lower resolution and drawn enlarged, so a large scale
// factor cannot ask for gigabytes of picture.
constexpr double kMaxRenderPixels = 40.0 * 1000 * 1000;
// Bounds that setScaleFactor clamps to: asking for 250 gives 100, asking for 0.001 gives 0.01.
constexpr double kMinScale = 0.01;
constexpr double kMaxScale = 100.0;
const QColor kBackground(128, 128, 128);
// Used when a selection has no valid colour of its own; it is painted with Multiply, so the text
// under it stays dark.
const QColor kDefaultHighlight(0xB4, 0xD7, 0xFF);
// A page not rendered after this long is one poppler may never finish: the view says so on the page.
constexpr int kCannotShowAfterMs = 3000;
const QString kCannotShow = QStringLiteral("This page cannot be shown.");

}  // namespace

MyPDFView::MyPDFView(QWidget* parent) : QAbstractScrollArea(parent) {
    Init();
}

// Init runs before setGeometry, so the overlay bars and the renderer that resize handling uses
// already exist.
MyPDFView::MyPDFView(double left, double top, double width, double height, QWidget* parent)
    : QAbstractScrollArea(parent) {
    Init();
    setGeometry(qRound(left), qRound(top), qRound(width), qRound(height));
}

MyPDFView::~MyPDFView() = default;

void MyPDFView::Init() {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The scroll bars float over the page: a page scaled to the view's width must not lose a strip of that
    // width to a scroll bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner scroll bars stay hidden and keep the ranges and values that everything else reads;
    // these overlays are children of the scroll area itself, drawn over the viewport.
    overlayV_ = new QScrollBar(Qt::Vertical, this);
    overlayH_ = new QScrollBar(Qt::Horizontal, this);
    for (auto [inner, overlay] : {std::pair{verticalScrollBar(), overlayV_}, {horizontalScrollBar(), overlayH_}}) {
        overlay->hide();
        // Range and value flow from the inner bar to the overlay, and a drag on the overlay flows
        // back; the round trip stops because a scroll bar signals valueChanged only when its value
        // actually changes.
        connect(inner, &QScrollBar::rangeChanged, overlay, &QScrollBar::setRange);
        connect(inner, &QScrollBar::valueChanged, overlay, &QScrollBar::setValue);
        connect(overlay, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    }
    renderer_ = new PageRenderer(this);
    connect(renderer_, &PageRenderer::pageRendered, viewport(), qOverload<>(&QWidget::update));
    slowPage_ = new QTimer(this);
    slowPage_->setSingleShot(true);
    slowPage_->setInterval(kCannotShowAfterMs);
    connect(slowPage_, &QTimer::timeout, this, [this] {
        // On timeout the page is marked only if it is still missing; MeasureOnceShown counts such
        // a page as shown, so measuring does not wait forever on it.
        cannotShow_ = !isCurrentPageRendered();
        viewport()->update();
        MeasureOnceShown();
    });
    // A view that cannot be painted has its page on the screen as soon as it is there.
    connect(renderer_, &PageRenderer::pageRendered, this, [this] {
        if (!Paintable()) {
            CurrentPageOnScreen();
        }
    });
}

MyPDFView::RenderBatch::~RenderBatch() {
    // batches_ counts the batches alive; RequestRender inside a batch only sets renderHeld_, so
    // the last batch to end sends one request for however many were held, or none.
    if (--view_.batches_ == 0 && view_.renderHeld_) {
        view_.renderHeld_ = false;
        view_.RequestRender();
    }
}

void MyPDFView::setDocument(std::shared_ptr<platform::PdfDocument> document) {
    // The same document keeps its page, scroll and history; a new one starts at page 0, or at -1
    // when there is none or it has no pages, and drops selection and history, whose places refer
    // to the old document.
    if (document == document_) {
        return;
    }
    document_ = std::move(document);
    current_ = (document_ && document_->pageCount() > 0) ? 0 : -1;
    selection_ = {};
    back_.clear();
    forward_.clear();
    selecting_ = false;
    // A document opened for one page has measured only that page and its neighbours: a page laid out at
    // the size of the first may turn out to differ.
    sizes_.Stop();
    // Measuring is put off until MeasureOnceShown finds a page shown, so it does not compete with
    // the first render.
    sizesWanted_ = document_ && !document_->pageSizesKnown();
    Relayout();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    RequestRender();
    viewport()->update();
    emit pageChanged();
}

void MyPDFView::setShouldAntiAlias(bool on) {
    if (on == antiAlias_) {
        return;
    }
    antiAlias_ = on;
    RequestRender();
    viewport()->update();
}

void MyPDFView::setAutoScales(bool on) {
    autoScales_ = on;
    Relayout();
    RequestRender();
    viewport()->update();
}

double MyPDFView::scaleFactor() const {
    // With auto scaling this is the scale that fits the current page, not the stored scale_.
    return current_ >= 0 ? ScaleFor(current_) : scale_;
}

void MyPDFView::setScaleFactor(double scale) {
    // NaN, infinity, zero and negative scales are ignored; any accepted scale turns auto scaling
    // off.
    if (!std::isfinite(scale) || scale <= 0) {
        return;
    }
    scale_ = std::clamp(scale, kMinScale, kMaxScale);
    autoScales_ = false;
    Relayout();
    RequestRender();
    viewport()->update();
}

QSizeF MyPDFView::rowSizeForPage(const platform::PdfPage& page) const {
    if (page.isNull() || page.document() != document_) {
        return {};
    }
    // A page's size in points times its scale: a 612 by 792 page at scale 1.5 gives 918 by 1188.
    return PageSize(page.index()) * ScaleFor(page.index());
}

void MyPDFView::goToPage(const platform::PdfPage& page) {
    if (page.isNull() || page.document() != document_) {
        return;
    }
    // ShowPage ignores the current page, so this case is handled here and adds no history entry.
    if (page.index() == current_) {
        // Going to the page already shown brings its top back, as going to any other page does: showing
        // the same page twice must not leave it wherever it was scrolled to.
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        return;
    }
    ShowPage(page.index(), true);
}

void MyPDFView::goToPreviousPage() {
    if (canGoToPreviousPage()) {
        ShowPage(current_ - 1, true);
    }
}

void MyPDFView::goToNextPage() {
    if (canGoToNextPage()) {
        ShowPage(current_ + 1, true);
    }
}

void MyPDFView::goToFirstPage() {
    if (document_ && current_ >= 0) {
        ShowPage(0, true);
    }
}

void MyPDFView::goToLastPage() {
    if (document_ && current_ >= 0) {
        ShowPage(document_->pageCount() - 1, true);
    }
}

bool MyPDFView::canGoToPreviousPage() const {
    return document_ && current_ > 0;
}

bool MyPDFView::canGoToNextPage() const {
    return document_ && current_ >= 0 && current_ + 1 < document_->pageCount();
}

void MyPDFView::goBack() {
    if (back_.empty()) {
        return;
    }
    // The place left is pushed onto forward_ so that goForward comes back to it; Restore itself
    // never touches either stack.
    forward_.push_back(CurrentPlace());
    Place place = back_.back();
    back_.pop_back();
    Restore(place);
}

void MyPDFView::goForward() {
    if (forward_.empty()) {
        return;
    }
    back_.push_back(CurrentPlace());
    Place place = forward_.back();
    forward_.pop_back();
    Restore(place);
}

platform::PdfPage MyPDFView::currentPage() const {
    if (!document_ || current_ < 0) {
        return {};
    }
    return document_->pageAtIndex(current_);
}

void MyPDFView::goToDestination(const platform::PdfDestination& destination) {
    const platform::PdfPage& page = destination.page();
    if (page.isNull() || page.document() != document_) {
        return;
    }
    ShowPage(page.index(), true);
    double scale = ScaleFor(current_);
    double height = PageSize(current_).height();
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(destination.x() * scale)));
    // A destination's y counts up from the page's bottom while scrolling counts down from the top:
    // on a 792-point page at scale 2, y = 700 scrolls to (792 - 700) * 2 = 184. When the
    // destination is on the current page, ShowPage does nothing and only the scrolling happens.
    verticalScrollBar()->setValue(static_cast<int>(std::lround((height - destination.y()) * scale)));
}

void MyPDFView::setCurrentSelection(const platform::PdfSelection& selection) {
    selection_ = selection.isNull() ? platform::PdfSelection() : selection;
    viewport()->update();
}

void MyPDFView::clearSelection() {
    setCurrentSelection({});
}

void MyPDFView::goToSelection(const platform::PdfSelection& selection) {
    if (selection.isNull() || selection.document() != document_) {
        return;
    }
    // Only the first range's page is shown and revealed; boxes are in points from the page's
    // top-left, as paintEvent draws them.
    int page = selection.ranges().first().page;
    ShowPage(page, true);
    QRectF box;
    for (const QRectF& part : selection.boundsForPage(page)) {
        box = box.united(part);
    }
    if (box.isEmpty()) {
        return;
    }
    double scale = ScaleFor(page);
    QRectF content(box.x() * scale, box.y() * scale, box.width() * scale, box.height() * scale);
    const int margin = 20;
    // A box starting above the visible part scrolls to 20 pixels above it; one ending below
    // scrolls so its end sits 20 pixels inside: viewport height 600, value 0 and box bottom 900
    // give 900 - 600 + 20 = 320.
    auto reveal = [margin](QScrollBar* bar, double low, double high, int visible) {
        if (low < bar->value()) {
            bar->setValue(static_cast<int>(low) - margin);
        } else if (high > bar->value() + visible) {
            bar->setValue(static_cast<int>(std::ceil(high)) - visible + margin);
        }
    };
    reveal(verticalScrollBar(), content.top(), content.bottom(), viewport()->height());
    reveal(horizontalScrollBar(), content.left(), content.right(), viewport()->width());
}

void MyPDFView::scrollPageDown() {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void MyPDFView::scrollPageUp() {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
}

QRectF MyPDFView::pageRectInViewport() const {
    if (!document_ || current_ < 0) {
        return {};
    }
    QSizeF size = PageSize(current_) * ScaleFor(current_);
    QSize visible = viewport()->size();
    // A page narrower than the viewport is centred (viewport 800, page 600 gives x = 100); a wider
    // one is shifted left by the scroll value.
    double x = size.width() < visible.width() ? (visible.width() - size.width()) / 2 : -horizontalScrollBar()->value();
    double y =
        size.height() < visible.height() ? (visible.height() - size.height()) / 2 : -verticalScrollBar()->value();
    // The page starts on a whole device pixel, so that its rendered pixels land on the screen's one to one.
    const double ratio = devicePixelRatioF();
    // With a ratio of 1.5, x = 100.5 becomes floor(150.75) / 1.5 = 100.
    return QRectF(QPointF(std::floor(x * ratio) / ratio, std::floor(y * ratio) / ratio), size);
}

QPointF MyPDFView::viewportPointForPagePoint(const QPointF& pagePoint) const {
    QRectF rect = pageRectInViewport();
    if (rect.isEmpty()) {
        return {};
    }
    double scale = ScaleFor(current_);
    // Page points count y up from the bottom, so y is flipped against the page height before
    // scaling.
    return QPointF(rect.x() + pagePoint.x() * scale, rect.y() + (PageSize(current_).height() - pagePoint.y()) * scale);
}

QPointF MyPDFView::pagePointForViewportPoint(const QPointF& viewportPoint) const {
    if (current_ < 0) {
        return {};
    }
    QPointF topLeft = TopLeftPagePoint(viewportPoint);
    return QPointF(topLeft.x(), PageSize(current_).height() - topLeft.y());
}

bool MyPDFView::isCurrentPageRendered() const {
    return document_ && current_ >= 0 && renderer_->cache().Contains(KeyFor(current_));
}

bool MyPDFView::pageCannotBeShown() const {
    // cannotShow_ is only reported while the page still has no picture; a late render clears it.
    return cannotShow_ && !isCurrentPageRendered();
}

void MyPDFView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), kBackground);
    QRectF rect = pageRectInViewport();
    if (rect.isEmpty()) {
        return;
    }
    QImage image = renderer_->cache().Find(KeyFor(current_));
    if (image.isNull()) {
        // Until the page at this size arrives, an earlier rendering of it stands in, else a blank page.
        image = renderer_->cache().FindAnySize(document_->serial(), current_);
    }
    if (image.isNull()) {
        painter.fillRect(rect, Qt::white);
        if (cannotShow_) {
            painter.setPen(Qt::black);
            painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, kCannotShow);
        }
    } else if (image.size() == KeyFor(current_).pixelSize) {
        // One rendered pixel to one device pixel: drawn scaled into the page's exact (fractional) size the
        // picture would be blurred, and take three times as long to paint.
        painter.drawImage(QRectF(rect.topLeft(), QSizeF(image.size()) / devicePixelRatioF()), image);
        // onScreenPosted_ keeps to one queued call per paint burst, and onScreen_ to one per
        // rendering.
        if (onScreen_ != KeyFor(current_) && !onScreenPosted_) {
            // Once this paint has reached the screen, from the event loop.
            onScreenPosted_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    onScreenPosted_ = false;
                    CurrentPageOnScreen();
                },
                Qt::QueuedConnection);
        }
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, antiAlias_);
        painter.drawImage(rect, image);
    }
    if (!selection_.isNull() && selection_.document() == document_) {
        double scale = ScaleFor(current_);
        QColor color = selection_.colorValue().isValid() ? selection_.colorValue() : kDefaultHighlight;
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        for (const QRectF& box : selection_.boundsForPage(current_)) {
            painter.fillRect(QRectF(rect.x() + box.x() * scale, rect.y() + box.y() * scale, box.width() * scale,
                                    box.height() * scale),
                             color);
        }
    }
}

void MyPDFView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
    RequestRender();
}

void MyPDFView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || current_ < 0) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    selecting_ = false;
    // A press off the page clears the selection; on the page it only records the nearest text
    // position as the anchor, leaving the selection until the mouse moves.
    if (!pageRectInViewport().contains(event->position())) {
        clearSelection();
        return;
    }
    anchor_ = document_->textLayout(current_)->PositionNear(TopLeftPagePoint(event->position()));
    selecting_ = true;
    dragged_ = false;
}

void MyPDFView::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton) || current_ < 0) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    int position = document_->textLayout(current_)->PositionNear(TopLeftPagePoint(event->position()));
    // Moves that stay on the anchor before any drag change nothing, so a click that barely moves
    // makes no empty selection.
    if (position == anchor_ && !dragged_) {
        return;
    }
    dragged_ = true;
    // The range always runs from the lower to the higher position, whichever way the mouse went.
    setCurrentSelection(
        platform::PdfSelection(document_, {{current_, std::min(anchor_, position), std::max(anchor_, position)}}));
}

void MyPDFView::mouseReleaseEvent(QMouseEvent* event) {
    // A click with no drag clears the selection.
    if (selecting_ && event->button() == Qt::LeftButton && !dragged_) {
        clearSelection();
    }
    selecting_ = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void MyPDFView::scrollContentsBy(int, int) {
    // Nothing is scrolled pixel by pixel: paintEvent places the page from the scroll values each
    // time.
    viewport()->update();
}

double MyPDFView::ScaleFor(int pageIndex) const {
    if (!autoScales_) {
        return scale_;
    }
    QSizeF page = PageSize(pageIndex);
    QSize visible = viewport()->size();
    if (page.isEmpty() || visible.isEmpty()) {
        return scale_;
    }
    // Fits the whole page: viewport 800 by 600 and page 612 by 792 give min(1.31, 0.76) = 0.76. An
    // empty page or viewport falls back to scale_.
    return std::min(visible.width() / page.width(), visible.height() / page.height());
}

QSizeF MyPDFView::PageSize(int pageIndex) const {
    return document_ ? document_->pageSize(pageIndex) : QSizeF();
}

RenderKey MyPDFView::KeyFor(int pageIndex) const {
    QSizeF size = PageSize(pageIndex) * ScaleFor(pageIndex) * devicePixelRatioF();
    double pixels = size.width() * size.height();
    if (pixels > kMaxRenderPixels) {
        // Keeps the aspect ratio: 10000 by 8000 pixels (80 million) is scaled by sqrt(0.5), to
        // about 7071 by 5657.
        size *= std::sqrt(kMaxRenderPixels / pixels);
    }
    // At least one pixel each way; a missing document gives serial 0.
    QSize pixelSize(std::max(1, qRound(size.width())), std::max(1, qRound(size.height())));
    return RenderKey{document_ ? document_->serial() : 0, pageIndex, pixelSize, antiAlias_};
}

RenderJob MyPDFView::JobFor(int pageIndex) const {
    RenderJob job;
    job.source = document_->renderSource();
    job.key = KeyFor(pageIndex);
    QSizeF page = PageSize(pageIndex);
    // Resolution in dots per inch from 72 points per inch: 918 pixels across a 612-point page
    // gives 108. Callers need a document.
    job.xres = job.key.pixelSize.width() * 72.0 / page.width();
    job.yres = job.key.pixelSize.height() * 72.0 / page.height();
    return job;
}

void MyPDFView::ShowPage(int pageIndex, bool keepHistory) {
    // Out-of-range indices and the current page are ignored; a history entry is kept only when
    // there was a page to leave, and any new move drops the forward entries.
    if (!document_ || pageIndex < 0 || pageIndex >= document_->pageCount() || pageIndex == current_) {
        return;
    }
    if (keepHistory && current_ >= 0) {
        back_.push_back(CurrentPlace());
        forward_.clear();
    }
    current_ = pageIndex;
    Relayout();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    RequestRender();
    viewport()->update();
    emit pageChanged();
}

void MyPDFView::Restore(const Place& place) {
    if (!document_ || place.page < 0 || place.page >= document_->pageCount()) {
        return;
    }
    bool changed = place.page != current_;
    current_ = place.page;
    Relayout();
    // The scroll values are set after Relayout, so the ranges already allow them.
    horizontalScrollBar()->setValue(place.x);
    verticalScrollBar()->setValue(place.y);
    RequestRender();
    viewport()->update();
    if (changed) {
        emit pageChanged();
    }
}

MyPDFView::Place MyPDFView::CurrentPlace() const {
    return Place{current_, horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void MyPDFView::Relayout() {
    QSize visible = viewport()->size();
    QSizeF content = current_ >= 0 ? PageSize(current_) * ScaleFor(current_) : QSizeF();
    int width = static_cast<int>(std::ceil(content.width()));
    int height = static_cast<int>(std::ceil(content.height()));
    // The scroll range is what the page exceeds the viewport by: content 1188 high in a 600-high
    // viewport gives 0 to 588; a page that fits gives 0.
    horizontalScrollBar()->setRange(0, std::max(0, width - visible.width()));
    horizontalScrollBar()->setPageStep(visible.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, height - visible.height()));
    verticalScrollBar()->setPageStep(visible.height());
    verticalScrollBar()->setSingleStep(20);
    // Only range and value are connected to the overlays, so their page step is set here.
    overlayH_->setPageStep(visible.width());
    overlayV_->setPageStep(visible.height());
    LayoutOverlayBars();
}

void MyPDFView::LayoutOverlayBars() {
    int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A bar is shown only when its range is not empty; the vertical one is shortened by a bar's
    // width when the horizontal one shows, so the two do not overlap in the corner.
    bool showV = verticalScrollBar()->maximum() > 0;
    bool showH = horizontalScrollBar()->maximum() > 0;
    overlayV_->setGeometry(width() - extent, 0, extent, height() - (showH ? extent : 0));
    overlayH_->setGeometry(0, height() - extent, width() - (showV ? extent : 0), extent);
    overlayV_->setVisible(showV);
    overlayH_->setVisible(showH);
    overlayV_->raise();
    overlayH_->raise();
}

bool MyPDFView::Paintable() const {
    const QWindow* window = this->window()->windowHandle();
    // When the viewport is not painted, paintEvent never runs, so render arrival and RequestRender
    // report the page on screen instead.
    return viewport()->isVisible() && window != nullptr && window->isExposed();
}

void MyPDFView::CurrentPageOnScreen() {
    // Acts once per rendering of the current page: the same key again returns at once.
    if (!isCurrentPageRendered() || onScreen_ == KeyFor(current_)) {
        return;
    }
    onScreen_ = KeyFor(current_);
    renderer_->shownOnScreen(onScreen_);
    MeasureOnceShown();
    emit currentPageOnScreen();
}

void MyPDFView::MeasureOnceShown() {
    // Runs once per document, after the current page has a picture or has been given up on;
    // sizesWanted_ is cleared before starting so no second measuring begins.
    if (!sizesWanted_ || !(isCurrentPageRendered() || cannotShow_)) {
        return;
    }
    sizesWanted_ = false;
    sizes_ = platform::RunBeside(
        this,
        [document = document_](std::stop_token stop) {
            return document->measurePageSizes([&stop] { return stop.stop_requested(); });
        },
        [this, document = document_](std::vector<QSizeF> sizes) {
            auto around = [this] {
                return std::vector<QSizeF>{PageSize(current_ - 1), PageSize(current_), PageSize(current_ + 1)};
            };
            const std::vector<QSizeF> before = around();
            // The measured sizes go to the document the measuring started for, even if the view
            // has moved to another since.
            document->setPageSizes(std::move(sizes));
            // Pages laid out and rendering at the size they turned out to have are left alone: asked for
            // again, the renders ahead would be taken for pages no longer wanted first.
            if (document == document_ && around() != before) {
                Relayout();
                RequestRender();
                viewport()->update();
            }
        },
        // Pages not measured keep the size of the page measured first, as while they were measured.
        [](const std::exception_ptr&) {});
}

void MyPDFView::RequestRender() {
    // Inside a RenderBatch the request is only noted; the batch's end sends it.
    if (batches_ > 0) {
        renderHeld_ = true;
        return;
    }
    std::vector<RenderJob> jobs;
    // With no page or an empty viewport the wanted list is empty, and the renderer is told so.
    if (document_ && current_ >= 0 && !viewport()->size().isEmpty()) {
        // The page shown first, then its neighbours, so that turning a page finds it ready.
        for (int page : {current_, current_ + 1, current_ - 1}) {
            if (page >= 0 && page < document_->pageCount()) {
                jobs.push_back(JobFor(page));
            }
        }
    }
    renderer_->setWanted(std::move(jobs));
    // Every request starts the page's slow timer afresh and clears the mark of a page that could
    // not be shown.
    cannotShow_ = false;
    if (document_ && current_ >= 0 && !isCurrentPageRendered()) {
        slowPage_->start();
    } else {
        slowPage_->stop();
    }
    if (!Paintable()) {
        CurrentPageOnScreen();  // the page may be there already
    }
}

QPointF MyPDFView::TopLeftPagePoint(const QPointF& viewportPoint) const {
    QRectF rect = pageRectInViewport();
    double scale = ScaleFor(current_);
    // Viewport to page points measured from the page's top-left, undoing the page offset and
    // scale.
    return QPointF((viewportPoint.x() - rect.x()) / scale, (viewportPoint.y() - rect.y()) / scale);
}
