// Keys pressed with Ctrl in the search field and the find field: X11 gives Ctrl+C as the character 3, which
// is also Enter's, Ctrl+M as Return's, Ctrl+I as Tab's and so on. Such a key must do what it does in any
// field (copy, cut, paste, select all, undo) and never what the key it shares a character with does.
#include "MainWindowFixture.h"

#include "controls/ControlKinds.h"
#include "display/MyPDFView.h"
#include "platform/BackgroundJob.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QSignalSpy>

namespace {

/// A key pressed with Ctrl and the character X11 gives for it.
struct ControlKey {
    Qt::Key key;
    char16_t x11Character;
    const char* ownKey;  ///< what the window's key handling must read
};

const ControlKey kControlKeys[] = {
    {Qt::Key_C, 3, "c"},             // Enter's character
    {Qt::Key_M, 13, "m"},            // Return's
    {Qt::Key_I, 9, "i"},             // Tab's
    {Qt::Key_H, 8, "h"},             // Backspace's
    {Qt::Key_BracketLeft, 27, "["},  // Escape's
    {Qt::Key_AsciiCircum, 30, "^"},  // the up arrow's
    {Qt::Key_Underscore, 31, "_"},   // the down arrow's
};

/// Presses and releases a key with Ctrl held, with the text X11 gives it.
void PressWithCtrl(QWidget* field, Qt::Key key, char16_t character) {
    QTest::sendKeyEvent(QTest::Press, field, key, QString(QChar(character)), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, field, key, QString(QChar(character)), Qt::ControlModifier);
}

}  // namespace

TEST(KeyTextTest, OnlyTheKeysThemselvesGiveTheControlCharacters) {
    for (const ControlKey& c : kControlKeys) {
        SCOPED_TRACE(c.ownKey);
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::ControlModifier, QString(QChar(c.x11Character)));
        EXPECT_EQ(KeyText(&event), QString::fromLatin1(c.ownKey));
    }
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString read;
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "\r", QString(QChar(13))},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", QString(QChar(3))},
        {Qt::Key_Tab, Qt::NoModifier, "\t", QString(QChar(9))},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", QString(QChar(8))},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", QString(QChar(27))},
        {Qt::Key_Up, Qt::NoModifier, "", QString(QChar(30))},
        {Qt::Key_Down, Qt::NoModifier, "", QString(QChar(31))},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", QString(QChar(127))},
        {Qt::Key_A, Qt::NoModifier, "a", "a"},
        {Qt::Key_A, Qt::ShiftModifier, "A", "A"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a", "Z"},
        {Qt::Key_V, Qt::MetaModifier, "\x16", "v"},
        {Qt::Key_F5, Qt::ControlModifier, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " key " + std::to_string(c.key));
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(KeyText(&event), c.read);
    }
}

class ControlKeysTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        QGuiApplication::clipboard()->clear();
    }

    /// A window shown and active on page 1 of a PDF whose pages read "book.pdf", "book.pdf 2", "book.pdf 3".
    MainWindow* BookWindow() {
        WriteIndexedDictionary("A", "D", {"A", "B", "C"}, {"book.pdf#1", "book.pdf#2", "book.pdf#3"}, {"book.pdf"});
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        TypeAndReturn(window, "a");
        window->Show();
        EXPECT_TRUE(MakeActive(window));
        return window;
    }

    /// Every key of the table in the field, then copy, cut, paste, undo and select all: none of them may
    /// make `started` true or take the focus elsewhere, and the editing keys work as in any field.
    static void PressControlKeys(QLineEdit* field, const std::function<bool()>& started) {
        for (const ControlKey& c : kControlKeys) {
            SCOPED_TRACE(c.ownKey);
            field->setFocus();
            field->setText("book");
            PressWithCtrl(field, c.key, c.x11Character);
            EXPECT_FALSE(started());
            EXPECT_TRUE(field->hasFocus());
        }
        field->setText("book 2");
        field->selectAll();
        PressWithCtrl(field, Qt::Key_C, 3);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "book 2");
        field->setSelection(0, 4);
        PressWithCtrl(field, Qt::Key_X, 24);
        EXPECT_EQ(field->text(), " 2");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "book");
        PressWithCtrl(field, Qt::Key_V, 22);
        EXPECT_EQ(field->text(), "book 2");
        PressWithCtrl(field, Qt::Key_Z, 26);
        EXPECT_EQ(field->text(), " 2");
        PressWithCtrl(field, Qt::Key_A, 1);
        EXPECT_EQ(field->selectedText(), " 2");
        EXPECT_FALSE(started());
    }
};

TEST_F(ControlKeysTest, CtrlKeysInTheSearchFieldEditAndStartNoSearch) {
    MainWindow* window = BookWindow();
    QSignalSpy searches(window->SearchBT, &QPushButton::clicked);
    PressControlKeys(window->SearchTF, [&] { return searches.count() > 0; });
    // The key itself still looks up.
    QTest::keyClick(window->SearchTF, Qt::Key_Return);
    EXPECT_EQ(searches.count(), 1);
    WaitForPdf(window);
}

TEST_F(ControlKeysTest, CtrlKeysInTheFindFieldEditAndStartNoFind) {
    MainWindow* window = BookWindow();
    PressControlKeys(window->SearchPDF, [&] { return window->IsFinding(); });
    ASSERT_TRUE(WaitUntil([] { return platform::JobsRunning() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->PDFView->currentSelection().isNull());
    // The keys themselves still do what they did: Return finds, Tab goes to the search field.
    window->SearchPDF->setText("pdf 2");
    QTest::keyClick(window->SearchPDF, Qt::Key_Return);
    EXPECT_TRUE(window->IsFinding());
    ASSERT_TRUE(WaitUntil([window] { return !window->IsFinding(); }));
    EXPECT_EQ(window->PDFView->currentSelection().stringValue(), "pdf 2");
    QTest::keyClick(window->SearchPDF, Qt::Key_Tab);
    EXPECT_TRUE(window->SearchTF->hasFocus());
}
