#include "reference/ErratumMarkup.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <vector>

namespace ErratumMarkup {

namespace {

bool IsOneOf(const QString& name, const QSet<QString>& names) {
    return names.contains(name);
}

/// Elements that hold nothing and have no end tag.
const QSet<QString>& VoidElements() {
    static const QSet<QString> names{"area",  "base",   "basefont", "br",   "col",   "embed",  "frame", "hr", "img",
                                     "input", "keygen", "link",     "meta", "param", "source", "track", "wbr"};
    return names;
}

/// Elements that begin a line of the text.
const QSet<QString>& LineElements() {
    static const QSet<QString> names{"p",          "div",  "tr",      "li",         "h1",      "h2",     "h3",
                                     "h4",         "h5",   "h6",      "table",      "ul",      "ol",     "dl",
                                     "dt",         "dd",   "pre",     "hr",         "address", "center", "caption",
                                     "blockquote", "form", "section", "article",    "header",  "footer", "nav",
                                     "aside",      "main", "figure",  "figcaption", "body"};
    return names;
}

/// Elements inside a paragraph that do not end it.
const QSet<QString>& InlineElements() {
    static const QSet<QString> names{"a",      "abbr",   "b",    "big", "cite", "code", "em",    "font",
                                     "i",      "kbd",    "mark", "q",   "s",    "samp", "small", "span",
                                     "strike", "strong", "sub",  "sup", "tt",   "u",    "var",   "dfn"};
    return names;
}

/// Elements whose content is no markup and no text of the page.
const QSet<QString>& HiddenElements() {
    static const QSet<QString> names{"script", "style", "title"};
    return names;
}

/// An element that a sloppy page leaves open and the next of its kind ends: the kinds it ends, and the
/// elements beyond which it ends nothing.
struct ImpliedEnd {
    QSet<QString> ends;
    QSet<QString> within;
};

const ImpliedEnd* ImpliedEndOf(const QString& name) {
    static const ImpliedEnd item{{"li"}, {"ul", "ol"}};
    static const ImpliedEnd term{{"dt", "dd"}, {"dl"}};
    static const ImpliedEnd row{{"tr"}, {"table"}};
    static const ImpliedEnd cell{{"td", "th"}, {"tr", "table"}};
    static const ImpliedEnd section{{"thead", "tbody", "tfoot"}, {"table"}};
    static const ImpliedEnd option{{"option"}, {"select"}};
    if (name == QLatin1String("li")) {
        return &item;
    }
    if (name == QLatin1String("dt") || name == QLatin1String("dd")) {
        return &term;
    }
    if (name == QLatin1String("tr")) {
        return &row;
    }
    if (name == QLatin1String("td") || name == QLatin1String("th")) {
        return &cell;
    }
    if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot")) {
        return &section;
    }
    if (name == QLatin1String("option")) {
        return &option;
    }
    return nullptr;
}

/// A character reference at `at` ("&amp;", "&#233;", "&#xE9;") read into `text`; the characters it took,
/// 0 when it is none.
qsizetype ReadReference(const QString& html, qsizetype at, QString& text) {
    const qsizetype end = html.indexOf(QLatin1Char(';'), at);
    if (end < 0 || end - at > 10) {
        return 0;
    }
    const QString name = html.mid(at + 1, end - at - 1);
    static const QHash<QString, QString> named{{"amp", "&"},   {"lt", "<"},         {"gt", ">"},
                                               {"quot", "\""}, {"apos", "'"},       {"nbsp", QString(QChar::Nbsp)},
                                               {"shy", ""},    {"mdash", "\u2014"}, {"ndash", "\u2013"}};
    if (const auto found = named.constFind(name); found != named.constEnd()) {
        text += *found;
        return end - at + 1;
    }
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
        const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && QChar::isPrint(char32_t(code))) {
            text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
            return end - at + 1;
        }
    }
    return 0;
}

/// One pass over the tags of a page: how deep its elements and tables go and how many cells it has, and
/// its text when asked for. A scan for the bounds alone stops once one is passed.
class Scan {
  public:
    Scan(const QString& html, bool wantText) : html_(html), wantText_(wantText) { Run(); }

    int deepest = 0;
    int deepestTables = 0;
    int cells = 0;
    QString text;

  private:
    bool Passed() const { return deepest > kDeepestNesting || deepestTables > kDeepestTables || cells > kMostCells; }

    void Run() {
        const qsizetype n = html_.size();
        qsizetype i = 0;
        while (i < n && (wantText_ || !Passed())) {
            if (html_[i] != QLatin1Char('<')) {
                qsizetype next = html_.indexOf(QLatin1Char('<'), i);
                if (next < 0) {
                    next = n;
                }
                if (wantText_) {
                    AddText(i, next);
                }
                i = next;
                continue;
            }
            i = Tag(i);
        }
    }

    /// Reads the tag (or comment, or declaration) that begins at `at`; where the markup goes on.
    qsizetype Tag(qsizetype at) {
        const qsizetype n = html_.size();
        if (html_.mid(at, 4) == QLatin1String("<!--")) {
            const qsizetype end = html_.indexOf(QLatin1String("-->"), at + 4);
            return end < 0 ? n : end + 3;
        }
        if (at + 1 < n && (html_[at + 1] == QLatin1Char('!') || html_[at + 1] == QLatin1Char('?'))) {
            const qsizetype end = html_.indexOf(QLatin1Char('>'), at);
            return end < 0 ? n : end + 1;
        }
        const bool closing = at + 1 < n && html_[at + 1] == QLatin1Char('/');
        const qsizetype nameAt = at + (closing ? 2 : 1);
        qsizetype nameEnd = nameAt;
        while (nameEnd < n && html_[nameEnd].isLetterOrNumber() && html_[nameEnd].unicode() < 128) {
            ++nameEnd;
        }
        if (nameEnd == nameAt || !html_[nameAt].isLetter()) {
            if (wantText_) {
                AddText(at, at + 1);  // a "<" that begins no tag
            }
            return at + 1;
        }
        const QString name = html_.mid(nameAt, nameEnd - nameAt).toLower();
        // The tag ends at the first ">" outside a quoted attribute value.
        qsizetype end = nameEnd;
        QChar quote;
        for (; end < n; ++end) {
            const QChar c = html_[end];
            if (!quote.isNull()) {
                if (c == quote) {
                    quote = QChar();
                }
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
        }
        const bool selfClosing = end > nameEnd && end < n && html_[end - 1] == QLatin1Char('/');
        const qsizetype after = end < n ? end + 1 : n;
        if (closing) {
            Close(name);
            return after;
        }
        Open(name, selfClosing);
        if (!selfClosing && IsOneOf(name, HiddenElements())) {
            // What a script or a style holds is read as neither tags nor text, up to its end tag.
            const qsizetype endTag = html_.indexOf(QLatin1String("</") + name, after, Qt::CaseInsensitive);
            return endTag < 0 ? n : endTag;
        }
        return after;
    }

    void Open(const QString& name, bool selfClosing) {
        if (const ImpliedEnd* implied = ImpliedEndOf(name)) {
            const qsizetype end = TopmostOf(implied->ends);
            if (end > TopmostOf(implied->within)) {
                PopTo(end);
            }
        }
        if (IsOneOf(name, LineElements()) && !blocks_.empty() && open_[blocks_.back()] == QLatin1String("p")) {
            PopTo(blocks_.back());  // a block ends the paragraph it stands in
        }
        if (name == QLatin1String("td") || name == QLatin1String("th")) {
            ++cells;
            Separate(QLatin1Char('\t'));
        } else if (name == QLatin1String("br")) {
            text += QLatin1Char('\n');
            space_ = false;
        } else if (IsOneOf(name, LineElements())) {
            Separate(QLatin1Char('\n'));
        }
        if (selfClosing || IsOneOf(name, VoidElements())) {
            return;
        }
        const qsizetype at = static_cast<qsizetype>(open_.size());
        open_.push_back(name);
        openAt_[name].push_back(at);
        if (!IsOneOf(name, InlineElements())) {
            blocks_.push_back(at);
        }
        deepest = std::max(deepest, static_cast<int>(open_.size()));
        if (name == QLatin1String("table")) {
            deepestTables = std::max(deepestTables, ++tables_);
        } else if (name == QLatin1String("pre")) {
            ++pre_;
        }
    }

    void Close(const QString& name) {
        const qsizetype at = TopmostOf(name);
        if (at < 0) {
            return;
        }
        PopTo(at);
        if (IsOneOf(name, LineElements())) {
            Separate(QLatin1Char('\n'));
        }
    }

    /// Where the innermost open element of that name stands; -1 when none is open.
    qsizetype TopmostOf(const QString& name) const {
        const auto found = openAt_.constFind(name);
        return found == openAt_.constEnd() || found->empty() ? -1 : found->back();
    }

    qsizetype TopmostOf(const QSet<QString>& names) const {
        qsizetype topmost = -1;
        for (const QString& name : names) {
            topmost = std::max(topmost, TopmostOf(name));
        }
        return topmost;
    }

    /// Ends the element open at `index` with every element inside it.
    void PopTo(qsizetype index) {
        while (static_cast<qsizetype>(open_.size()) > index) {
            const QString& name = open_.back();
            if (name == QLatin1String("table")) {
                --tables_;
            } else if (name == QLatin1String("pre")) {
                --pre_;
            }
            openAt_[name].pop_back();
            if (!blocks_.empty() && blocks_.back() == static_cast<qsizetype>(open_.size()) - 1) {
                blocks_.pop_back();
            }
            open_.pop_back();
        }
    }

    /// Ends the text's line, or begins a cell, unless the line is still empty.
    void Separate(QChar separator) {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
            text += separator;
        }
        space_ = false;
    }

    void AddText(qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (html_[i] == QLatin1Char('&')) {
                QString character;
                if (const qsizetype taken = ReadReference(html_, i, character); taken > 0) {
                    for (const QChar c : character) {
                        Put(c);
                    }
                    i += taken - 1;
                    continue;
                }
            }
            Put(html_[i]);
        }
    }

    void Put(QChar c) {
        if (pre_ == 0 && c.isSpace()) {
            space_ = true;
            return;
        }
        if (space_ && !text.isEmpty() && !text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\t'))) {
            text += QLatin1Char(' ');
        }
        space_ = false;
        text += c;
    }

    const QString& html_;
    const bool wantText_;
    std::vector<QString> open_;
    /// Where in `open_` the elements of each name stand, innermost last, and the elements that are not
    /// inline: what the page leaves open is found without a walk down `open_`, which a page of many tags
    /// left open would make take a time that grows with the square of its length.
    QHash<QString, std::vector<qsizetype>> openAt_;
    std::vector<qsizetype> blocks_;
    int tables_ = 0;
    int pre_ = 0;
    bool space_ = false;  ///< blanks met since the last character written
};

}  // namespace

QString WhyNotLaidOut(const QString& html) {
    if (html.size() > kLongestLaidOut) {
        return QStringLiteral("it is longer than %1 characters")
            .arg(QLocale(QLocale::English).toString(kLongestLaidOut));
    }
    const Scan scan(html, false);
    if (scan.deepest > kDeepestNesting) {
        return QStringLiteral("its markup is nested more than %1 deep").arg(kDeepestNesting);
    }
    if (scan.deepestTables > kDeepestTables) {
        return QStringLiteral("its tables are nested more than %1 deep").arg(kDeepestTables);
    }
    if (scan.cells > kMostCells) {
        return QStringLiteral("its tables hold more than %1 cells").arg(kMostCells);
    }
    return {};
}

QString TextOf(const QString& html) {
    QString text = Scan(html, true).text;
    while (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text;
}

}  // namespace ErratumMarkup
