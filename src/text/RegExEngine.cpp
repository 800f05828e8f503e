/*
 * Compiles a pattern into a QRegularExpression with the engine's options, then replaces every
 * match using a replacement that has been cut into literal runs and group numbers. With UTF-8 off,
 * the pattern, target and replacement each become one Latin-1 character per UTF-8 byte before PCRE
 * sees them, and the result is turned back. compiledAsUtf8_ fixes that mode at Compile time. A
 * failed Compile drops the pattern, so ReplaceAll then hands back its target.
 */
#include "text/RegExEngine.h"

#include <QRegularExpressionMatchIterator>
#include <variant>
#include <vector>

namespace {

// Byte mode (CompileOptionUTF8 off): each UTF-8 byte of a text becomes one Latin-1 character, so that PCRE
// sees one character per byte; the result is turned back the same way.
QString BytesAsCharacters(const QString& text) {
    return QString::fromLatin1(text.toUtf8());
}
QString CharactersAsBytes(const QString& text) {
    return QString::fromUtf8(text.toLatin1());
}

// A replacement text cut into literal runs and group numbers.
using ReplacementPiece = std::variant<QString, int>;

std::vector<ReplacementPiece> ParseReplacement(const QString& replacement) {
    std::vector<ReplacementPiece> pieces;
    QString literal;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        // Only a backslash followed by 1 to 9 names a group; a trailing backslash or "\0" stays
        // literal. For example, "ϛ\1" gives the pieces {"ϛ", 1}.
        if (c == u'\\' && i + 1 < replacement.size()) {
            const QChar next = replacement.at(i + 1);
            if (next >= u'1' && next <= u'9') {
                if (!literal.isEmpty()) {
                    pieces.emplace_back(literal);
                    literal.clear();
                }
                // Only one digit is read, so "\12" is group 1 followed by a literal "2".
                pieces.emplace_back(next.unicode() - u'0');
                ++i;
                continue;
            }
        }
        literal.append(c);
    }
    if (!literal.isEmpty()) {
        pieces.emplace_back(literal);
    }
    return pieces;
}

}  // namespace

bool RegExEngine::Compile(const QString& pattern) {
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (CompileOptionUTF8) {
        options |= QRegularExpression::UseUnicodePropertiesOption;
    }
    if (CompileOptionCaseLess) {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    if (CompileOptionDotAll) {
        options |= QRegularExpression::DotMatchesEverythingOption;
    }
    if (CompileOptionUngreedy) {
        options |= QRegularExpression::InvertedGreedinessOption;
    }
    if (CompileOptionMultiline) {
        options |= QRegularExpression::MultilineOption;
    }

    // In byte mode the pattern is converted too, so a non-ASCII literal in it matches its UTF-8
    // bytes in the converted target.
    QRegularExpression candidate(CompileOptionUTF8 ? pattern : BytesAsCharacters(pattern), options);
    if (!candidate.isValid()) {  // isValid() compiles the pattern
        compiled_ = QRegularExpression();
        hasPattern_ = false;
        errorString_ = candidate.errorString();
        return false;
    }
    compiled_ = std::move(candidate);
    hasPattern_ = true;
    // ReplaceAll converts the target and replacement by this recorded mode, not by the current
    // option, which may have changed since this Compile.
    compiledAsUtf8_ = CompileOptionUTF8;
    errorString_.clear();
    return true;
}

QString RegExEngine::ReplaceAll(const QString& target, const QString& replacement) const {
    if (!hasPattern_) {
        return target;
    }
    const QString subject = compiledAsUtf8_ ? target : BytesAsCharacters(target);
    const std::vector<ReplacementPiece> pieces =
        ParseReplacement(compiledAsUtf8_ ? replacement : BytesAsCharacters(replacement));

    QString result;
    result.reserve(subject.size());
    qsizetype copiedUpTo = 0;
    bool matched = false;
    QRegularExpressionMatchIterator it = compiled_.globalMatch(subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        matched = true;
        // Copies the unmatched stretch from the end of the previous match (0 at first) up to this
        // match's start.
        result.append(QStringView(subject).mid(copiedUpTo, match.capturedStart() - copiedUpTo));
        for (const ReplacementPiece& piece : pieces) {
            if (const QString* literal = std::get_if<QString>(&piece)) {
                result.append(*literal);
            } else {
                const int group = std::get<int>(piece);
                // A group above the last index captured in this match inserts nothing.
                if (group <= match.lastCapturedIndex()) {
                    result.append(match.capturedView(group));  // empty for a group that took no part
                }
            }
        }
        copiedUpTo = match.capturedEnd();
    }
    // Returning here also skips the byte-mode round trip.
    if (!matched) {
        return target;  // no match: the target as it was passed
    }
    // The text after the last match.
    result.append(QStringView(subject).mid(copiedUpTo));
    return compiledAsUtf8_ ? result : CharactersAsBytes(result);
}
