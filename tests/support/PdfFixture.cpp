/*
 * Draws each page text with QPainter into a QPdfWriter set to 72 dots per inch, so coordinates in
 * points land directly on A5 pages.
 */
#include "support/PdfFixture.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace testing_support {

bool WriteTextPdf(const QString& path, const QStringList& pageTexts) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    for (int i = 0; i < pageTexts.size(); ++i) {
        if (i > 0) {
            writer.newPage();
        }
        // Lines start 60 points down and 24 apart, so a page's third line sits at 108.
        int y = 60;
        for (const QString& line : pageTexts[i].split(QLatin1Char('\n'))) {
            painter.drawText(40, y, line);
            y += 24;
        }
    }
    // The result of end() is what reports a failed write.
    return painter.end();
}

}  // namespace testing_support
