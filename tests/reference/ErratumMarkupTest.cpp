// What of an erratum page is laid out, and its text where it is not.
#include "reference/ErratumMarkup.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs markup with the text TextOf should give. Block ends and rows become newlines and
// cells a tab. Known references are decoded and unknown ones kept. Title, style and script content
// is dropped, and runs of blanks become one blank outside pre.
TEST(ErratumMarkup, TheTextOfAPage) {
    const struct {
        const char* what;
        QString html;
        QString text;
    } cases[] = {
        {"paragraphs", "<p>p. 12, l. 3: read <b>AMO</b></p>\n<p>p. 13</p>", "p. 12, l. 3: read AMO\np. 13"},
        {"references", "a&amp;b &lt;c&gt; &#233;&#xE9; &unknown; &", QString::fromUtf8("a&b <c> éé &unknown; &")},
        {"cells apart by a tab, rows by a line", "<table><tr><td>a<td>b<tr><td>c</table>", "a\tb\nc"},
        {"scripts, styles and the title left out",
         "<head><title>Note</title><style>p { color: red }</style></head><script>if (a<b) x();</script>text", "text"},
        {"line breaks", "a<br>b<br/><br>c", "a\nb\n\nc"},
        {"blanks as they stand in pre", "<pre>a  b\n c</pre>", "a  b\n c"},
        {"runs of blanks as one", "  a \n\t b  ", "a b"},
        {"a < that begins no tag", "x < y", "x < y"},
        {"a > inside an attribute", "<a title=\"x>y\">z</a>", "z"},
        {"a comment", "a<!-- <div>b</div> -->c", "ac"},
        // Tags left open in their thousands, then what they would end were they other tags.
        {"end tags of no open tag", QString("<b>").repeated(40000) + "a" + QString("</i>").repeated(40000), "a"},
        {"list items and blocks under inline tags",
         QString("<b>").repeated(20000) + QString("<li>a</li><div>b</div>").repeated(20000),
         QString("a\nb\n").repeated(20000).chopped(1)},
        {"blocks beside a paragraph that an element holds open",
         "<p>a<x>" + QString("<i>").repeated(20000) + QString("<div>b</div>").repeated(20000),
         "a\n" + QString("b\n").repeated(20000).chopped(1)},
    };
    // SCOPED_TRACE names the case, so a failure in the table says which input broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErratumMarkup::TextOf(c.html), c.text);
    }
}

// WhyNotLaidOut returns an empty string for a page that may be laid out, and otherwise the reason.
// Each bound is tried at its limit and one past it: nesting 32 deep, tables 3 deep, 500 cells and
// kLongestLaidOut characters.
TEST(ErratumMarkup, WhatIsLaidOutIsBounded) {
    // Five cells a row over 100 rows make exactly 500 cells. One more row with a single cell makes
    // 501, the first count that is refused.
    const QString cell = QStringLiteral("<td>a</td>");
    const struct {
        const char* what;
        QString html;
        QString why;  ///< empty: laid out
    } cases[] = {
        {"a small page", "<html><body><p>p. 12: read AMO</p></body></html>", ""},
        {"nested 32 deep", QString("<div>").repeated(32) + "x" + QString("</div>").repeated(32), ""},
        {"nested 33 deep", QString("<div>").repeated(33) + "x" + QString("</div>").repeated(33),
         "its markup is nested more than 32 deep"},
        {"markup never closed", QString("<font><b>x").repeated(50), "its markup is nested more than 32 deep"},
        {"tables 3 deep", QString("<table><tr><td>").repeated(3) + "x" + QString("</td></tr></table>").repeated(3), ""},
        {"tables 4 deep", QString("<table><tr><td>").repeated(4) + "x" + QString("</td></tr></table>").repeated(4),
         "its tables are nested more than 3 deep"},
        {"500 cells", "<table>" + QString("<tr>" + cell.repeated(5) + "</tr>").repeated(100) + "</table>", ""},
        {"501 cells",
         "<table>" + QString("<tr>" + cell.repeated(5) + "</tr>").repeated(100) + "<tr>" + cell + "</table>",
         "its tables hold more than 500 cells"},
        {"65,536 characters", QString(ErratumMarkup::kLongestLaidOut, QLatin1Char('a')), ""},
        {"65,537 characters", QString(ErratumMarkup::kLongestLaidOut + 1, QLatin1Char('a')),
         "it is longer than 65,536 characters"},
        // What a sloppy page leaves open ends with the next of its kind, as the browser reads it.
        {"paragraphs never closed", QString("<p>a").repeated(1000), ""},
        {"list items never closed", "<ul>" + QString("<li>item").repeated(1000) + "</ul>", ""},
        {"rows and cells never closed", "<table>" + QString("<tr><td>a<td>b").repeated(200) + "</table>", ""},
        {"end tags of nothing", QString("</div>").repeated(100) + "x", ""},
        {"tags inside a comment", "<!--" + QString("<div>").repeated(100) + "-->x", ""},
        {"tags inside a script", "<script>" + QString("<div>").repeated(100) + "</script>x", ""},
    };
    // "markup never closed" opens two tags fifty times, giving 100 elements never ended and so
    // past 32. The sloppy cases stay in bounds only because each unclosed p, li, tr or td is ended
    // by the next of its kind. Stray end tags, and tags inside a comment or a script, open
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErratumMarkup::WhyNotLaidOut(c.html), c.why);
    }
}

}  // namespace
