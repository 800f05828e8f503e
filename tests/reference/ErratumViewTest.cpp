// The erratum view reads an erratum page and its pictures only when they are regular files of a size that
// fits them: a FIFO, a device or a huge file in their place never holds or floods the window.
#include "reference/ErratumView.h"
#include "support/TestFolder.h"
#include "support/UnansweredFifo.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

namespace {

using testing_support::TestFolder;
using testing_support::UnansweredFifo;

// Trimmed so that leading or trailing blank lines do not count in the comparisons.
QString Shown(const ErratumView& view) {
    return view.toPlainText().trimmed();
}

// Each case must show only the named refusal. The bound of 1000 characters also keeps out any
// content of /dev/zero or of the 5,242,880-byte file (5 << 20), which is past the 4 MB the message
// names.
TEST(ErratumView, APageThatIsNoRegularFileOrTooLargeIsNamedNotRead) {
    TestFolder folder;
    const QString fifo = folder.PathOf(QStringLiteral("fifo/Note.html"));
    // The folder is made after its path is taken, and the FIFO is made inside it after that. The
    // link points at a character device, so the link's target decides the refusal.
    folder.MakeFolder(QStringLiteral("fifo"));
    UnansweredFifo unanswered(fifo);
    ASSERT_TRUE(unanswered.Made());
    const QString zero = folder.PathOf(QStringLiteral("zero.html"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = folder.WriteFile(QStringLiteral("huge/Note.html"), QByteArray(5 << 20, 'a'));
    const struct {
        const char* what;
        QString path;
        const char* says;
    } cases[] = {
        {"a FIFO", fifo, "it is not a regular file"},
        {"a link to /dev/zero", zero, "it is not a regular file"},
        {"a 5 MB page", huge, "it is larger than 4 MB"},
    };
    // One view serves all cases, and each setSource replaces the page before.
    ErratumView view;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.setSource(QUrl::fromLocalFile(c.path));
        const QString shown = Shown(view);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("The erratum page \"%1\" cannot be shown: %2").arg(c.path, c.says)))
            << shown.toStdString();
        EXPECT_LT(shown.size(), 1000);
    }
    EXPECT_FALSE(unanswered.Rescued()) << "the view waited on the FIFO";
}

TEST(ErratumView, APictureThatIsNoRegularFileIsLeftOutAndThePageShows) {
    TestFolder folder;
    UnansweredFifo unanswered(folder.PathOf(QStringLiteral("page/scan.png")));
    folder.MakeFolder(QStringLiteral("page"));
    const QString page =
        folder.WriteFile(QStringLiteral("page/Note.html"),
                         "<html><body><p>p. 12, l. 3: read AMO</p><img src=\"scan.png\"></body></html>");
    ErratumView view;
    view.setSource(QUrl::fromLocalFile(page));
    // As the layout of the page asks for it.
    const QVariant picture = view.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("scan.png")));
    EXPECT_LE(picture.value<QImage>().width(), 1);
    EXPECT_TRUE(Shown(view).startsWith(QStringLiteral("p. 12, l. 3: read AMO"))) << Shown(view).toStdString();
    EXPECT_FALSE(unanswered.Rescued()) << "the view waited on the FIFO";
}

}  // namespace

namespace {

/// The view's text once a page shown as text is all in.
QString ShownWhole(const ErratumView& view) {
    // Filling stays true while a page shown as text still comes in. Up to 60 s is allowed before
    // Text is read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.Filling(); }, 60000));
    return view.Text();
}

// Each page laid out in these tests holds a table, which becomes a child frame of the root frame.
// A page shown as text has none.
bool HasFrames(const ErratumView& view) {
    return !view.document()->rootFrame()->childFrames().isEmpty();
}

TEST(ErratumView, APageBeyondWhatIsLaidOutIsShownAsItsText) {
    const QString words = QStringLiteral("p. 12, l. 3: read AMO");
    // A row with four cells is 69 characters. 150 rows give 600 cells in 10,365 characters, so
    // only the cell bound is passed. 5,000 rows give 20,000 cells in about 345,000 characters, and
    // then the reason named is the length.
    const QString row = QStringLiteral("<tr><td>") + words + QStringLiteral("</td><td>b</td><td>c</td><td>d</td></tr>");
    // Each paragraph of words is 28 characters, so 800000 / 28 = 28,571 of them make 799,988
    // characters.
    const struct {
        const char* what;
        QString html;
        QString why;
    } cases[] = {
        {"markup nested 2,000 deep", QString("<div>").repeated(2000) + words + QString("</div>").repeated(2000),
         "its markup is nested more than 32 deep"},
        {"tables nested 6 deep",
         QString("<table><tr><td>").repeated(6) + words + QString("</td></tr></table>").repeated(6),
         "its tables are nested more than 3 deep"},
        {"a table of 600 cells", "<table>" + QString(row).repeated(150) + "</table>",
         "its tables hold more than 500 cells"},
        {"a table of 20,000 cells", "<table>" + QString(row).repeated(5000) + "</table>",
         "it is longer than 65,536 characters"},
        {"a page of 800,000 characters", QString("<p>" + words + "</p>").repeated(800000 / 28),
         "it is longer than 65,536 characters"},
    };
    TestFolder folder;
    ErratumView view;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString page = folder.WriteFile(QStringLiteral("%1/Note.html").arg(c.what), c.html.toUtf8());
        view.setSource(QUrl::fromLocalFile(page));
        const QString shown = ShownWhole(view);
        const QString said = QStringLiteral("The erratum page \"%1\" is shown as text: %2.\n\n").arg(page, c.why);
        EXPECT_TRUE(shown.startsWith(said)) << shown.left(200).toStdString();
        // The page's own text begins right after the message and its blank line.
        EXPECT_EQ(shown.mid(said.size(), words.size()), words);
        EXPECT_FALSE(HasFrames(view)) << "the page was laid out";
        // The source stays the page's URL even when the page is shown as text, so the history
        // keeps it.
        EXPECT_EQ(view.source(), QUrl::fromLocalFile(page));
    }
    // A page within the bounds, asked for while the text of another still comes in, is laid out, and
    // nothing more of that text comes.
    const QString big =
        folder.WriteFile(QStringLiteral("big/Note.html"), QString("<p>" + words + "</p>").repeated(10000).toUtf8());
    view.setSource(QUrl::fromLocalFile(big));
    EXPECT_TRUE(view.Filling());
    const QString small =
        folder.WriteFile(QStringLiteral("small/Note.html"), "<table><tr><td>" + words.toUtf8() + "</td></tr></table>");
    view.setSource(QUrl::fromLocalFile(small));
    EXPECT_FALSE(view.Filling());
    EXPECT_TRUE(HasFrames(view));
    EXPECT_EQ(Shown(view), words);
}

TEST(ErratumView, GoingBackAndForthShowsAPageAsOnItsFirstVisit) {
    const QString words = QStringLiteral("p. 12, l. 3: read AMO");
    TestFolder folder;
    const QString big =
        folder.WriteFile(QStringLiteral("big/Note.html"), QString("<p>" + words + "</p>").repeated(10000).toUtf8());
    const QString small =
        folder.WriteFile(QStringLiteral("small/Note.html"), "<table><tr><td>" + words.toUtf8() + "</td></tr></table>");
    // The expected text is the message, a blank line, then the 10,000 paragraphs one to a line;
    // chopped drops the last newline.
    const QString bigText =
        QStringLiteral("The erratum page \"%1\" is shown as text: it is longer than 65,536 characters.\n\n").arg(big) +
        QString(words + "\n").repeated(10000).chopped(1);
    ErratumView view;
    view.setSource(QUrl::fromLocalFile(big));
    view.setSource(QUrl::fromLocalFile(small));
    // backward returns to the big page. ShownWhole waits until all of it is in, to match what its
    // first visit gave.
    view.backward();
    EXPECT_EQ(view.source(), QUrl::fromLocalFile(big));
    const QString shown = ShownWhole(view);
    EXPECT_TRUE(shown == bigText) << shown.size() << " characters: " << shown.left(200).toStdString();
    view.forward();
    EXPECT_EQ(view.source(), QUrl::fromLocalFile(small));
    EXPECT_TRUE(HasFrames(view));
    EXPECT_EQ(Shown(view), words);
    // Leaving a page whose text still comes in puts no more of it into the next.
    view.backward();
    // Going back starts the filling again, and going forward stops it before any of the big page
    // reaches the small one.
    EXPECT_TRUE(view.Filling());
    view.forward();
    EXPECT_FALSE(view.Filling());
    EXPECT_TRUE(HasFrames(view));
    EXPECT_EQ(Shown(view), words);
}

}  // namespace
