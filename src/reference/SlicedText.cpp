#include "reference/SlicedText.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace {

/// The user state of a block that continues the line of the block before it.
constexpr int kContinuation = 0x4c4e;

/// Where the block of a long line that begins at `from` ends: after the last blank in the second half of
/// the longest block, else at the longest block, never inside a pair of surrogates or before a mark that
/// belongs to the letter before it.
qsizetype BlockEnd(const QString& text, qsizetype from) {
    const qsizetype limit = from + SlicedText::kLongestBlock;
    for (qsizetype i = limit - 1; i > from + SlicedText::kLongestBlock / 2; --i) {
        if (text[i].isSpace()) {
            return i + 1;
        }
    }
    qsizetype end = limit;
    while (end > from + 1 && (text[end].isLowSurrogate() || text[end].isMark())) {
        --end;
    }
    return end;
}

/// Where the line that begins at `from` ends: at the next character after which a text document begins a
/// new block ("\n", "\r", U+2029 and the frame marks U+FDD0 and U+FDD1; "\r\n" is one line end), or at the
/// text's end. `next` becomes where the line after it begins.
qsizetype LineEnd(const QString& text, qsizetype from, qsizetype* next) {
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) {
            *next = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? i + 2 : i + 1;
            return i;
        }
    }
    *next = text.size();
    return text.size();
}

/// The line ends between `from` and `to` that end a block continued by the next, as indexes from `from`.
std::vector<qsizetype> JoinsBetween(const QTextDocument& document, int from, int to) {
    std::vector<qsizetype> joins;
    for (QTextBlock block = document.findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.userState() == kContinuation) {
            joins.push_back(block.position() - 1 - from);
        }
    }
    return joins;
}

}  // namespace

SlicedText::SlicedText(QTextEdit* view) : QObject(view), view_(view) {
    next_.setInterval(0);
    connect(&next_, &QTimer::timeout, this, [this] { AppendSlice(); });
}

void SlicedText::Show(const QString& text) {
    next_.stop();
    text_ = text;
    at_ = 0;
    lineEnd_ = -1;
    blocks_ = 0;
    continues_ = false;
    firstBlock_ = true;
    view_->setPlainText(QString());
    // The slices are one text: the user must not undo them one by one.
    if (!filling_) {
        keepsUndo_ = view_->document()->isUndoRedoEnabled();
    }
    view_->document()->setUndoRedoEnabled(false);
    filling_ = true;
    AppendSlice();
    if (filling_) {
        next_.start();
    }
}

void SlicedText::Stop() {
    if (!filling_) {
        return;
    }
    filling_ = false;
    next_.stop();
    text_.clear();
    view_->document()->setUndoRedoEnabled(keepsUndo_);
}

void SlicedText::AppendSlice() {
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    qsizetype characters = 0;
    int blocks = 0;
    while (filling_ && characters < kSliceCharacters && blocks < kSliceBlocks) {
        if (lineEnd_ < at_) {
            lineEnd_ = LineEnd(text_, at_, &nextLine_);
        }
        if (!firstBlock_) {
            cursor.insertBlock();
        }
        firstBlock_ = false;
        if (blocks_ == kMostBlocks) {
            cursor.insertText(
                QStringLiteral("(The rest of the text is not shown: it is longer than %1 lines.)").arg(kMostBlocks));
            filling_ = false;
            break;
        }
        const bool longLine = lineEnd_ - at_ > kLongestBlock;
        const qsizetype end = longLine ? BlockEnd(text_, at_) : lineEnd_;
        if (continues_) {
            cursor.block().setUserState(kContinuation);
        }
        cursor.insertText(text_.mid(at_, end - at_));
        characters += end - at_ + 1;
        ++blocks;
        ++blocks_;
        continues_ = longLine;
        if (longLine) {
            at_ = end;
        } else if (lineEnd_ < text_.size()) {
            at_ = nextLine_;
        } else {
            filling_ = false;
        }
    }
    cursor.endEditBlock();
    if (!filling_) {
        filling_ = true;
        Stop();
    }
}

QString SlicedText::Joined(const QTextDocument& document, int from, int to) {
    // Document positions are the indexes of its plain text, in which each block ends with a line end.
    const QString plain = document.toPlainText().mid(from, to - from);
    const std::vector<qsizetype> joins = JoinsBetween(document, from, to);
    if (joins.empty()) {
        return plain;
    }
    QString text;
    text.reserve(plain.size());
    qsizetype at = 0;
    for (const qsizetype join : joins) {
        text += QStringView(plain).mid(at, join - at);
        at = join + 1;
    }
    text += QStringView(plain).mid(at);
    return text;
}

QString SlicedText::Text(const QTextDocument& document) {
    return Joined(document, 0, document.characterCount() - 1);
}

QMimeData* SlicedText::LongLinesOf(const QTextCursor& selection) {
    if (!selection.hasSelection() || !selection.document()) {
        return nullptr;
    }
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    if (JoinsBetween(*selection.document(), from, to).empty()) {
        return nullptr;
    }
    auto* data = new QMimeData;
    data->setText(Joined(*selection.document(), from, to));
    return data;
}

SlicedTextEdit::SlicedTextEdit(QWidget* parent) : QTextEdit(parent), fill_(new SlicedText(this)) {}

QMimeData* SlicedTextEdit::createMimeDataFromSelection() const {
    if (QMimeData* whole = SlicedText::LongLinesOf(textCursor())) {
        return whole;
    }
    return QTextEdit::createMimeDataFromSelection();
}
