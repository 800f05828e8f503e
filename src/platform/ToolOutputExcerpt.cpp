#include "platform/ToolOutputExcerpt.h"

#include <algorithm>

namespace platform {

QString ToolOutputExcerpt(const QString& output) {
    const qsizetype size = output.size();
    // The line end that closes the output closes its last line: it starts no line of its own.
    const qsizetype textEnd = output.endsWith(QLatin1Char('\n')) ? size - 1 : size;
    if (size <= kExcerptCharacters && output.count(QLatin1Char('\n')) - (size - textEnd) < kExcerptLines) {
        return output;
    }
    const qsizetype windowStart = size - std::min(size, kExcerptCharacters);
    // The earliest line start within the window that leaves no more lines than the bound.
    qsizetype start = -1;
    qsizetype lines = 0;
    for (qsizetype i = textEnd - 1; i >= std::max<qsizetype>(windowStart - 1, 0) && lines < kExcerptLines; --i) {
        if (output.at(i) == QLatin1Char('\n')) {
            start = i + 1;
            ++lines;
        }
    }
    if (start < 0) {
        // The last line is longer than the whole bound: its end, never half of a character made of two.
        start = windowStart;
        if (start < size && output.at(start).isLowSurrogate()) {
            ++start;
        }
    }
    return QStringLiteral("(The output's first %1 characters are left out: its end follows.)").arg(start) +
           QLatin1Char('\n') + output.mid(start);
}

QString StoppedRunReport(const ShellResult& run) {
    const QString why = run.WhyStopped();
    if (why.isEmpty() || run.output.isEmpty()) {
        return why;
    }
    return why + QLatin1Char('\n') + ToolOutputExcerpt(run.output);
}

}  // namespace platform
