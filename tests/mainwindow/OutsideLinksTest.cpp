// The "WEB" and "Func." pop-ups, the logo and version label, and the commands that lead to the lookup
// window and the group folder.
#include "MainWindowFixture.h"

#include "display/MyPDFView.h"
#include "mainwindow/OutsideSites.h"
#include "platform/pdf/PdfDocument.h"
#include "reference/AboutWindow.h"
#include "reference/ReferenceFixture.h"

#include <QApplication>
#include <QPainter>

// Closes any lookup window and About window a test left open, then runs the main-window fixture's
// own teardown.
class OutsideLinksTest : public MainWindowFixture {
  protected:
    void TearDown() override {
        if (DictionaryAppWindow* lookup = DictionaryAppWindow::Existing()) {
            lookup->close();
        }
        if (AboutWindow* about = AboutWindow::Existing()) {
            about->close();
        }
        MainWindowFixture::TearDown();
    }

    // Picks a menu row of a bevel button: sets MenuValue, then runs Action. Rows outside the menu
    // are passed on unchanged, as the web test does with 8 and -1.
    static void Choose(BevelButton* button, int row) {
        button->MenuValue = row;
        button->Action();
    }
};

TEST_F(OutsideLinksTest, WebRowsOpenTheirSites) {
    struct Case {
        int row;
        QString typed;
        QString address;
    };
    // Row 0 appends the typed word, percent-encoded as UTF-8 with ?, # and / escaped too
    // ("a?b#c/d" gives a%3Fb%23c%2Fd, "çà" gives %C3%A7%C3%A0). An empty word gives that row's
    // fixed gate address instead. The other rows open one fixed address whatever is typed, empty
    // included.
    const Case cases[] = {
        {0, "", "http://www.anglo-norman.net/gate/index.shtml?"},
        {0, "Chevalier", "http://www.anglo-norman.net/D/Chevalier"},
        {0, "franc chevalier", "http://www.anglo-norman.net/D/franc%20chevalier"},
        {0, "a?b#c/d", "http://www.anglo-norman.net/D/a%3Fb%23c%2Fd"},
        {0, "çà", "http://www.anglo-norman.net/D/%C3%A7%C3%A0"},
        {1, "x", "http://www.atilf.fr/dmf/"},
        {2, "x", "http://deaf-server.adw.uni-heidelberg.de"},
        {3, "x", "https://apps.atilf.fr/lecteurFEW/index.php/"},
        {4, "x", "http://www.dom-en-ligne.de/dom.php"},
        {5, "x", "http://www.cnrtl.fr/definition/"},
        {6, "", "http://www.atilf.fr/dect/"},
        {7, "x", "http://ducange.enc.sorbonne.fr"},
    };
    MainWindow* window = NewWindow();
    // Eight rows, 0 to 7; the row texts are compared character for character.
    ASSERT_EQ(window->WebBV->MenuRowCount(), 8);
    EXPECT_EQ(window->WebBV->MenuRowText(0), "AND:          Anglo-normand ditctionary");
    EXPECT_EQ(window->WebBV->MenuRowText(7), "Du Cange: Glossarium mediæ et infimæ latinitatis");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Cleared each round, so each case must open exactly one address.
        desktop.urls.clear();
        window->SearchTF->setText(c.typed);
        Choose(window->WebBV, c.row);
        EXPECT_EQ(desktop.urls, QStringList{c.address});
    }
    // Rows 8 and -1 lie outside the menu and must open nothing.
    desktop.urls.clear();
    Choose(window->WebBV, 8);
    Choose(window->WebBV, -1);
    EXPECT_TRUE(desktop.urls.isEmpty());
}

TEST_F(OutsideLinksTest, DeafAbbreviationsOpenTheBibliography) {
    struct Case {
        QString selected;
        QString address;
    };
    // The fallback for any selection that does not start with a plain ASCII letter.
    const QString index = "http://www.deaf-page.de/fr/bibl_neu.php";
    // Empty text, dashes, or a leading accented letter or digit fall back to the index. Otherwise
    // the first letter, lowercased, picks the page, and the selection is the anchor with its
    // spaces dropped and the rest percent-encoded. "Gdf Compl" gives bib99g.php#GdfCompl, a
    // newline gives %0A and # gives %23.
    const Case cases[] = {
        {"", index},
        {" - -", index},
        {"Gdf Compl", "http://www.deaf-page.de/fr/bibl/bib99g.php#GdfCompl"},
        {"TL", "http://www.deaf-page.de/fr/bibl/bib99t.php#TL"},
        {"Rom-\nania", "http://www.deaf-page.de/fr/bibl/bib99r.php#Rom%0Aania"},
        {"ÉtLing", index},
        {"1Ren", index},
        {"Ba#x", "http://www.deaf-page.de/fr/bibl/bib99b.php#Ba%23x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutsideSites::DeafBibliographyAddress(c.selected), c.address) << c.selected.toStdString();
    }

    // From the PDF view's selection, through "Func.".
    WriteIndexedDictionary("A", "D", {"A"}, {"book.pdf#1"}, {"book.pdf"});
    // A one-page PDF with real text, so the view has something to select.
    ASSERT_TRUE(testing_support::WriteTextPdf(GroupPath("A") + "/D/mImg/book.pdf", {"voir Gdf Compl ici"}));
    MainWindow* window = NewWindow();
    // With no dictionary open, row 1 still opens the bibliography index.
    Choose(window->LaunchBV, 1);
    EXPECT_EQ(desktop.urls, QStringList{index});
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");
    // Selects the abbreviation in the page's text; row 1 then builds the address from the
    // selection.
    window->PDFView->setCurrentSelection(window->PDFdoc->findStringFromSelection("Gdf Compl", {}, 1));
    Choose(window->LaunchBV, 1);
    EXPECT_EQ(desktop.urls.last(), "http://www.deaf-page.de/fr/bibl/bib99g.php#GdfCompl");
}

TEST_F(OutsideLinksTest, LaunchThePictureOpensThePageFile) {
    MainWindow* window = NewWindow();
    ASSERT_EQ(window->LaunchBV->MenuRowCount(), 2);
    EXPECT_EQ(window->LaunchBV->MenuRowText(0), "Launch the picture.");
    Choose(window->LaunchBV, 0);  // no dictionary
    WriteDictionary("A", "X");
    ChooseGroup(window, "A");
    Choose(window->LaunchBV, 0);  // no page yet
    // Neither press above, without a dictionary or before any lookup, launched anything.
    EXPECT_TRUE(desktop.launched.isEmpty());
    TypeAndReturn(window, "b");
    Choose(window->LaunchBV, 0);
    // After the lookup, the page file of the dictionary's current entry is launched by its native
    // path.
    EXPECT_EQ(desktop.launched, QStringList{window->DicItems[0]->PictureFi.NativePath()});
    // With the dictionary's slot emptied, launching adds nothing and shows no dialog.
    window->DicItems[0].reset();
    Choose(window->LaunchBV, 0);
    EXPECT_EQ(desktop.launched.size(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OutsideLinksTest, LogoVersionAndGroupFolder) {
    MainWindow* window = NewWindow();
    EXPECT_EQ(window->VersionST->text(), "v. 2.5.");
    // The press is taken (true), but the About window opens only on release, not on the double
    // click. A second release finds the same window instead of opening another.
    EXPECT_TRUE(window->Canvas1_MouseDown(3, 3));
    window->Canvas1_DoubleClick(3, 3);
    EXPECT_FALSE(AboutWindow::Existing());
    window->Canvas1_MouseUp(3, 3);
    AboutWindow* about = AboutWindow::Existing();
    ASSERT_TRUE(about);
    window->Canvas1_MouseUp(3, 3);
    EXPECT_EQ(AboutWindow::Existing(), about);

    // The logo is drawn over the whole canvas.
    QImage drawn(window->Canvas1->size(), QImage::Format_ARGB32);
    // Starting fully transparent means any opaque corner pixel was painted by the logo.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    window->Canvas1_Paint(painter, drawn.rect());
    painter.end();
    EXPECT_NE(drawn.pixelColor(0, 0).alpha(), 0);
    EXPECT_NE(drawn.pixelColor(drawn.width() - 1, drawn.height() - 1).alpha(), 0);

    // The group folder is handed to the desktop by its native path.
    EXPECT_TRUE(window->_DictionaryOpenDictionaryGroupFolder_Action());
    EXPECT_EQ(desktop.launched, QStringList{ThisAppModule::DicGroupeFolder.NativePath()});
}

TEST_F(OutsideLinksTest, TheSelectedTextIsLookedUpInTheLookupWindow) {
    // Scripted answers for the lookup window: known maps a word to its definition, and asked
    // records the words looked up.
    ScriptedDefinitions definitions;
    definitions.known["Chevalier"] = "a knight";
    WriteIndexedDictionary("A", "D", {"A"}, {"book.pdf#1"}, {"book.pdf"});
    ASSERT_TRUE(testing_support::WriteTextPdf(GroupPath("A") + "/D/mImg/book.pdf", {"Le Chevalier"}));
    MainWindow* window = NewWindow();
    ChooseGroup(window, "A");
    TypeAndReturn(window, "a");

    // No selection: not even the lookup window opens.
    EXPECT_TRUE(window->_DicAppWinfromPDF_Action());
    EXPECT_FALSE(DictionaryAppWindow::Existing());

    window->PDFView->setCurrentSelection(window->PDFdoc->findStringFromSelection("Chevalier", {}, 1));
    EXPECT_TRUE(window->_DicAppWinfromPDF_Action());
    DictionaryAppWindow* lookup = DictionaryAppWindow::Existing();
    ASSERT_TRUE(lookup);
    // The selected word fills the field with the cursor at its end: 9 is the length of
    // "Chevalier".
    EXPECT_EQ(lookup->TF->text(), "Chevalier");
    EXPECT_EQ(lookup->TF->cursorPosition(), 9);
    EXPECT_EQ(definitions.asked.value(0), "Chevalier");
    EXPECT_TRUE(WaitForLookup(lookup));
    EXPECT_EQ(lookup->TA->toPlainText(), "a knight");

    // Asked again from the main window, active meanwhile: the lookup window takes the keyboard back, into its
    // word field, for the user to type on.
    window->activateWindow();
    // The main window must hold activation first, so the next action has to bring the lookup
    // window forward.
    ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
    EXPECT_TRUE(window->_DicAppWinfromPDF_Action());
    EXPECT_TRUE(WaitUntil([&] { return lookup->isActiveWindow() && QApplication::focusWidget() == lookup->TF; }));
    EXPECT_EQ(lookup->TF->cursorPosition(), 9);
    EXPECT_TRUE(WaitForLookup(lookup));

    // "switch LatinWord" turns the lookup window's box over, opening the window when it is closed.
    const bool latin = lookup->LatinWordCB->isChecked();
    EXPECT_TRUE(window->_DicAppWinLatin_Action());
    EXPECT_NE(lookup->LatinWordCB->isChecked(), latin);
    lookup->close();
    // Delivers the deferred deletion, so the lookup window is gone before the action has to open a
    // new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->_DicAppWinLatin_Action());
    ASSERT_TRUE(DictionaryAppWindow::Existing());
}
