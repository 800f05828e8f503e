// The editing cycle: choosing a row, typing its value (normalised into the row), the headword window kept
// in step, and "Next" with its ascending check.
#include "EditionFixture.h"

#include "display/HeadWordWin.h"
#include "text/StringModule.h"

#include <QLabel>

class EditingTest : public EditionFixture {
  protected:
    /// Three pages whose headwords are ABBAYE, empty and ABEILLE.
    MainWindow* WindowOnThreePages(const QString& language = {}) {
        // Two sections of three. Page 2 has an empty headword, and the language marker is passed
        // on only when given.
        WriteEdited(3, "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\nBook.pdf#1\nBook.pdf#2\nBook.pdf#3\n",
                    "1\n2\n3\nABBAYE\n\nABEILLE\n", "", language);
        return OpenForEdition();
    }
};

TEST_F(EditingTest, ChoosingARowFillsTheFieldTitleAndPage) {
    MainWindow* window = WindowOnThreePages();
    // The fill already chose row 0, so moving to row 2 first makes choosing row 0 a real change of
    // row.
    window->LB(0)->SetListIndex(2);
    window->LB(0)->SetListIndex(0);
    // The field shows the headword in lower case, while the row keeps it in capitals.
    EXPECT_EQ(window->EditTF(0)->text(), "abbaye");
    EXPECT_EQ(window->LB(0)->Cell(0, 1), "ABBAYE");
    EXPECT_EQ(window->windowTitle(), "PDF Page: Book.pdf#1 //Head Word: ABBAYE");
    // Only choosing a row never marks the words unsaved.
    EXPECT_FALSE(window->EditWordsUnsaved);

    // On the page-number tab, choosing a row moves PdfPageNum to that page. The title's headword
    // part then reads that row's value, "3".
    window->LB(1)->SetListIndex(2);
    EXPECT_EQ(window->EditTF(1)->text(), "3");
    EXPECT_EQ(window->CurrentDicItem()->PdfPageNum, 3);
    EXPECT_EQ(window->windowTitle(), "PDF Page: Book.pdf#3 //Head Word: 3");

    // A choice that clears the selection changes nothing.
    window->LB(1)->SetListIndex(-1);
    EXPECT_EQ(window->EditTF(1)->text(), "3");
    EXPECT_EQ(window->windowTitle(), "PDF Page: Book.pdf#3 //Head Word: 3");
}

TEST_F(EditingTest, TypedTextIsNormalisedIntoTheRowAndKeptInTheField) {
    struct Case {
        int tab;
        QString typed;  ///< set as the field's whole text, as a paste would
        QString field;
        QString row;
    };
    // On the headword tab, accents are dropped, Œ becomes OE and line breaks are removed from both
    // the field and the row, but a TAB is kept and the row is capitalised. On the contents tab,
    // case is kept, and TAB, CR and LF are all removed.
    const Case cases[] = {
        {0, QStringLiteral("été"), QStringLiteral("été"), "ETE"},
        {0, QStringLiteral("Œuvre"), QStringLiteral("Œuvre"), "OEUVRE"},
        {0, "ab\r\ncd\n", "abcd", "ABCD"},
        {0, "a\tb", "a\tb", "A\tB"},
        {2, "Index of names", "Index of names", "Index of names"},
        {2, "Index\tof\rnames\n", "Indexofnames", "Indexofnames"},
    };
    MainWindow* window = WindowOnThreePages();
    // No case chooses a row, so each one rewrites row 0 of its tab.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        window->EditTF(c.tab)->setText(c.typed);
        EXPECT_EQ(window->EditTF(c.tab)->text(), c.field);
        EXPECT_EQ(window->LB(c.tab)->Cell(0, 1), c.row);
    }
    // A change to the headword tab marks the words unsaved, and one to the contents tab marks the
    // contents unsaved.
    EXPECT_TRUE(window->EditWordsUnsaved);
    EXPECT_TRUE(window->EditContentsUnsaved);

    // Real key presses go the same way.
    window->LB(0)->SetListIndex(1);
    window->EditTF(0)->setFocus();
    QTest::keyClicks(window->EditTF(0), QStringLiteral("abees"));
    EXPECT_EQ(window->LB(0)->Cell(1, 1), "ABEES");
    EXPECT_EQ(window->EditTF(0)->text(), QStringLiteral("abees"));
}

// With no row chosen, typed text goes nowhere and nothing is marked unsaved.
TEST_F(EditingTest, WithNoRowChosenTypingChangesNoRow) {
    MainWindow* window = WindowOnThreePages();
    const QStringList before = Rows(window->LB(0));
    window->LB(0)->SetListIndex(-1);
    window->EditTF(0)->setText("zz");
    EXPECT_EQ(Rows(window->LB(0)), before);
    EXPECT_FALSE(window->EditWordsUnsaved);
}

TEST_F(EditingTest, GreekHeadwordsAreShownInTransliterationAndStoredInCapitals) {
    using namespace StringModule;
    // With the "Greek" marker, headwords are stored as Greek capitals.
    WriteEdited(2, "Book.pdf#1\nBook.pdf#2\nBook.pdf#1\nBook.pdf#2\n", QStringLiteral("1\n2\nΛΟΓΟΣ\nΘΕΟΣ\n").toUtf8(),
                "", QStringLiteral("Greek"));
    MainWindow* window = OpenForEdition();
    // The field shows the stored Greek in Latin transliteration, while the info label shows it in
    // Greek lower case.
    EXPECT_EQ(window->EditTF(0)->text(), "logos");
    EXPECT_EQ(window->InfoLabel(0)->text(), mStrMod_GreekLowercase(QStringLiteral("ΛΟΓΟΣ")));
    EXPECT_TRUE(window->InfoLabel(0)->text().startsWith(QStringLiteral("λογο")));
    window->LB(0)->SetListIndex(1);
    EXPECT_EQ(window->EditTF(0)->text(), "theos");

    // Latin typed into the field is converted to Greek. The row stores that Greek in capitals, the
    // label shows it as converted, and the field keeps the Latin.
    window->EditTF(0)->setText("philos");
    const QString greek = mStrMod_ConvertGreek_LtToGr("philos");
    // The prefix checks tie the helper's result to actual Greek letters rather than only to
    // itself.
    EXPECT_TRUE(greek.startsWith(QStringLiteral("φιλο")));
    EXPECT_EQ(window->LB(0)->Cell(1, 1), mStrMod_GreekUppercase(greek));
    EXPECT_TRUE(window->LB(0)->Cell(1, 1).startsWith(QStringLiteral("ΦΙΛΟ")));
    EXPECT_EQ(window->InfoLabel(0)->text(), greek);
    EXPECT_EQ(window->EditTF(0)->text(), "philos");
    // The other tabs take the text as typed.
    window->EditTF(2)->setText("Praefatio");
    EXPECT_EQ(window->LB(2)->Cell(0, 1), "Praefatio");
}

// The headword window follows the editing. Choosing a row shows the field's text ("abeille").
// Typing shows the row's stored form ("ABIME"). On the contents tab it shows the title, and row 1
// has none.
TEST_F(EditingTest, TheHeadwordWindowRepeatsTheValueBeingEdited) {
    MainWindow* window = WindowOnThreePages();
    ASSERT_TRUE(ThisAppModule::HeadWordWinShown);
    HeadWordWin* headword = HeadWordWin::Existing();
    ASSERT_TRUE(headword);
    window->LB(0)->SetListIndex(2);
    EXPECT_EQ(headword->ST()->text(), "abeille");
    window->EditTF(0)->setText(QStringLiteral("abîme"));
    EXPECT_EQ(headword->ST()->text(), "ABIME");
    window->LB(2)->SetListIndex(1);
    EXPECT_EQ(headword->ST()->text(), "");
    window->EditTF(2)->setText("Tabulae");
    EXPECT_EQ(headword->ST()->text(), "Tabulae");

    // Closed, it is not made again by the editing.
    headword->close();
    // Posted deletions are run so that Existing() no longer finds the closed window. Further edits
    // must not create a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->LB(0)->SetListIndex(0);
    window->EditTF(0)->setText("a");
    EXPECT_FALSE(HeadWordWin::Existing());
}

TEST_F(EditingTest, NextChecksThatHeadwordsAscend) {
    struct Case {
        const char* what;
        // Value put into EditPrevWord before "Next".
        QString previous;
        int row;
        // Written straight into the row with SetCell, so no normalisation applies: "abbaye" stays
        // in lower case.
        QString word;
        std::optional<platform::Answer> answer;  ///< the question is asked exactly when set
        // Row chosen after "Next".
        int rowAfter;
        // EditPrevWord after "Next".
        QString previousAfter;
    };
    // A word above the previous one is recorded and the list moves on. An equal or smaller word
    // asks: Yes stays on the row, and No moves on without recording the word. An empty row and row
    // 0 move on with no check. The last row wraps to row 0 and clears EditPrevWord.
    const Case cases[] = {
        {"a greater word passes and is recorded", "ABBAYE", 1, "ABEILLE", {}, 2, "ABEILLE"},
        {"an equal word, letter case aside, asks", "ABBAYE", 1, "abbaye", platform::Answer::Yes, 1, "ABBAYE"},
        {"a smaller word asks; No moves on", "ABBAYE", 1, "AA", platform::Answer::No, 2, "ABBAYE"},
        {"an empty row passes silently", "ABBAYE", 1, "", {}, 2, "ABBAYE"},
        {"the first row is never checked", "ZZ", 0, "AA", {}, 1, "ZZ"},
        {"the last row wraps and forgets the word", "ABBAYE", 2, "ABEILLE", {}, 0, ""},
        {"the last row asks first; No wraps", "ZZ", 2, "AA", platform::Answer::No, 0, ""},
    };
    MainWindow* window = WindowOnThreePages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.shown.clear();
        window->LB(0)->SetCell(c.row, 1, c.word);
        window->LB(0)->SetListIndex(c.row);
        // Set after the row is chosen, so each case starts from its own previous word rather than
        // from what the last case left.
        window->EditPrevWord = c.previous;
        if (c.answer) {
            dialogs.answers.push_back(*c.answer);
        }
        QTest::mouseClick(window->EditBT(0), Qt::LeftButton);
        EXPECT_EQ(dialogs.shown.size(), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(dialogs.shown.value(0),
                      "The word of current item is bigger than the previous one: the VelDictionary will not be able "
                      "to function properly. Do you want to modify the word ?");
        }
        EXPECT_EQ(window->LB(0)->ListIndex(), c.rowAfter);
        EXPECT_EQ(window->EditPrevWord, c.previousAfter);
        // The move refilled the field from the row now chosen.
        EXPECT_EQ(window->EditTF(0)->text(), window->LB(0)->Cell(c.rowAfter, 1).toLower());
    }
}

// On the page-number and contents tabs, "Next" never checks or asks. It moves one row, keeps
// EditPrevWord, and on wrapping from the last row to row 0 clears it, just as the headword tab
// does.
TEST_F(EditingTest, NextOnTheOtherTabsOnlyMoves) {
    MainWindow* window = WindowOnThreePages();
    for (int tab : {1, 2}) {
        window->EditPrevWord = "ABBAYE";
        window->LB(tab)->SetListIndex(0);
        window->EditBT_Action(tab);
        EXPECT_EQ(window->LB(tab)->ListIndex(), 1);
        EXPECT_EQ(window->EditPrevWord, "ABBAYE");
        window->LB(tab)->SetListIndex(2);
        window->EditBT_Action(tab);
        EXPECT_EQ(window->LB(tab)->ListIndex(), 0);
        EXPECT_EQ(window->EditPrevWord, "");
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(EditingTest, HeadwordsAreStoredAsALookupOfTheSameWordSeeksThem) {
    struct Case {
        const char* language;  ///< the dictionary's language marker, or empty
        QString typed;
        QString row;
    };
    // The language marker changes how a headword is stored. Fullwidth letters become plain ones.
    // IJUV turns "vivo" into UIUO and "Jus" into IUS, while UV keeps the J. Mittelhochdeutsch
    // turns "Frouwe" into VROUWE, "cruce" into ZRUCE and Œ into OU. Spanish stores "ch" and "ll"
    // as single capital letters.
    const Case cases[] = {
        {"", QStringLiteral("Œuvre"), "OEUVRE"},
        {"", QStringLiteral("ＡＢＣ"), "ABC"},
        {"IJUV", "vivo", "UIUO"},
        {"IJUV", "Jus", "IUS"},
        {"UV", "Jus", "JUS"},
        {"UV", "vivo", "UIUO"},
        {"Mittelhochdeutsch", "Frouwe", "VROUWE"},
        {"Mittelhochdeutsch", "cruce", "ZRUCE"},
        {"Mittelhochdeutsch", QStringLiteral("Œuvre"), "OUVRE"},
        {"Spanish", "chico", QStringLiteral("C") + QString(QChar(0x0283)).toUpper() + "ICO"},
        {"Spanish", "calle", QStringLiteral("CAL") + QString(QChar(0x028E)).toUpper() + "E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.typed.toStdString());
        // Only the page count and the language matter here. Row 1 of the headword list takes the
        // typed word.
        WriteEdited(3, {}, {}, {}, QLatin1String(c.language));
        MainWindow* window = OpenForEdition();
        window->LB(0)->SetListIndex(1);
        window->EditTF(0)->setText(c.typed);
        EXPECT_EQ(window->LB(0)->Cell(1, 1), c.row);
        Discard(window);
    }
}

TEST_F(EditingTest, AWordTypedInAnIjuvDictionaryIsFoundOnItsPage) {
    // Saved as "VIVO", the word would sort after the lookup's "UIUO" and the lookup would land a page early.
    WriteEdited(3, "Book.pdf#1\nBook.pdf#2\nBook.pdf#3\nBook.pdf#1\nBook.pdf#2\nBook.pdf#3\n",
                "1\n2\n3\nTERRA\n\nZONA\n", {}, "IJUV");
    MainWindow* window = OpenForEdition();
    window->LB(0)->SetListIndex(1);
    window->EditTF(0)->setFocus();
    QTest::keyClicks(window->EditTF(0), "vivo");
    // The words are saved directly, and the window goes back to browse mode to look the word up.
    ASSERT_TRUE(window->Edit_SaveWords());
    window->ModeConfiguration(0);
    TypeAndReturn(window, "vivo");
    // DicImage holds six entries, and the headword section starts at 3, so the second row ("UIUO")
    // is entry 4, and it lies on page 2.
    EXPECT_EQ(window->CurrentDicItem()->CurrentNum, 4);
    EXPECT_EQ(window->CurrentDicItem()->PdfPageNum, 2);
}

TEST_F(EditingTest, ReturnInAFieldPressesItsTabsNextAndAClickLeavesTheFocusInTheField) {
    MainWindow* window = WindowOnThreePages();
    window->Show();
    // Focus is waited for only in an active window, so the window must become active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 60000));
    for (int tab : {0, 2}) {
        SCOPED_TRACE(tab);
        window->EditTabPanel->SetValue(tab);
        window->LB(tab)->SetListIndex(0);
        QLineEdit* field = window->EditTF(tab);
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 60000));
        // Return and keypad Enter in the field both press that tab's "Next", moving from row 0 to
        // 1 and then to 2.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(window->LB(tab)->ListIndex(), 1);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(window->LB(tab)->ListIndex(), 2);

        // After a click on "Next" the next word goes into the field, not nowhere.
        QTest::mouseClick(window->EditBT(tab), Qt::LeftButton);
        EXPECT_EQ(window->LB(tab)->ListIndex(), 0);
        EXPECT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, "abc");
        // The headword tab stores capitals, and the contents tab stores the text as typed.
        EXPECT_EQ(window->LB(tab)->Cell(0, 1), tab == 0 ? "ABC" : "abc");
        // The Save button leaves it there too.
        QTest::mouseClick(window->SaveBT(tab), Qt::LeftButton);
        EXPECT_TRUE(field->hasFocus());
    }
    // The renumbering's start field keeps the focus through a click on its button.
    window->EditTabPanel->SetValue(1);
    window->LB(1)->SetListIndex(0);
    window->RecountTF->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->RecountTF->hasFocus(); }, 60000));
    QTest::mouseClick(window->RecountBV, Qt::LeftButton);
    EXPECT_TRUE(window->RecountTF->hasFocus());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
