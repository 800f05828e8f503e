#include "platform/ToolOutputExcerpt.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using platform::kExcerptCharacters;
using platform::kExcerptLines;
using platform::ToolOutputExcerpt;

QString NumberedLines(int count) {
    QString text;
    for (int i = 1; i <= count; ++i) {
        text += QStringLiteral("line %1 of the tool's output\n").arg(i);
    }
    return text;
}

qsizetype LineCount(const QString& text) {
    return text.count(QLatin1Char('\n')) + (text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? 0 : 1);
}

TEST(ToolOutputExcerpt, KeepsShortOutputWholeAndTheEndOfLongOutputFromALineStart) {
    QString pairs;
    for (int i = 0; i < 3001; ++i) {
        pairs += QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    }
    const struct {
        const char* name;
        QString output;
        bool whole;
        QString lastLine;  ///< the end the excerpt shows
        bool fromLineStart;
    } cases[] = {
        {"empty", QString(), true, QString(), true},
        {"one line", QStringLiteral("stub ran\n"), true, QStringLiteral("stub ran\n"), true},
        {"as many lines as are kept", NumberedLines(kExcerptLines), true,
         QStringLiteral("line %1 of the tool's output\n").arg(kExcerptLines), true},
        {"one line more", NumberedLines(kExcerptLines + 1), false,
         QStringLiteral("line %1 of the tool's output\n").arg(kExcerptLines + 1), true},
        {"a runaway tool's megabytes, then its error",
         NumberedLines(100000) + QStringLiteral("Error: the last line, without a line end"), false,
         QStringLiteral("Error: the last line, without a line end"), true},
        {"long lines", QString(300, QLatin1Char('a')).append(QLatin1Char('\n')).repeated(100), false,
         QString(300, QLatin1Char('a')).append(QLatin1Char('\n')), true},
        {"a single enormous line", QString(1 << 20, QLatin1Char('x')) + QStringLiteral("END"), false,
         QStringLiteral("xxxEND"), false},
        {"a single enormous line of characters made of two units", pairs + QLatin1Char('\n'), false,
         QString::fromUtf8("\xF0\x9F\x98\x80\n"), false},
        {"invalid UTF-8", QString::fromUtf8(QByteArray("bad \xff\xfe bytes \xc3\n").repeated(5000) + "end \xe2\x82"),
         false, QString::fromUtf8("end \xe2\x82"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString excerpt = ToolOutputExcerpt(c.output);
        EXPECT_TRUE(excerpt.endsWith(c.lastLine)) << excerpt.right(200).toStdString();
        if (c.whole) {
            EXPECT_EQ(excerpt, c.output);
            continue;
        }
        // A line that says how much was left out, then an end of the output as it was.
        const qsizetype noteEnd = excerpt.indexOf(QLatin1Char('\n'));
        ASSERT_GT(noteEnd, 0);
        const QString note = excerpt.left(noteEnd);
        const QString kept = excerpt.mid(noteEnd + 1);
        const qsizetype leftOut = c.output.size() - kept.size();
        EXPECT_EQ(note,
                  QStringLiteral("(The output's first %1 characters are left out: its end follows.)").arg(leftOut));
        EXPECT_TRUE(c.output.endsWith(kept));
        EXPECT_GT(leftOut, 0);
        EXPECT_LE(kept.size(), kExcerptCharacters);
        EXPECT_LE(LineCount(kept), kExcerptLines);
        if (c.fromLineStart) {
            EXPECT_EQ(c.output.at(leftOut - 1), QLatin1Char('\n'));
            // As many of the last lines as the bounds let in: the line before did not fit.
            const qsizetype before = c.output.lastIndexOf(QLatin1Char('\n'), leftOut - 2) + 1;
            const QString oneMore = c.output.mid(before);
            EXPECT_TRUE(oneMore.size() > kExcerptCharacters || LineCount(oneMore) > kExcerptLines);
        }
        // Never half of a character: the excerpt goes to UTF-8 and back unchanged.
        EXPECT_EQ(QString::fromUtf8(excerpt.toUtf8()), excerpt);
    }
}

}  // namespace
