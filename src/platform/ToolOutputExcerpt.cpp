#include "platform/ToolOutputExcerpt.h"

namespace platform {

namespace {

/// A character at which a message's label starts a new line ("\r\n" together makes one break).
bool IsLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

/// A character that would act rather than show: the controls of a terminal (escape sequences, NUL, the
/// bell), those that reorder the text around them ("\u202efdp.exe" reads "exe.pdf"), and the two marks Qt's
/// text layout takes for the edges of a frame, which break the line. The tab stays: it shows as a blank.
bool IsShownByItsCode(char16_t c) {
    return (c < 0x20 && c != u'\t' && !IsLineBreak(c)) || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E ||
           c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFDD0 || c == 0xFDD1;
}

/// What such a character is shown as: "<U+202E>".
QString CodeOf(char16_t c) {
    return QStringLiteral("<U+%1>").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}
constexpr qsizetype kCodeLength = 8;

/// The text as a message shows it: every character that would act shown by its code.
QString Shown(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        if (IsShownByItsCode(c.unicode())) {
            shown += CodeOf(c.unicode());
        } else {
            shown += c;
        }
    }
    return shown;
}

/// One unit of the output, read backwards from its end: a line break, or a character as it is shown.
struct Unit {
    qsizetype length;  ///< in UTF-16 units of the output
    qsizetype shown;   ///< in characters of the message
    bool lineBreak;
};

Unit UnitEndingAt(const QString& output, qsizetype end) {
    const char16_t last = output.at(end - 1).unicode();
    if (last == u'\n' && end >= 2 && output.at(end - 2) == QLatin1Char('\r')) {
        return {2, 2, true};
    }
    if (IsLineBreak(last)) {
        return {1, 1, true};
    }
    if (QChar::isLowSurrogate(last) && end >= 2 && output.at(end - 2).isHighSurrogate()) {
        return {2, 2, false};
    }
    return {1, IsShownByItsCode(last) ? kCodeLength : 1, false};
}

}  // namespace

QString ToolOutputExcerpt(const QString& output) {
    const qsizetype size = output.size();
    // The line break that closes the output closes its last line: it starts no line of its own.
    qsizetype textEnd = size;
    if (const Unit last = size > 0 ? UnitEndingAt(output, size) : Unit{0, 0, false}; last.lineBreak) {
        textEnd -= last.length;
    }
    qsizetype shown = size - textEnd;
    qsizetype lines = 1;
    // The earliest line start that leaves no more characters nor lines than the bounds; -1 for none.
    qsizetype lineStart = -1;
    qsizetype at = textEnd;
    while (at > 0) {
        const Unit unit = UnitEndingAt(output, at);
        if (unit.lineBreak) {
            lineStart = at;
            if (++lines > kExcerptLines) {
                break;
            }
        }
        if (shown + unit.shown > kExcerptCharacters) {
            break;
        }
        shown += unit.shown;
        at -= unit.length;
    }
    if (at == 0) {
        return Shown(output);
    }
    // Without a line start in reach, the last line is longer than the whole bound: its end, from a whole
    // character.
    const qsizetype start = lineStart >= 0 ? lineStart : at;
    return QStringLiteral("(The output's first %1 characters are left out: its end follows.)").arg(start) +
           QLatin1Char('\n') + Shown(QStringView(output).mid(start));
}

QString WhyItFailed(const ShellResult& run) {
    if (run.untied) {
        return run.output;
    }
    if (!run.started) {
        return QStringLiteral("The program could not be started.");
    }
    if (const QString stopped = run.WhyStopped(); !stopped.isEmpty()) {
        return stopped;
    }
    if (run.exitCode == -1) {
        return QStringLiteral("The program crashed or was killed.");
    }
    return run.exitCode == 0 ? QString() : QStringLiteral("The program ended with exit code %1.").arg(run.exitCode);
}

QString RunReport(const ShellResult& run) {
    const QString why = WhyItFailed(run);
    if (run.untied || run.output.isEmpty()) {
        return why;
    }
    return why.isEmpty() ? ToolOutputExcerpt(run.output) : why + QLatin1Char('\n') + ToolOutputExcerpt(run.output);
}

QString StoppedRunReport(const ShellResult& run) {
    return run.WhyStopped().isEmpty() ? QString() : RunReport(run);
}

}  // namespace platform
