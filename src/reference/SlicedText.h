#pragma once

#include <QObject>
#include <QString>
#include <QTextEdit>
#include <QTimer>

class QMimeData;
class QTextCursor;
class QTextDocument;

/// Puts a long plain text into a text view a slice at a time from the event loop, so that no turn of the
/// window's event loop lays out more than a bounded part of it. Qt lays out a line in a time that grows
/// with the square of its length (a DICT answer of one 300,000-character line held the window a quarter of
/// a second, one of a million characters a second), and a text in a time that grows with its lines. A
/// line longer than kLongestBlock is laid out as several blocks, broken after a blank where it has one,
/// each block after the first marked as the continuation of the line: it wraps as the one line does but
/// where a block ends, and Text() and copying give the line whole. Each block takes memory of its own (a tool
/// that wrote 3 MB of line ends took 360 MB), so no more than kMostBlocks are shown, then a line that says
/// the rest is not. Lines end where the document would end them: "\n", "\r", "\r\n", U+2029.
class SlicedText : public QObject {
  public:
    /// Characters of the longest block laid out.
    static constexpr int kLongestBlock = 4096;
    /// The most blocks shown of one text.
    static constexpr int kMostBlocks = 100000;
    /// What one turn of the event loop puts into the view at most.
    static constexpr int kSliceCharacters = 32768;
    static constexpr int kSliceBlocks = 500;

    explicit SlicedText(QTextEdit* view);

    /// Replaces the view's text: the first slice at once, the rest from the event loop. The view's undo
    /// history starts afresh.
    void Show(const QString& text);
    /// True until the whole text is in the view.
    bool Filling() const { return filling_; }
    /// Puts no more of the text into the view (before the view is given another text by other means).
    void Stop();

    /// The text from position `from` to `to` of the document, each long line whole, as QTextDocument's
    /// plain text gives it otherwise.
    static QString Joined(const QTextDocument& document, int from, int to);
    /// The whole text of the document, each long line whole.
    static QString Text(const QTextDocument& document);
    /// What copying the selection puts on the clipboard when it takes in part of a long line; null when
    /// it does not, so the view copies as it always does.
    static QMimeData* LongLinesOf(const QTextCursor& selection);

  private:
    void AppendSlice();

    QTextEdit* view_;
    QTimer next_;
    QString text_;
    qsizetype at_ = 0;        ///< where the text not yet shown begins
    qsizetype lineEnd_ = -1;  ///< where the line of at_ ends, once it is known
    qsizetype nextLine_ = 0;  ///< where the line after it begins
    int blocks_ = 0;          ///< the blocks shown of the text
    bool continues_ = false;  ///< the next block continues the line of the one before
    bool firstBlock_ = true;  ///< the next block is the document's first
    bool filling_ = false;
    bool keepsUndo_ = true;  ///< the view kept an undo history before the fill
};

/// A text area whose texts are shown through SlicedText, and whose long lines are copied whole.
class SlicedTextEdit : public QTextEdit {
  public:
    explicit SlicedTextEdit(QWidget* parent = nullptr);

    /// Replaces the text (see SlicedText::Show).
    void ShowText(const QString& text) { fill_->Show(text); }
    /// The text shown, each long line whole.
    QString Text() const { return SlicedText::Text(*document()); }
    /// True until the whole text given last is shown.
    bool Filling() const { return fill_->Filling(); }

  protected:
    QMimeData* createMimeDataFromSelection() const override;

  private:
    SlicedText* fill_;
};
