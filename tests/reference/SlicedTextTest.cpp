// Long texts in the reference windows' text areas: put in a slice at a time from the event loop, a long line
// laid out in bounded blocks, and the text read and copied as it was given.
#include "reference/SlicedText.h"

#include <gtest/gtest.h>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

/// Words with blanks between them, `length` characters in all.
QString Words(qsizetype length) {
    // The 34 characters repeat with a blank after each word and are cut to length: Words(40) gives
    // one whole copy and then "amo am".
    static const QString kWords = QStringLiteral("amo amas amat amamus amatis amant ");
    QString text;
    // The loop may pass length by up to 33 characters before truncate, so room for one copy more
    // avoids a second allocation.
    text.reserve(length + kWords.size());
    while (text.size() < length) {
        text += kWords;
    }
    text.truncate(length);
    return text;
}

/// The text area, with what copying a selection gives in reach.
class View : public SlicedTextEdit {
  public:
    using SlicedTextEdit::createMimeDataFromSelection;
};

/// The view's text once it is all in.
QString ShownWhole(View& view) {
    // Waits at most a minute for the view to put in its last slice, so a fill that never ends
    // fails the expectation rather than hanging.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.Filling(); }, 60000));
    return view.Text();
}

qsizetype LongestBlock(const QTextDocument& document) {
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // block.length() counts the block's closing separator, so one is taken off: a block
        // holding "amo" gives 3.
        longest = std::max<qsizetype>(longest, block.length() - 1);
    }
    return longest;
}

TEST(SlicedText, EveryTextIsShownAsGiven) {
    QString manyLines;
    for (int i = 0; i < 20000; ++i) {
        manyLines += QStringLiteral("word%1\n  a definition of it\n\n").arg(i);
    }
    // With kLongestBlock - 1 x's first, the surrogate pair takes the last place of a block and the
    // first place of the next, so a cut at the block length would split it.
    QString pairAtTheEdge(SlicedText::kLongestBlock - 1, QLatin1Char('x'));
    pairAtTheEdge += QString::fromUcs4(U"\U0001D49C") + QString(10, QLatin1Char('y'));
    // The combining accent comes right after kLongestBlock letters, where a cut would leave it
    // alone at the start of a block, apart from the letter it marks.
    QString markAtTheEdge(SlicedText::kLongestBlock, QLatin1Char('e'));
    markAtTheEdge += QChar(0x0301) + QStringLiteral("tail");
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"nothing", QString()},
        {"one word", QStringLiteral("amo")},
        {"a line end last", QStringLiteral("amo\n")},
        {"empty lines", QStringLiteral("\n\namo\n\n")},
        {"a line as long as a block", Words(SlicedText::kLongestBlock)},
        {"a line without blanks one longer", QString(SlicedText::kLongestBlock + 1, QLatin1Char('z'))},
        {"a pair of surrogates where a block would end", pairAtTheEdge},
        {"an accent where a block would end", markAtTheEdge},
        {"a line of 300,000 characters between two others",
         QStringLiteral("amo\n") + Words(300000) + QStringLiteral("\nlast")},
        {"20,000 definitions", manyLines},
    };
    // One view serves every case, so each ShowText must replace whatever the previous case left in
    // it.
    View view;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.ShowText(c.text);
        EXPECT_EQ(ShownWhole(view), c.text);
        // Besides giving back the exact text, no block may be longer than kLongestBlock
        // characters, whether or not the text has blanks to break at.
        EXPECT_LE(LongestBlock(*view.document()), SlicedText::kLongestBlock);
    }
}

TEST(SlicedText, OnlyASliceIsPutInBeforeTheEventLoopTurns) {
    const QString line = Words(300000);
    QString lines;
    for (int i = 0; i < 20000; ++i) {
        lines += QStringLiteral("line %1\n").arg(i);
    }
    // One line without a line end and many short lines: the first slice is bounded by characters
    // in one case and by blocks in the other.
    for (const QString& text : {line, lines}) {
        View view;
        view.ShowText(text);
        EXPECT_TRUE(view.Filling());
        // Right after ShowText, before any event runs, the document holds one slice, which may
        // pass kSliceCharacters by up to kLongestBlock characters.
        EXPECT_LE(view.document()->characterCount(), SlicedText::kSliceCharacters + SlicedText::kLongestBlock);
        EXPECT_LE(view.document()->blockCount(), SlicedText::kSliceBlocks);
        EXPECT_EQ(ShownWhole(view), text);
    }
}

TEST(SlicedText, ALongLineIsCopiedWholeAndOtherTextAsBefore) {
    View view;
    // Three blocks' worth of words on one line, so the line is laid out over several blocks; with
    // "first" that makes more than 3.
    const QString line = Words(3 * SlicedText::kLongestBlock);
    view.ShowText(QStringLiteral("first\n") + line);
    ASSERT_EQ(ShownWhole(view), QStringLiteral("first\n") + line);
    ASSERT_GT(view.document()->blockCount(), 3);

    QTextCursor selection(view.document());
    selection.setPosition(2);
    // characterCount includes the closing separator, so this end lies 4 characters before the
    // text's end. The copy must give the original text from position 2 without its last 4
    // characters, with no line ends where the long line was broken into blocks.
    selection.setPosition(view.document()->characterCount() - 5, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    const std::unique_ptr<QMimeData> copied(view.createMimeDataFromSelection());
    EXPECT_EQ(copied->text(), (QStringLiteral("first\n") + line).mid(2).chopped(4));

    selection.setPosition(0);
    selection.setPosition(5, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    const std::unique_ptr<QMimeData> word(view.createMimeDataFromSelection());
    EXPECT_EQ(word->text(), QStringLiteral("first"));
    EXPECT_TRUE(word->hasHtml());  // copied as the text area always copies
}

TEST(SlicedText, TheUndoHistoryStartsAfterTheText) {
    View view;
    view.ShowText(Words(100000));
    ASSERT_EQ(ShownWhole(view), Words(100000));
    // Putting the text in leaves undo enabled with nothing to undo, so the one undo takes back
    // only the typed word.
    EXPECT_TRUE(view.document()->isUndoRedoEnabled());
    EXPECT_FALSE(view.document()->isUndoAvailable());
    view.textCursor().insertText(QStringLiteral("typed"));
    view.undo();
    EXPECT_EQ(view.Text(), Words(100000));
}

TEST(SlicedText, LinesEndWhereTheDocumentEndsThemAndASliceHoldsNoMoreOfThem) {
    const struct {
        const char* what;
        QString text;
        QString shown;
    } cases[] = {
        {"a carriage return", QStringLiteral("amo\ramas"), QStringLiteral("amo\namas")},
        {"a carriage return and a line feed, one line end", QStringLiteral("amo\r\namas\r\n"),
         QStringLiteral("amo\namas\n")},
        {"a paragraph separator", QString::fromUtf8("amo\u2029amas"), QStringLiteral("amo\namas")},
        {"the marks of a frame's edges", QString::fromUtf8("amo\ufdd0amas\ufdd1amat"),
         QStringLiteral("amo\namas\namat")},
        {"a line of words between carriage returns", QStringLiteral("amo\r") + Words(10000) + QStringLiteral("\rlast"),
         QStringLiteral("amo\n") + Words(10000) + QStringLiteral("\nlast")},
    };
    View view;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.ShowText(c.text);
        EXPECT_EQ(ShownWhole(view), c.shown);
    }
    // Bare line ends bound the first slice too: 300,000 of them are still being put in after
    // ShowText, with at most kSliceBlocks blocks so far.
    for (const QChar lineEnd : {QChar(u'\r'), QChar(0x2029)}) {
        View fresh;
        fresh.ShowText(QString(300000, lineEnd));
        EXPECT_TRUE(fresh.Filling());
        EXPECT_LE(fresh.document()->blockCount(), SlicedText::kSliceBlocks);
    }
}

TEST(SlicedText, NoMoreLinesAreShownThanTheMost) {
    const QString note =
        QStringLiteral("(The rest of the text is not shown: it is longer than %1 lines.)").arg(SlicedText::kMostBlocks);
    const struct {
        const char* what;
        QString text;
        QString shown;
    } cases[] = {
        {"as many lines as are shown", QStringLiteral("amo\n").repeated(SlicedText::kMostBlocks - 1) + "amo",
         QStringLiteral("amo\n").repeated(SlicedText::kMostBlocks - 1) + "amo"},
        {"a tool's 3 MB of carriage returns", QString(3'000'000, QLatin1Char('\r')),
         QStringLiteral("\n").repeated(SlicedText::kMostBlocks) + note},
        {"one line more", QStringLiteral("amo\n").repeated(SlicedText::kMostBlocks) + "amas",
         QStringLiteral("amo\n").repeated(SlicedText::kMostBlocks) + note},
    };
    View view;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.ShowText(c.text);
        EXPECT_EQ(ShownWhole(view), c.shown);
        // The note is the one block allowed beyond kMostBlocks.
        EXPECT_LE(view.document()->blockCount(), SlicedText::kMostBlocks + 1);
    }
}

}  // namespace
