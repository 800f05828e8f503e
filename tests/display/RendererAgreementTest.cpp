// What the PDF view shows agrees with what pdftocairo, a different renderer, draws of the same page at the
// same size: on a PDF of drawings, a picture and text in several sizes that the test writes, and on any
// PDF files named in FOLIVANT_CHECK_PDFS (separated by ":").
#include "display/MyPDFView.h"
#include "platform/Shell.h"
#include "support/RunProgram.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <cstdio>

namespace {

// Three pages that exercise more than text: filled shapes, lines, a photograph-like picture, rotated text.
QString WriteMixedPdf(const QString& path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < 3; ++page) {
        if (page > 0) {
            writer.newPage();
        }
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28 - 6 * page, QFont::Bold));
        painter.drawText(30, 60, QStringLiteral("ΛΟΓΟϛ %1 ABACUS").arg(page + 1));
        painter.setPen(QPen(Qt::black, 3 + page));
        painter.drawRect(30, 90, 300, 120);
        painter.fillRect(50 + 40 * page, 110, 120, 80, QColor(20, 40, 160));
        QImage picture(200, 150, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixel(x, y, qRgb((x * 255) / 200, (y * 255) / 150, ((x + y) * 97 + page * 60) % 256));
            }
        }
        painter.drawImage(QRect(40, 240, 300, 225), picture);
        painter.save();
        painter.translate(380, 500);
        painter.rotate(-90);
        painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 12));
        painter.drawText(0, 0, QStringLiteral("margin note, rotated"));
        painter.restore();
        for (int line = 0; line < 6; ++line) {
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9 + line));
            painter.drawText(30, 500 + 14 * line, QStringLiteral("line %1 of page %2").arg(line + 1).arg(page + 1));
        }
    }
    painter.end();
    return path;
}

QStringList CheckedPdfs(const testing_support::TestFolder& folder) {
    QStringList found{WriteMixedPdf(folder.PathOf(QStringLiteral("mixed.pdf")))};
    for (const QString& path : qEnvironmentVariable("FOLIVANT_CHECK_PDFS").split(':', Qt::SkipEmptyParts)) {
        if (QFileInfo(path).isFile()) {
            found << path;
        }
    }
    return found;
}

/// Mean difference of grey levels of two pictures, both reduced to a small size first (the two renderers
/// place anti-aliased edges slightly differently, the page as a whole must agree).
double MeanGreyDifference(const QImage& a, const QImage& b) {
    const QSize small(120, 160);
    QImage x =
        a.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    QImage y =
        b.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int r = 0; r < small.height(); ++r) {
        for (int c = 0; c < small.width(); ++c) {
            sum += std::abs(qGray(x.pixel(c, r)) - qGray(y.pixel(c, r)));
        }
    }
    return sum / (small.width() * small.height());
}

TEST(RendererAgreement, ShownPagesMatchPdftocairo) {
    const QString pdftocairo = platform::FindProgram("pdftocairo");
    ASSERT_FALSE(pdftocairo.isEmpty()) << "pdftocairo (poppler-utils) is needed";
    testing_support::TestFolder folder;
    const QStringList pdfs = CheckedPdfs(folder);
    QWidget host;
    host.resize(600, 800);
    MyPDFView* view = new MyPDFView(0, 0, 600, 800, &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 60000));
    view->setAutoScales(true);
    int compared = 0;
    for (const QString& path : pdfs) {
        auto doc = platform::PdfDocument::Open(FolderItem(path));
        ASSERT_TRUE(doc->isOpen()) << path.toStdString();
        view->setDocument(doc);
        for (int index = 0; index < std::min(doc->pageCount(), 3); ++index) {
            SCOPED_TRACE(QString("%1 page %2").arg(path).arg(index + 1).toStdString());
            view->goToPage(doc->pageAtIndex(index));
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->isCurrentPageRendered(); }, 60000));
            QRect rect = view->pageRectInViewport().toRect();
            QImage shown = view->viewport()->grab(rect).toImage();

            QString prefix = folder.PathOf(QString("check%1").arg(++compared));
            QString page = QString::number(index + 1);
            platform::ShellResult result =
                testing_support::RunProgram(pdftocairo, {"-png", "-singlefile", "-f", page, "-l", page, "-scale-to-x",
                                                         QString::number(rect.width()), "-scale-to-y",
                                                         QString::number(rect.height()), path, prefix});
            ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
            QImage reference(prefix + ".png");
            ASSERT_FALSE(reference.isNull());
            // Measured against a blank page too, so that a page with little ink still tells a fault apart.
            QImage blank(reference.size(), QImage::Format_RGB32);
            blank.fill(Qt::white);
            const double difference = MeanGreyDifference(shown, reference);
            const double blankDifference = MeanGreyDifference(blank, reference);
            std::printf("%s page %d: %.2f (blank %.2f)\n", qPrintable(QFileInfo(path).fileName()), index + 1,
                        difference, blankDifference);
            EXPECT_LT(difference, 6.0);
            EXPECT_LT(difference, blankDifference / 3);
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
