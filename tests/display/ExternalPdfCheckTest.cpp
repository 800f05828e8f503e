// An independent check of what the PDF view shows: pages of PDF files that no test here wrote (documents
// found on the system, or those named in FOLIVANT_CHECK_PDFS, separated by ":") are shown in the view and
// compared with what pdftocairo, a different renderer, draws of the same page at the same size.
#include "display/MyPDFView.h"
#include "platform/Shell.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>
#include <cstdio>

namespace {

QStringList CheckedPdfs() {
    QStringList candidates = qEnvironmentVariable("FOLIVANT_CHECK_PDFS").split(':', Qt::SkipEmptyParts);
    candidates << "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"
               << "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
    QStringList found;
    for (const QString& path : candidates) {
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

TEST(ExternalPdfCheck, ShownPagesMatchAnIndependentRenderer) {
    const QStringList pdfs = CheckedPdfs();
    const QString pdftocairo = platform::FindProgram("pdftocairo");
    if (pdfs.isEmpty() || pdftocairo.isEmpty()) {
        GTEST_SKIP() << "no outside PDF or no pdftocairo to compare with";
    }
    testing_support::TestFolder folder;
    QWidget host;
    host.resize(600, 800);
    MyPDFView* view = new MyPDFView(0, 0, 600, 800, &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    view->setAutoScales(true);
    int compared = 0;
    for (const QString& path : pdfs) {
        auto doc = platform::PdfDocument::Open(FolderItem(path));
        ASSERT_TRUE(doc->isOpen()) << path.toStdString();
        view->setDocument(doc);
        for (int index = 0; index < std::min(doc->pageCount(), 3); ++index) {
            SCOPED_TRACE(QString("%1 page %2").arg(path).arg(index + 1).toStdString());
            view->goToPage(doc->pageAtIndex(index));
            QTRY_VERIFY_WITH_TIMEOUT(view->isCurrentPageRendered(), 20000);
            QRect rect = view->pageRectInViewport().toRect();
            QImage shown = view->viewport()->grab(rect).toImage();

            QString prefix = folder.PathOf(QString("check%1").arg(++compared));
            QString page = QString::number(index + 1);
            platform::ShellResult result =
                platform::RunProgram(pdftocairo, {"-png", "-singlefile", "-f", page, "-l", page, "-scale-to-x",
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
