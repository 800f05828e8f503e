#pragma once

#include <QString>

class DicItem;

/// Where a page of a PDF stands among a dictionary's page entries. A book in several PDF files
/// ("01.pdf", "02-1.pdf" ...) numbers each file's pages from 1, so the index of a page inside the PDF on
/// screen is its index among the entries only for a book in one file.
namespace pdf_page_entry {

/// Index of the first page entry that names page pageNumber (from 1) of the PDF called fileName (letter
/// case aside, as page entries name their files); -1 when no entry names it.
int IndexOf(const DicItem& item, const QString& fileName, int pageNumber);

/// The entry beside index (code 0 the one before, 1 the one after) when it names a page of another file,
/// staying inside the section of the index in a two-section page-entry list; -1 when there is none.
int NeighbourInAnotherFile(const DicItem& item, int index, int code);

}  // namespace pdf_page_entry
