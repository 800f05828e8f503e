/*
 * Checks the excerpt of a tool's output that message boxes show. Short output is kept whole. Long
 * output is cut to its end under a bound of characters and one of lines, from a line start where a
 * whole line fits, after a note saying how many characters were left out. Characters that would
 * act by their code, controls and bidi marks, are shown as their code point and then count at that
 * size. Lines are counted as a plain-text message box breaks them, and the reports put why a run
 * failed before the excerpt of what it wrote.
 */
#include "platform/ToolOutputExcerpt.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMessageBox>
#include <QStringList>

namespace {

using platform::kExcerptCharacters;
using platform::kExcerptLines;
using platform::RunReport;
using platform::ShellResult;
using platform::StoppedRunReport;
using platform::ToolOutputExcerpt;
using platform::WhyItFailed;

// Each line is numbered from 1 and ended by a line feed, so a case can name its last line exactly.
QString NumberedLines(int count) {
    QString text;
    for (int i = 1; i <= count; ++i) {
        text += QStringLiteral("line %1 of the tool's output\n").arg(i);
    }
    return text;
}

qsizetype LineCount(const QString& text) {
    // A last line without a line end counts as one more line and empty text has none: "a\nb" has
    // one line feed and no final end, so 2.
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
        // True where the excerpt must equal the output, with no note.
        bool whole;
        QString lastLine;  ///< the end the excerpt shows
        // False where even the last line alone is over the character bound, so the kept end starts
        // inside a line.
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
        // What the note must count: the output's length less the kept end, in QString units.
        const qsizetype leftOut = c.output.size() - kept.size();
        EXPECT_EQ(note,
                  QStringLiteral("(The output's first %1 characters are left out: its end follows.)").arg(leftOut));
        EXPECT_TRUE(c.output.endsWith(kept));
        EXPECT_GT(leftOut, 0);
        EXPECT_LE(kept.size(), kExcerptCharacters);
        EXPECT_LE(LineCount(kept), kExcerptLines);
        if (c.fromLineStart) {
            // The character just before the kept part must be a line feed, so the kept part begins
            // a line.
            EXPECT_EQ(c.output.at(leftOut - 1), QLatin1Char('\n'));
            // As many of the last lines as the bounds let in: the line before did not fit.
            const qsizetype before = c.output.lastIndexOf(QLatin1Char('\n'), leftOut - 2) + 1;
            const QString oneMore = c.output.mid(before);
            // That one more line must break a bound, or the cut was tighter than needed.
            EXPECT_TRUE(oneMore.size() > kExcerptCharacters || LineCount(oneMore) > kExcerptLines);
        }
        // Never half of a character: the excerpt goes to UTF-8 and back unchanged.
        EXPECT_EQ(QString::fromUtf8(excerpt.toUtf8()), excerpt);
    }
}

TEST(ToolOutputExcerpt, ShowsEveryCharacterThatWouldActByItsCode) {
    const struct {
        const char* name;
        QString output;
        QString shown;
    } cases[] = {
        {"a name reversed by a bidi override", QString::fromUtf8("\u202efdp.exe"), "<U+202E>fdp.exe"},
        {"every bidi control",
         QString::fromUtf8("a\u200e\u200f\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069\u061cb"),
         "a<U+200E><U+200F><U+202A><U+202B><U+202C><U+202D><U+2066><U+2067><U+2068><U+2069><U+061C>b"},
        {"a terminal's colours", "\x1b[31mError\x1b[0m", "<U+001B>[31mError<U+001B>[0m"},
        {"NUL, the bell, a backspace and DEL", QString::fromLatin1("a\0b\x07\x08\x7f", 6),
         "a<U+0000>b<U+0007><U+0008><U+007F>"},
        {"the other controls Qt's label does not break at",
         QString::fromUtf8("a\x0b"
                           "b\x0c"
                           "c\u0085d\u009be"),
         "a<U+000B>b<U+000C>c<U+0085>d<U+009B>e"},
        {"the marks Qt's text layout breaks at as a frame's edges", QString::fromUtf8("a\ufdd0b\ufdd1c"),
         "a<U+FDD0>b<U+FDD1>c"},
        {"line breaks and tabs stay as they are", QString::fromUtf8("a\tb\r\nc\rd\u2028e\u2029f\n"),
         QString::fromUtf8("a\tb\r\nc\rd\u2028e\u2029f\n")},
        {"letters of every script stay as they are",
         QString::fromUtf8("caf\u00e9 \u03bb\u03cc\u03b3\u03bf\u03c2 \u8f9e\u66f8 \xF0\x9F\x98\x80"),
         QString::fromUtf8("caf\u00e9 \u03bb\u03cc\u03b3\u03bf\u03c2 \u8f9e\u66f8 \xF0\x9F\x98\x80")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each such character becomes "<U+" with four capital hex digits and ">", while line
        // breaks, tabs and letters pass unchanged.
        EXPECT_EQ(ToolOutputExcerpt(c.output), c.shown);
    }
    // Shown so, a character takes the room of its code: 600 escapes are more than the bound.
    const QString excerpt = ToolOutputExcerpt(QString(600, QChar(0x1b)));
    EXPECT_TRUE(excerpt.startsWith(QStringLiteral("(The output's first 100 characters are left out")))
        << excerpt.left(80).toStdString();
    // Each escape shows as 8 characters: the end kept is 500 escapes, 4000 characters, and the
    // note counts the 100 input characters before them.
    EXPECT_TRUE(excerpt.endsWith(QStringLiteral("\n") + QStringLiteral("<U+001B>").repeated(500)));
}

/// The height of a message box that shows the text (as the program's message boxes do), in lines of its font.
double MessageBoxLines(const QString& text) {
    // Plain text keeps the box from reading the excerpt as rich text; the size hint's height over
    // the font's line spacing gives the height in lines.
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    return box.sizeHint().height() / static_cast<double>(QFontMetrics(box.font()).lineSpacing());
}

TEST(ToolOutputExcerpt, CountsLinesAsTheMessageBoxBreaksThem) {
    const struct {
        const char* name;
        QString lineEnd;
    } breaks[] = {
        {"LF", QStringLiteral("\n")},
        {"CR", QStringLiteral("\r")},
        {"CR LF", QStringLiteral("\r\n")},
        {"line separator", QString(QChar(0x2028))},
        {"paragraph separator", QString(QChar(0x2029))},
    };
    for (const auto& b : breaks) {
        SCOPED_TRACE(b.name);
        // As many lines as are kept: whole, "\r\n" counting once.
        const QString within = (QStringLiteral("x") + b.lineEnd).repeated(kExcerptLines);
        EXPECT_EQ(ToolOutputExcerpt(within), within);
        // Thousands of short lines: the last ones, as many as are kept, from a line start.
        const QString many = QStringLiteral("first") + (QStringLiteral("x") + b.lineEnd).repeated(2000) + "last";
        const QString excerpt = ToolOutputExcerpt(many);
        const QString kept = excerpt.mid(excerpt.indexOf(QLatin1Char('\n')) + 1);
        // "first" and all but the last kExcerptLines - 1 short lines are cut, and "last", with no
        // line end, ends the kept part.
        EXPECT_EQ(kept, (QStringLiteral("x") + b.lineEnd).repeated(kExcerptLines - 1) + "last");
        // The box stays about as tall as its lines: a few more for the note, the margins and the button.
        EXPECT_LT(MessageBoxLines(QStringLiteral("The tool failed.\n") + excerpt), kExcerptLines + 8);
        // Three million line ends with nothing between them must still give a box under the bound
        // plus eight lines.
        EXPECT_LT(MessageBoxLines(ToolOutputExcerpt(b.lineEnd.repeated(3'000'000))), kExcerptLines + 8);
    }
}

TEST(ToolOutputExcerpt, ARunIsReportedByWhyItFailedThenByWhatItWrote) {
    ShellResult stopped;
    stopped.started = true;
    stopped.timedOut = true;
    stopped.timeLimitMs = 1500;
    stopped.output = QStringLiteral("working\n");
    ShellResult silent = stopped;
    silent.output.clear();
    ShellResult failed;
    failed.started = true;
    failed.exitCode = 1;
    failed.output = QString::fromUtf8("Error: \u202efdp.exe\n");
    ShellResult wordless;
    wordless.started = true;
    wordless.exitCode = 1;
    // Only started and output are set, and the report reads this run as a crash.
    ShellResult crashed;
    crashed.started = true;
    crashed.output = QStringLiteral("Segmentation fault\n");
    ShellResult succeeded;
    succeeded.started = true;
    succeeded.exitCode = 0;
    succeeded.output = QStringLiteral("Pages: 3\n");
    // Not started, so the reason says it could not start and the report adds what was written.
    ShellResult missing;
    missing.output = QStringLiteral("execve: No such file or directory");
    ShellResult untied;
    untied.untied = true;
    // An untied run's output already says why; it is both the reason and the whole report, with
    // nothing added.
    untied.output = QStringLiteral("The program was not started: ") + QString::fromLatin1(platform::kUntiedReason);
    const QString why = QStringLiteral("The program was stopped: it had not ended within 1.5 seconds.");
    const struct {
        const char* name;
        ShellResult run;
        QString failed;
        QString report;
        QString stoppedReport;
    } cases[] = {
        {"stopped after writing", stopped, why, why + "\nworking\n", why + "\nworking\n"},
        {"stopped before writing", silent, why, why, why},
        {"ended by itself", failed, "The program ended with exit code 1.",
         "The program ended with exit code 1.\nError: <U+202E>fdp.exe\n", ""},
        {"ended by itself without a word", wordless, "The program ended with exit code 1.",
         "The program ended with exit code 1.", ""},
        {"crashed", crashed, "The program crashed or was killed.",
         "The program crashed or was killed.\nSegmentation fault\n", ""},
        {"ended well", succeeded, "", "Pages: 3\n", ""},
        {"not started", missing, "The program could not be started.",
         "The program could not be started.\nexecve: No such file or directory", ""},
        {"not tied to the program's end", untied, untied.output, untied.output, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // WhyItFailed gives the reason alone; RunReport adds a line end and the excerpt when there
        // is output.
        EXPECT_EQ(WhyItFailed(c.run), c.failed);
        EXPECT_EQ(RunReport(c.run), c.report);
        EXPECT_EQ(StoppedRunReport(c.run), c.stoppedReport);
    }
}

}  // namespace
