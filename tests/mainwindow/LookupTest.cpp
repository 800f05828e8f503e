// Lookup: the search key of every language rule, page references, the search field's keys and the Greek
// preview, and the road from a typed word to its page on screen in each kind of sample dictionary.
#include "MainWindowFixture.h"

#include "display/MyPDFView.h"
#include "display/NewSmartCanvas.h"
#include "platform/pdf/PdfDocument.h"

#include <QKeyEvent>

// Adds nothing to the shared fixture. Each test builds its own dictionaries and window.
class LookupTest : public MainWindowFixture {};

// Each case sets the first dictionary's language and page format directly, then asks
// Search_MakeSearchWord for the key. fieldEmptied is true only when the text is taken as a page
// reference. For example, "12" with "0000" gives "0012" and empties the field. Full-width "１２"
// gives "12" and leaves the field. "3-1" against a three-part format stays as typed.
TEST_F(LookupTest, SearchKeysFollowTheLanguageRules) {
    struct Case {
        const char* language;
        const char* format;
        QString typed;
        QString key;
        bool fieldEmptied;
    };
    const Case cases[] = {
        {"Mittelhochdeutsch", "", "Frouwe", "VROUWE", false},
        {"mittelhochdeutsch", "", "cruce", "ZRUCE", false},
        {"Mittelhochdeutsch", "", "Œuvre", "OUVRE", false},
        {"Mittelhochdeutsch", "", "Æfar", "AFAR", false},
        {"", "", "Œuvre", "OEUVRE", false},
        {"", "", "frouwe", "FROUWE", false},
        {"IJUV", "", "Jus", "IUS", false},
        {"UV", "", "Jus", "JUS", false},
        {"IJUV", "", "vivo", "UIUO", false},
        {"UV", "", "vivo", "UIUO", false},
        {"Spanish", "", "chulla", QStringLiteral("cʃulʎa").toUpper(), false},
        {"", "", "chulla", "CHULLA", false},
        {"", "", "Été", "ETE", false},
        {"", "", "ＡＢＣ", "ABC", false},
        {"", "", "カタカナ", "かたかな", false},
        {"", "", "ａ！（ｂ）", "A!(B)", false},
        {"", "", "x　y", "X Y", false},
        {"", "", "μις", "ΜΙΣ", false},
        {"", "", "__NUM__abc", "", false},
        {"", "", "abc__NUM__def", "ABC", false},
        {"", "0000", "12", "0012", true},
        {"", "0000", "１２", "12", false},
        {"", "", "12a", "12A", false},
        {"", "00=0=00", "3-1-2", "03=1=02", true},
        {"", "00=0=00", "3 1 2", "03=1=02", true},
        {"", "00=0=00", "3-1", "3-1", false},
    };
    WriteDictionary("A", "X");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    DicItem& item = *window->DicItems[0];
    // One window and one DicItem serve every case. Each case overwrites language, format and field
    // text, so nothing carries over except what Search_MakeSearchWord itself keeps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " in " + c.language);
        item.language = QLatin1String(c.language);
        item.PageNumFormat = QLatin1String(c.format);
        window->SearchTF->setText(c.typed);
        EXPECT_EQ(window->Search_MakeSearchWord(c.typed, item), c.key);
        EXPECT_EQ(window->SearchTF->text().isEmpty(), c.fieldEmptied);
    }
}

// Search_FormatSearchWord pads each part of the typed text to the width of the matching format
// part and joins the parts with '='. Trace: "3-1-2" with "00=0=00" gives 3→"03", 1→"1", 2→"02", so
// the result is "03=1=02". '-', ' ', '.' and ',' all split parts. A part count that differs from
// the format gives "". Longer numbers are kept whole. Letters are dropped ("7a"→"007"), and a part
// with no digits becomes zeros.
TEST_F(LookupTest, PageReferencesAreZeroPaddedPartByPart) {
    struct Case {
        const char* text;
        const char* format;
        const char* result;
    };
    const Case cases[] = {
        {"12", "0000", "0012"},
        {"3-1-2", "00=0=00", "03=1=02"},
        {"3 1 2", "00=0=00", "03=1=02"},
        {"3.1,2", "00=0=00", "03=1=02"},
        {"3-1", "00=0=00", ""},
        {"12345", "00", "12345"},
        {"7a", "000", "007"},
        {"1-2", "0000", ""},
        {"x-1-2", "00=0=00", "00=1=02"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainWindow::Search_FormatSearchWord(c.text, c.format), c.result) << c.text << " " << c.format;
    }
}

// Follows lookups through the sample groups: a one-PDF dictionary, a page reference, a zip of
// pictures, a return to the PDF, and a Greek dictionary.
TEST_F(LookupTest, TypedWordsReachTheirPagesInEveryKindOfSampleDictionary) {
    WriteSampleGroups();
    MainWindow* window = NewWindow();
    ChooseGroup(window, "1 Latin");
    // Rows come out in this order, so DicItems[0] is the atlas and DicItems[1] is the PDF lexicon
    // below.
    ASSERT_EQ(Rows(window->DicPU), QStringList({"Atlas Antiquus", "Lexicon Latinum", "Lexicon Novum"}));

    // A dictionary of one PDF, looked up from the keyboard alone: the view shows the page.
    ChooseDictionary(window, "Lexicon Latinum");
    TypeAndReturn(window, "amicus");
    DicItem* lexicon = window->DicItems[1].get();
    EXPECT_EQ(lexicon->SearchWord, "AMICUS");
    EXPECT_EQ(lexicon->PdfPageNum, 4);
    EXPECT_EQ(window->ViewerIndex, 0);
    EXPECT_FALSE(window->viewer->isHidden());
    ASSERT_TRUE(window->PDFdoc);
    EXPECT_EQ(window->PDFView->document(), window->PDFdoc);
    // PdfPageNum counts from 1 and indexForPage from 0, so page 4 is index 3. The same offset
    // holds for page 7 and index 6 further on.
    EXPECT_EQ(window->PDFdoc->indexForPage(window->PDFView->currentPage()), 3);
    EXPECT_TRUE(window->CurrentSearchInfo.contains("AMICUS"));
    EXPECT_EQ(window->SearchTF->text(), "amicus");

    // The title names the page on screen.
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(), window->CurrentSearchInfo + "      ◆ CURRENT PAGE ◆ book: 04; pdf: 4");

    // A page reference: the printed page number, padded by the format; the field is emptied.
    const auto firstDocument = window->PDFdoc;
    // The number is padded by this dictionary's format to "07", which lands on PDF page 7. The
    // document pointer stays the same.
    TypeAndReturn(window, "7");
    EXPECT_EQ(lexicon->SearchWord, "07");
    EXPECT_EQ(lexicon->PdfPageNum, 7);
    EXPECT_TRUE(window->SearchTF->text().isEmpty());
    EXPECT_EQ(window->PDFdoc, firstDocument);  // the same file is not opened again
    EXPECT_EQ(window->PDFdoc->indexForPage(window->PDFView->currentPage()), 6);

    // A dictionary of pictures in a zip archive: the picture canvas takes the PDF view's place.
    ChooseDictionary(window, "Atlas Antiquus");
    // Only the remainder of CurrentNum by 8 is checked, not its full value.
    TypeAndReturnUntilLoaded(window, "gallia");
    DicItem* atlas = window->DicItems[0].get();
    EXPECT_EQ(atlas->CurrentNum % 8, 3);
    EXPECT_EQ(window->ViewerIndex, 1);
    EXPECT_TRUE(window->CanvasModeCB->isChecked());
    EXPECT_FALSE(window->Viewer_Canvas->isHidden());
    EXPECT_TRUE(window->viewer->isHidden());
    // The canvas is given the viewer's rectangle, 0, 60, 700 x 490. The scroll controls appear,
    // and the search option button is hidden while pictures show.
    EXPECT_EQ(window->Viewer_Canvas->geometry(), QRect(0, 60, 700, 490));
    EXPECT_FALSE(window->Viewer_Canvas->SC_Pict.isNull());
    EXPECT_FALSE(window->ScrollTF->isHidden());
    EXPECT_FALSE(window->ScrollUpDownArrows->isHidden());
    EXPECT_TRUE(window->SearchOptionBV->isHidden());
    window->Timer1_Action();
    EXPECT_EQ(window->windowTitle(),
              window->CurrentSearchInfo + "      ◆ CURRENT PAGE IMAGE: " + atlas->PictureFi.Name());

    // Back to the PDF dictionary: the PDF view comes back in the canvas's place.
    ChooseDictionary(window, "Lexicon Latinum");
    EXPECT_EQ(window->ViewerIndex, 0);
    EXPECT_FALSE(window->CanvasModeCB->isChecked());
    EXPECT_EQ(window->viewer->geometry(), QRect(0, 60, 700, 490));
    EXPECT_TRUE(window->Viewer_Canvas->isHidden());
    EXPECT_FALSE(window->SearchOptionBV->isHidden());

    // A Greek dictionary: the Latin transliteration is the key, with a Greek preview.
    ChooseGroup(window, "2 Greek");
    window->SearchTF->setFocus();
    QTest::keyClicks(window->SearchTF, "thalassa");
    EXPECT_EQ(window->informationST->text(), "θαλασσα");
    QTest::keyClick(window->SearchTF, Qt::Key_Return);
    DicItem* graecum = window->DicItems[0].get();
    EXPECT_EQ(graecum->SearchWord, "ΘΑΛΑΣΣΑ");
    EXPECT_EQ(graecum->PdfPageNum, 6);
    // A new group dropped the document of the one before.
    EXPECT_NE(window->PDFdoc, firstDocument);
    // No dialog may appear anywhere along this path. The joined list names any that did.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
}

// With words "A", "B" and "C", "b" lands on page index 1. Segment 1 turns auto-scaling off and
// sets the scale to the viewer width divided by that page's width. Segment 0 turns it back on. The
// group's first preference line is then expected as this exact tab-separated text.
TEST_F(LookupTest, FitWidthShowsThePageAtTheViewsWidth) {
    WriteDictionary("A", "X", {"A", "B", "C"});
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "b");
    EXPECT_TRUE(window->PDFView->autoScales());
    window->PDFPageSizeSelection->Click(1);
    EXPECT_FALSE(window->PDFView->autoScales());
    const double pageWidth = window->PDFdoc->pageSize(1).width();
    EXPECT_NEAR(window->PDFView->scaleFactor(), window->viewer->width() / pageWidth, 1e-6);
    EXPECT_EQ(window->PDFdoc->indexForPage(window->PDFView->currentPage()), 1);
    window->PDFPageSizeSelection->Click(0);
    EXPECT_TRUE(window->PDFView->autoScales());
    EXPECT_EQ(window->DictionaryGroupPref[0], "X\t1\t0");
}

// Each of three cases must leave CurrentSearchInfo empty without a dialog: no group, an empty word
// (which also opens no PDF), and a null dictionary entry.
TEST_F(LookupTest, NothingIsLookedUpWithoutAWordOrADictionary) {
    MainWindow* window = NewWindow();
    TypeAndReturn(window, "amicus");  // no group chosen
    EXPECT_TRUE(window->CurrentSearchInfo.isEmpty());

    WriteDictionary("A", "X");
    ChooseGroup(window, "A");
    TypeAndReturn(window, "");
    EXPECT_TRUE(window->CurrentSearchInfo.isEmpty());
    EXPECT_FALSE(window->PDFdoc);

    // Leaves a null pointer in the list. The search that follows must pass over it rather than use
    // it.
    window->DicItems[0].reset();  // as the order dialog leaves it
    TypeAndReturn(window, "b");
    EXPECT_TRUE(window->CurrentSearchInfo.isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Among these four characters, SearchTF_KeyDown returns true only for 31.
TEST_F(LookupTest, SearchFieldKeys) {
    MainWindow* window = NewWindow();
    EXPECT_TRUE(window->SearchTF_KeyDown(QString(QChar(31))));
    EXPECT_FALSE(window->SearchTF_KeyDown(QString(QChar(30))));
    EXPECT_FALSE(window->SearchTF_KeyDown("a"));
    EXPECT_FALSE(window->SearchTF_KeyDown(QString(QChar(13))));

    // The down arrow never reaches the field; Return presses "OK".
    WriteDictionary("A", "X", {"A", "B", "C"});
    ChooseGroup(window, "A");
    window->SearchTF->setFocus();
    // Left puts the cursor between "c" and "b". Down does not move it, so Backspace removes "c"
    // and leaves "b". Enter then finds "b" on page 2 of "A", "B", "C".
    QTest::keyClicks(window->SearchTF, "cb");
    QTest::keyClick(window->SearchTF, Qt::Key_Left);
    QTest::keyClick(window->SearchTF, Qt::Key_Down);
    QTest::keyClick(window->SearchTF, Qt::Key_Backspace);
    EXPECT_EQ(window->SearchTF->text(), "b");
    QTest::keyClick(window->SearchTF, Qt::Key_Enter);
    EXPECT_EQ(window->DicItems[0]->PdfPageNum, 2);
}

// The Greek preview follows typing in a Greek dictionary. Clearing the whole field with Backspace
// keeps the last preview. In a Latin dictionary the preview is empty.
TEST_F(LookupTest, GreekPreviewFollowsTheTypedTextOnlyInGreekDictionaries) {
    WriteSampleGroups();
    MainWindow* window = NewWindow();
    ChooseGroup(window, "2 Greek");
    window->SearchTF->setFocus();
    QTest::keyClicks(window->SearchTF, "biblos");
    EXPECT_EQ(window->informationST->text(), StringModule::mStrMod_ConvertGreek_LtToGr("biblos"));
    // Deleting the last character leaves the preview before it.
    window->SearchTF->selectAll();
    QTest::keyClick(window->SearchTF, Qt::Key_Backspace);
    EXPECT_EQ(window->informationST->text(), StringModule::mStrMod_ConvertGreek_LtToGr("biblos"));

    ChooseGroup(window, "1 Latin");
    ChooseDictionary(window, "Lexicon Latinum");
    QTest::keyClicks(window->SearchTF, "abeo");
    EXPECT_EQ(window->informationST->text(), "");
}

// The headword file holds the number list, padded with empty lines to 12, and then the 12 words
// "AAA" to "LAA". wider runs "095" to "106", and single runs "01" to "12". So "99" matches "099",
// the fifth entry, and gives page 5. "3" matches "03", the third, giving page 3. "1-0-2" matches
// "01=0=02" for page 2. "7" is not in the list and is padded to "07" by the format.
TEST_F(LookupTest, ANumberInThePageNumberListIsFoundThoughTheFormatDescribesOtherNumbers) {
    // Formats left by a renumbering saved before they were rewritten with the numbers.
    struct Case {
        const char* what;
        QStringList numbers;
        const char* format;
        const char* typed;
        int page;  ///< from 1
        QString key;
    };
    QStringList wider;
    QStringList single;
    for (int i = 0; i < 12; ++i) {
        wider << QString::number(95 + i).rightJustified(3, QLatin1Char('0'));
        single << QString::number(1 + i).rightJustified(2, QLatin1Char('0'));
    }
    const Case cases[] = {
        {"a narrower format", wider, "00", "99", 5, "099"},
        {"a format of three parts", single, "00=0=00", "3", 3, "03"},
        {"the list in three parts, the format in one", {"01=0=01", "01=0=02", "01=0=03"}, "00", "1-0-2", 2, "01=0=02"},
        {"a number the list does not hold is padded as the format says", wider, "00", "7", 1, "07"},
    };
    QStringList words;
    for (int i = 0; i < 12; ++i) {
        words << QString(QChar(u'A' + i)) + QStringLiteral("AA");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the dictionary and then replaces its headword and format files. It
        // closes its window and deletes the group afterwards, so the next case starts from
        // nothing.
        WriteDictionary("A", "X", words);
        const QString dictionary = GroupPath("A") + "/X";
        QStringList headwords = c.numbers;
        while (headwords.size() < 12) {
            headwords << QString();
        }
        ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicHeadWord", headwords + words));
        ASSERT_TRUE(sample_data::WriteLines(dictionary + "/format", {QLatin1String(c.format)}));
        MainWindow* window = NewWindow();
        ChooseGroup(window, "A");
        TypeAndReturn(window, c.typed);
        DicItem* item = window->DicItems[0].get();
        EXPECT_EQ(item->SearchWord, c.key);
        EXPECT_EQ(item->PdfPageNum, c.page);
        EXPECT_TRUE(window->SearchTF->text().isEmpty());
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('|').toStdString();
        window->close();
        QDir(GroupPath("A")).removeRecursively();
    }
}

// In picture mode, Up moves focus from the search field to the canvas. In PDF mode focus stays in
// the field.
TEST_F(LookupTest, TheUpArrowTakesTheFocusToTheCanvasWhenItIsShown) {
    WriteSampleGroups();
    MainWindow* window = NewWindow();
    ChooseGroup(window, "1 Latin");
    ChooseDictionary(window, "Atlas Antiquus");
    TypeAndReturn(window, "gallia");
    window->Show();
    // The window is shown and activated before any focus check. The hasFocus checks below are made
    // only on an active window.
    ASSERT_TRUE(MakeActive(window));
    ASSERT_EQ(window->ViewerIndex, 1);
    ASSERT_TRUE(window->SearchTF->hasFocus());
    QTest::keyClick(window->SearchTF, Qt::Key_Up);
    EXPECT_TRUE(window->Viewer_Canvas->hasFocus());

    // With the PDF view shown the hidden canvas takes nothing, and the typing stays in the field.
    ChooseDictionary(window, "Lexicon Latinum");
    TypeAndReturn(window, "amicus");
    ASSERT_EQ(window->ViewerIndex, 0);
    QTest::keyClick(window->SearchTF, Qt::Key_Up);
    EXPECT_TRUE(window->SearchTF->hasFocus());
}

// With language "Greek" the text is always turned into upper-case Greek, even when it looks like a
// page number. It is never padded by the "0000" format, and the field keeps the text. Once the
// language is cleared, "12" becomes the page reference "0012" and the field is emptied.
TEST_F(LookupTest, InAGreekDictionaryWithAPageFormatTheGreekRuleWins) {
    WriteDictionary("A", "X");
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    DicItem& item = *window->DicItems[0];
    item.language = QStringLiteral("Greek");
    item.PageNumFormat = QStringLiteral("0000");
    for (const QString& typed : {QStringLiteral("12"), QStringLiteral("12tha")}) {
        SCOPED_TRACE(typed.toStdString());
        window->SearchTF->setText(typed);
        window->Search();
        EXPECT_EQ(item.SearchWord,
                  StringModule::mStrMod_GreekUppercase(StringModule::mStrMod_ConvertGreek_LtToGr(typed)));
        EXPECT_FALSE(item.SearchWord.startsWith("00"));
        EXPECT_EQ(window->SearchTF->text(), typed);
    }
    // The same text in a dictionary of no language is a page reference.
    item.language.clear();
    window->SearchTF->setText("12");
    window->Search();
    EXPECT_EQ(item.SearchWord, "0012");
    EXPECT_TRUE(window->SearchTF->text().isEmpty());
}
