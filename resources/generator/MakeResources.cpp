// Build-time generator of the application's resources: draws the seven pictures and typesets the two
// documents from their Markdown sources.
//   MakeResources pictures <output folder>
//   MakeResources document <source.md> <output.pdf> <title>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>
#include <functional>

namespace {

// Colours shared by the pictures: kInk for outlines, arrows and text, kPaper for page fills,
// kAccent for the size arrows and the logo's ruled lines.
const QColor kInk(0x1f, 0x3a, 0x5f);
const QColor kPaper(0xfb, 0xf8, 0xef);
const QColor kAccent(0x80, 0x00, 0x80);

// Draws one picture into a transparent premultiplied ARGB image with antialiasing and writes it as
// "<folder>/<name>.png". It returns the result of QImage::save, so a folder that cannot be written
// gives false rather than an exception.
bool SavePicture(const QString& folder, const QString& name, QSize size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // Ends the painter so that all drawing is finished on the image before it is saved.
    painter.end();
    return image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A page with a fold, the common ground of the two page-size icons.
void DrawPage(QPainter& p, const QRectF& r) {
    // The page's ruled lines start 4 px below the top, repeat every 3 px while above bottom − 2,
    // and are inset 3 px on each side. For the rect (6, 2, 8, 16), the bottom is 18, so lines fall
    // at y = 6, 9, 12 and 15, running from x = 9 to 11.
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(kInk.lighter(170), 1));
    for (qreal y = r.top() + 4; y < r.bottom() - 2; y += 3) {
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

// Fills a small triangle whose point is at tip. side is direction turned a quarter turn, and the
// base lies 4 px back with 3 px to each side. direction is taken as a unit vector. For tip (17, 1)
// and direction (0, −1), the base corners are (20, 5) and (14, 5).
void DrawArrowHead(QPainter& p, QPointF tip, QPointF direction) {
    const QPointF side(-direction.y(), direction.x());
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip - direction * 4 + side * 3);
    path.lineTo(tip - direction * 4 - side * 3);
    path.closeSubpath();
    p.fillPath(path, kAccent);
}

// A triangle pointing along the direction, with an optional bar at its tip (first or last page).
void DrawStep(QPainter& p, QSizeF size, QPointF direction, bool bar) {
    // The triangle's tip sits 6 px past the centre and its base 5 px behind it, 12 px wide. For a
    // 20×20 icon and direction (1, 0), the tip is (16, 10) and the base corners are (5, 16) and
    // (5, 4). The bar is a 12 px stroke 1.5 px beyond the tip.
    const QPointF c(size.width() / 2, size.height() / 2);
    const QPointF side(-direction.y(), direction.x());
    const QPointF tip = c + direction * 6;
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(c - direction * 5 + side * 6);
    path.lineTo(c - direction * 5 - side * 6);
    path.closeSubpath();
    p.fillPath(path, kInk);
    if (bar) {
        p.setPen(QPen(kInk, 2));
        p.drawLine(tip + direction * 1.5 + side * 6, tip + direction * 1.5 - side * 6);
    }
}

// Each result is combined with &=, so every picture is still attempted after one fails. The return
// value is false if any save failed.
bool MakePictures(const QString& folder) {
    const QSize icon(20, 20);
    bool ok = true;
    // A tall page with a vertical two-headed accent arrow at x = 17 beside it. The width icon
    // below is the same idea turned on its side.
    ok &= SavePicture(folder, QStringLiteral("cmd_FillHeight"), icon, [](QPainter& p) {
        DrawPage(p, QRectF(6, 2, 8, 16));
        p.setPen(QPen(kAccent, 1.2));
        p.drawLine(QPointF(17, 3), QPointF(17, 17));
        DrawArrowHead(p, QPointF(17, 1), QPointF(0, -1));
        DrawArrowHead(p, QPointF(17, 19), QPointF(0, 1));
    });
    ok &= SavePicture(folder, QStringLiteral("cmd_FillWidth"), icon, [](QPainter& p) {
        DrawPage(p, QRectF(2, 4, 16, 12));
        p.setPen(QPen(kAccent, 1.2));
        p.drawLine(QPointF(3, 18), QPointF(17, 18));
        DrawArrowHead(p, QPointF(1, 18), QPointF(-1, 0));
        DrawArrowHead(p, QPointF(19, 18), QPointF(1, 0));
    });
    // Back and forward steps have no bar, while top and bottom steps add the bar at the tip.
    ok &= SavePicture(folder, QStringLiteral("GoBacksmall"), icon,
                      [icon](QPainter& p) { DrawStep(p, icon, QPointF(-1, 0), false); });
    ok &= SavePicture(folder, QStringLiteral("GoForwardsmall"), icon,
                      [icon](QPainter& p) { DrawStep(p, icon, QPointF(1, 0), false); });
    ok &= SavePicture(folder, QStringLiteral("GoTopsmall"), icon,
                      [icon](QPainter& p) { DrawStep(p, icon, QPointF(0, -1), true); });
    ok &= SavePicture(folder, QStringLiteral("GoBottomsmall"), icon,
                      [icon](QPainter& p) { DrawStep(p, icon, QPointF(0, 1), true); });
    // The logo is 160×60: two mirrored page outlines that meet at the spine, x = 30, with the name
    // set in the rect to their right.
    ok &= SavePicture(folder, QStringLiteral("Tamlin_Logo"), QSize(160, 60), [](QPainter& p) {
        // An open book beside the name.
        p.setPen(QPen(kInk, 2));
        p.setBrush(kPaper);
        QPainterPath left;
        left.moveTo(30, 14);
        left.cubicTo(22, 9, 12, 9, 6, 12);
        left.lineTo(6, 48);
        left.cubicTo(12, 45, 22, 45, 30, 50);
        left.closeSubpath();
        QPainterPath right;
        right.moveTo(30, 14);
        right.cubicTo(38, 9, 48, 9, 54, 12);
        right.lineTo(54, 48);
        right.cubicTo(48, 45, 38, 45, 30, 50);
        right.closeSubpath();
        p.drawPath(left);
        p.drawPath(right);
        p.setPen(QPen(kAccent, 1.5));
        // y takes the values 20, 26, 32 and 38, giving four slanted lines on each page.
        for (int y = 20; y <= 40; y += 6) {
            p.drawLine(11, y, 25, y + 1);
            p.drawLine(35, y + 1, 49, y);
        }
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(22);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(QRectF(60, 8, 100, 44), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tamlin"));
    });
    return ok;
}

bool MakeDocument(const QString& sourcePath, const QString& outputPath, const QString& title) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(sourcePath));
        return false;
    }
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    // With A4, 20 mm margins and 300 dpi, the paint rect is about 2008 × 3035 px. The document's
    // page size is set to that, so each laid-out page matches one PDF page.
    QPdfWriter writer(outputPath);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Folivant2"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setResolution(300);
    document.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());

    QPainter painter(&writer);
    // The painter is inactive when the writer cannot open the output file.
    if (!painter.isActive()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(outputPath));
        return false;
    }
    const QSizeF page = document.pageSize();
    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        // The writer already starts with one page, so a new page is added only before the second
        // and later ones.
        if (i > 0) {
            writer.newPage();
        }
        painter.save();
        // Shifts page i's slice of the document up to the origin and limits drawing to that slice.
        // For page 2 with a height of 3035, the slice is y = 6070 to 9105, drawn after translating
        // by −6070.
        painter.translate(0, -page.height() * i);
        document.drawContents(&painter, QRectF(0, page.height() * i, page.width(), page.height()));
        painter.restore();
    }
    return painter.end();
}

}  // namespace

// A QGuiApplication is made before any drawing or font use. The exit code is 0 on success, 1 when
// a step failed, and 2 for arguments that match neither form.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("pictures")) {
        return MakePictures(args[2]) ? 0 : 1;
    }
    if (args.size() == 5 && args[1] == QLatin1String("document")) {
        return MakeDocument(args[2], args[3], args[4]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: MakeResources pictures <folder> | document <source.md> <output.pdf> <title>\n");
    return 2;
}
