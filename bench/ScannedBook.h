#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;

/// A book of scanned dictionary pages for the benchmarks: A4 pages of one 300-dpi grey picture each
/// (2480 x 3508 pixels: paper grain, two columns of dark word blocks, the page number at the foot).
namespace scanned_book {

constexpr int kDpi = 300;
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

/// Where a benchmark keeps its book: the path in that environment variable, or else the file of that name in
/// the system's temporary folder.
QString PdfPath(const char* variable, const char* fileName);

/// The picture of page number (from 1); the same picture for the same number on every run.
QImage PagePicture(int number);

/// Writes a PDF of that many pages at the path unless a non-empty file is there already; false on failure.
/// With distinctScans above 0, page n shows the picture of page (n mod distinctScans) + 1 with its own
/// number printed over the foot, so that a book of a thousand scanned pages stays a file of modest size;
/// poppler decodes the picture anew for every page all the same. A scanDpi below kDpi stores the pictures
/// scanned at that resolution instead (a 200-dpi page is 1653 x 2339 pixels), on the same A4 pages. With
/// textLayer, each page also carries the lines of PageText over its scan, as a scan read by OCR does.
bool EnsurePdf(const QString& path, int pages, int distinctScans = 0, int scanDpi = kDpi, bool textLayer = false);

/// Writes a PDF of that many A4 pages at kDpi at the path unless a non-empty file is there already, each page
/// drawn by drawPage (given its number, from 1); false on failure.
bool EnsureA4Pdf(const QString& path, int pages, const std::function<void(QPainter&, int)>& drawPage);

/// Writes a PDF of that many A4 pages of dense text and no scan at the path unless a non-empty file is there
/// already: two columns of 100 lines of made-up words (MadeUpLines), about 12,000 characters a page; false on
/// failure.
bool EnsureDensePdf(const QString& path, int pages);

/// The mark of page number (from 1): "W" and the number in four digits ("W0001").
QString PageMark(int number);

/// The text layer of page number (from 1): two columns of 87 lines of made-up words (about 1,200 words and
/// 8,000 characters), the same on every run, the first word the page's mark. The other words are spelt with letters
/// from "abdeghiklmnoprstu" only, so a mark is on its page alone, and a word with any other letter ("xylograph") is on
/// no page.
QStringList PageText(int number);

/// Lines of made-up words as PageText makes them, at least width characters long, the first starting with the
/// page's mark: the same for the same page number and seed on every run.
QStringList MadeUpLines(int number, quint32 seed, int lines, int width);

}  // namespace scanned_book
