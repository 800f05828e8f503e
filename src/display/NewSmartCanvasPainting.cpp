// The picture canvas's display: painting the page with its overlays and adjustments, the fit to the canvas,
// the copy scaled to the screen, scrolling and panning.
#include "display/NewSmartCanvas.h"

#include "display/PictureAdjust.h"
#include "platform/BackgroundJob.h"
#include "text/NumberText.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace {

const QColor kBackground(0x27, 0x08, 0xA6);
const QColor kCreditsColor(0xFF, 0xFE, 0x0A);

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
}  // namespace

void NewSmartCanvas::ReleaseBeside(QImage picture) {
    constexpr qint64 kFreedHereUpTo = 8 * 1024 * 1024;
    if (!picture.isNull() && picture.isDetached() && picture.sizeInBytes() > kFreedHereUpTo) {
        platform::ReleaseBeside(std::make_shared<QImage>(std::move(picture)));
    }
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
void NewSmartCanvas::paintEvent(QPaintEvent*) {
    QPainter g(this);
    Event_Paint(g);
}

void NewSmartCanvas::Event_Paint(QPainter& g) {
    if (!isVisible()) {
        return;
    }
    g.fillRect(rect(), kBackground);
    // The ratio is refitted on every paint, so a resize of the canvas in modes 0 and 1 changes the
    // scale before the page is drawn.
    SetRatio(SC_DisplayMode, SC_Ratio);
    g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // ManipulatePicture returns an empty image when the trims leave nothing. DrawPicture then
    // draws nothing, and only the fill shows.
    if (!SC_Pict.isNull()) {
        DrawPicture(g, ManipulatePicture(SC_Pict));
    } else {
        g.setPen(kCreditsColor);
        // The text keeps a 20-pixel margin on the left and top. The std::max calls keep the
        // rectangle at least one pixel wide and high on a canvas narrower than the margin.
        g.drawText(QRect(20, 20, std::max(width() - 20, 1), std::max(height() - 20, 1)), Qt::TextWordWrap,
                   CreditsText());
    }
    // The added image lies over everything, at canvas position AddImage_PosSize[0], [1]. It is
    // scaled to width [2], and its height keeps the aspect: a 200 x 100 image at width 50 gives s
    // = 0.25 and h = 25.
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
    // A scroll position at or past the picture's right or bottom edge, or a ratio of zero or less,
    // leaves only the fill.
    if (picture.isNull() || r <= 0 || sx >= picture.width() || sy >= picture.height()) {
        return;
    }
    // Only the part of the picture from the scroll position on is drawn: beyond its edges the fill shows.
    // A picture shown smaller than it is goes to the screen's pixels as a smoothly scaled copy, made once,
    // beside the window (a scanned page takes tens of milliseconds); until the copy comes, the picture
    // itself is drawn, coarser but at once.
    const double s = r * devicePixelRatioF();  // screen pixels per picture pixel
    // The cacheKey test limits the cached copy to a picture that shares SC_Pict's data. Any new
    // image that ManipulatePicture made is drawn from itself.
    if (picture.cacheKey() == SC_Pict.cacheKey() && s < 1.0 && DrawnScaledDown(picture.size(), s)) {
        // The copy's source rectangle is the scroll offset in the copy's pixels (times s), and its
        // target is in canvas units (times r). With sx = 100 and s = 0.5, the copy is read from x
        // = 50.
        if (scaledKey_ == SC_Pict.cacheKey() && scaledRatio_ == s) {
            QRectF target(0, 0, (picture.width() - sx) * r, (picture.height() - sy) * r);
            g.drawImage(target, scaled_,
                        QRectF(sx * s, sy * s, (picture.width() - sx) * s, (picture.height() - sy) * s));
            return;
        }
        ScaleBeside(s);
        // Until the copy arrives, the page is drawn unsmoothed, which is faster.
        g.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    QRectF source(sx, sy, picture.width() - sx, picture.height() - sy);
    // With r = 0.5, a picture 2000 wide and sx = 400, the 1600 source columns are drawn 800 wide.
    g.drawImage(QRectF(0, 0, source.width() * r, source.height() * r), picture, source);
}

void NewSmartCanvas::ScaleBeside(double s) {
    const qint64 key = SC_Pict.cacheKey();
    // A scaling that is already running for the same page and scale is left to finish, so that
    // repeated paints start it only once.
    if (scaling_.Running() && scalingKey_ == key && scalingRatio_ == s) {
        return;
    }
    scalingKey_ = key;
    scalingRatio_ = s;
    // The job captures SC_Pict by value, so SetNewPicture replacing the page does not change what
    // is being scaled.
    scaling_ = platform::RunBeside(
        this, [picture = SC_Pict, s](std::stop_token) { return ScaledForScreen(picture, s); },
        [this, key, s](QImage scaled) {
            // A copy that arrives after the page has changed is handed back for release and never
            // shown.
            if (SC_Pict.cacheKey() != key) {
                ReleaseBeside(std::move(scaled));
                return;
            }
            // The previous copy goes through ReleaseBeside. The update then repaints, so
            // DrawPicture takes the new copy.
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
    // Font sizes are divided by the ratio so that overlay text keeps its size on screen: size 12
    // at ratio 0.5 becomes 24 picture pixels, which show as 12.
    const double r = SC_Ratio > 0 ? SC_Ratio : 1.0;
    if (!AddString_Strings.isEmpty() || !AddStringBox_Strings.isEmpty()) {
        // The conversion gives a separate image to draw into, so SC_Pict itself never carries the
        // overlays.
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
            // The text is moved left by its width times SC_Ratio: a text 100 picture pixels wide
            // at ratio 0.5 starts 50 pixels left of x.
            int shifted = static_cast<int>(w * SC_Ratio);
            // AddString_EmphLine indexes the whole list, skipped lines included.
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
            // R is the text width plus 40, and S is the wrapped height plus 20. For a text 100
            // wide and 30 high, R = 140 and S = 50, so the box is 180 x 60 from (x-20, y-10), with
            // the baseline at y+35.
            int R = static_cast<int>(boxMetrics.horizontalAdvance(text) + 40);
            int S =
                static_cast<int>(boxMetrics.boundingRect(QRectF(0, 0, R, 1e6), Qt::TextWordWrap, text).height() + 20);
            p.fillRect(QRect(x - 20, y - 10, R + 40, S + 10), AddStringBox_BoxColor);
            p.setPen(AddStringBox_Color);
            p.drawText(QPointF(x, y + S / 2.0 + 10), text);
        }
    }
    // Trims are applied after the overlays are drawn, so overlay positions count in the untrimmed
    // picture.
    if (TrimSize != std::array<int, 4>{0, 0, 0, 0}) {
        int w = working.width() - TrimSize[0] - TrimSize[2];
        int h = working.height() - TrimSize[1] - TrimSize[3];
        if (w <= 0 || h <= 0) {
            return {};  // trimmed to nothing: nothing is drawn
        }
        working = working.copy(TrimSize[0], TrimSize[1], w, h);
    }
    // Brightness, contrast and saturation are applied in that order, to the trimmed picture.
    working =
        PictureAdjust::ChangeBrightnessLinear(working, Image_brihtness[0], Image_brihtness[1], Image_brihtness[2]);
    working = PictureAdjust::ChangeContrast(working, Image_Contrast[0], Image_Contrast[1], Image_Contrast[2]);
    working = PictureAdjust::ChangeSaturation(working, Image_Saturation);
    return working;
}

void NewSmartCanvas::SetRatio(int mode, double ratio) {
    // Without a page, the ratio keeps its last value.
    if (!SC_Pict.isNull()) {
        SC_Ratio = FitRatio(mode, ratio, SC_Pict.size(), TrimSize, size());
    }
}

double NewSmartCanvas::FitRatio(int mode, double ratio, QSize picture, const std::array<int, 4>& trim, QSize canvas) {
    // Mode 0 fits the trimmed height to the canvas: a 3000-high page with top and bottom trims of
    // 100 on a canvas 700 high gives 0.25. A trim that leaves no height falls back to the given
    // ratio.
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
    // The fit is computed for a picture that need not be SC_Pict. An empty size means no scaled
    // copy would be used; otherwise 2000 x 3000 at s = 0.25 gives 500 x 750.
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
    // Each side is rounded and is at least 1 pixel. IgnoreAspectRatio keeps both sides exactly as
    // computed.
    return picture.scaled(std::max(1, qRound(picture.width() * s)), std::max(1, qRound(picture.height() * s)),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

double NewSmartCanvas::SetDisplayMode(int mode, double ratio) {
    SC_DisplayMode = mode;
    // Modes 0 and 1 get their ratio from SetRatio at the next paint, so until then the returned
    // value is the old one.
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
    // The old page goes through ReleaseBeside. The scroll position and the overlays are reset,
    // since both refer to the old page.
    ReleaseBeside(std::exchange(SC_Pict, picture));
    SC_ScrollPosition = {0, 0};
    AddStringBox_Strings.clear();
    AddString_Strings.clear();
    update();
}

void NewSmartCanvas::Scroll_Vertical(int direction) {
    const double H = height();
    const double r = SC_Ratio;
    // A page that fits the canvas height does not scroll.
    if (SC_Pict.isNull() || r <= 0 || SC_Pict.height() * r <= H) {
        return;
    }
    // The limit is the highest top row that still fills the canvas: 4000 - 800 / 0.5 = 2400.
    const int limit = static_cast<int>(SC_Pict.height() - H / r);
    int& y = SC_ScrollPosition[1];
    if (direction == 0) {
        // Direction 0 moves up and direction 1 moves down, by a canvas height in picture pixels
        // less 10. From 1000 at that ratio, moving down gives min(2400, 2590) = 2400. Any other
        // direction does nothing.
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
    // The amount counts tool pixels and is turned into picture pixels by pixelsPerToolPixel_. The
    // 64-bit arithmetic keeps a large amount from overflowing.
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
    // Moving the mouse left makes dx positive, so the view moves toward the picture's right side.
    const int dx = DragStart[0] - x;
    const int dy = DragStart[1] - y;
    // Panning moves back no further than 0, and forward no further than the last position that
    // still fills the canvas. An axis on which the picture fits stays put.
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
    // The next drag is measured from this point.
    DragStart = {x, y};
    update();
}

void NewSmartCanvas::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a drag, and coordinates are rounded to whole pixels.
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
    // A pair of trims larger than the picture resets both sides of that axis to zero and keeps the
    // other axis: 600 + 500 on a picture 1000 wide gives 0 and 0.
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
    // The values are only stored here and take effect at the next paint.
    Image_brihtness = {brightnessRed, brightnessGreen, brightnessBlue};
    Image_Contrast = {contrastRed, contrastGreen, contrastBlue};
    Image_Saturation = saturation;
}
