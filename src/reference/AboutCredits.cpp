/*
 * Returns the about box's credits as one fixed HTML page held in a raw string literal, so its
 * quotes and line breaks need no escaping.
 */
#include "reference/AboutCredits.h"

// The literal ends at the first closing parenthesis followed by a double quote, so page text must
// never contain that pair. The non-ASCII marks in the page match the UTF-8 charset its meta line
// declares.
QString AboutCreditsPage() {
    // The body colour #e8feef is the same colour the version label in AboutWindow paints behind
    // itself so it blends into the page. Blank rows are empty paragraphs kept visible by the
    // min-height rule.
    return QStringLiteral(R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title></title>
<style type="text/css">
body { background-color: #e8feef; }
p { margin: 0; font-family: Helvetica, sans-serif; font-size: 14px; }
p.credit { text-align: center; color: #1a0a53; }
p.empty { min-height: 17px; }
h1, p.works, ol { text-align: left; color: #941751; }
h1 { margin: 0; font-family: Helvetica, sans-serif; font-size: 14px; }
ol { list-style-type: decimal; margin-top: 0; font-family: Helvetica, sans-serif; font-size: 14px; }
</style>
</head>
<body>
<div><b>
<p class="credit">This software was developed by</p>
<p class="credit empty">&nbsp;</p>
<p class="credit">Tamlin Software</p>
<p class="credit">(folivant@tamlin-software.example)</p>
<p class="credit empty">&nbsp;</p>
<p class="credit">with the support of a research grant for digital philology (No. DP-2019-0417)</p>
<p class="credit">for the project</p>
<p class="credit">« Reading the printed dictionaries of the old languages</p>
<p class="credit">page by page: tools for philologists »</p>
</b></div>
<p class="empty">&nbsp;</p>
<p class="empty">&nbsp;</p>
<h1>Recent works of the author</h1>
<p class="empty">&nbsp;</p>
<ol>
<li>“Headwords and their order in the scanned dictionaries of medieval French”, <i>Journal of Lexicography Studies</i> 12 (2024), pp. 33-58.</li>
<li><i>The glossary of a thirteenth-century Latin herbal</i>, text edition with commentary, 2023.</li>
<li>“Greek transliteration in bilingual dictionaries: a survey”, <i>Philological Notes</i> 41 (2023), pp. 101-119.</li>
<li><i>A guide to the dictionaries of Old Spanish</i>, reference work, 2022, tamlin-software.example/guide</li>
<li><i>Two Middle High German word lists</i>, text edition, 2021.</li>
<li>Review of <i>Lexicography of the Romance languages</i>, <i>Romance Review</i> 88 (2020), pp. 250-254.</li>
</ol>
</body>
</html>
)");
}
