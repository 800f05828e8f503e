#pragma once

#include <QString>

/// How much of an erratum page Qt's HTML layout is given. Qt lays out nested tables in a time that doubles
/// with each level, a table in a time that grows faster than its cells and nested markup slowly: a page of
/// 220 KB of nested markup held the window 6 s, an 800 KB table 40 s. A page within the bounds below is
/// laid out; any other is shown as its text. The markup is measured by a scan of its tags, which takes
/// no longer than reading it.
namespace ErratumMarkup {

/// Characters of markup laid out at most.
constexpr qsizetype kLongestLaidOut = 65536;
/// Elements inside one another, tables inside one another, and table cells in the whole page, at most.
constexpr int kDeepestNesting = 32;
constexpr int kDeepestTables = 3;
constexpr int kMostCells = 500;

/// Why the page is shown as its text rather than laid out ("its markup is nested more than 32 deep");
/// empty when it is laid out.
QString WhyNotLaidOut(const QString& html);

/// The text of the page: its markup taken out and its character references read; a line for each
/// paragraph, heading, row, list item and line break; the cells of a row apart by a tab; runs of blanks as
/// one blank outside "pre". What scripts, styles and the title hold is left out.
QString TextOf(const QString& html);

}  // namespace ErratumMarkup
