#pragma once

#include <QString>

/// The outside on-line dictionaries the "WEB" pop-up opens and the DEAF bibliography the "Func." pop-up
/// opens: their sites in one place, and the addresses made from them.
namespace OutsideSites {

inline constexpr const char* kAngloNormanDictionary = "http://www.anglo-norman.net";
inline constexpr const char* kAtilf = "http://www.atilf.fr";  ///< DMF and DECT
inline constexpr const char* kDeafServer = "http://deaf-server.adw.uni-heidelberg.de";
inline constexpr const char* kFewReader = "https://apps.atilf.fr";
inline constexpr const char* kDom = "http://www.dom-en-ligne.de";
inline constexpr const char* kCnrtl = "http://www.cnrtl.fr";
inline constexpr const char* kDuCange = "http://ducange.enc.sorbonne.fr";
inline constexpr const char* kDeafProjectPage = "http://www.deaf-page.de";

/// Number of rows of the "WEB" pop-up.
inline constexpr int kWebRowCount = 8;
/// The text of a row of the "WEB" pop-up.
QString WebRowText(int row);
/// The address a row of the "WEB" pop-up opens; only row 0 (AND) uses the typed word, as one path segment:
/// "franc chevalier" gives .../D/franc%20chevalier, and a "?" or "#" stays part of the word. Empty for a
/// row outside the pop-up.
QString WebAddress(int row, const QString& typedWord);
/// The DEAF bibliography's entry of an abbreviation as selected in the PDF: hyphens and blanks removed,
/// "Gdf Compl" gives .../fr/bibl/bib99g.php#GdfCompl. The bibliography's index page when nothing is left,
/// or when the abbreviation does not start with an ASCII letter (the entries are filed by those).
QString DeafBibliographyAddress(const QString& selectedText);

}  // namespace OutsideSites
