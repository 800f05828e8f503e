// The erratum view reads an erratum page and its pictures only when they are regular files of a size that
// fits them: a FIFO, a device or a huge file in their place never holds or floods the window.
#include "reference/ErratumView.h"
#include "support/TestFolder.h"
#include "support/UnansweredFifo.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

namespace {

using testing_support::TestFolder;
using testing_support::UnansweredFifo;

QString Shown(const ErratumView& view) {
    return view.toPlainText().trimmed();
}

TEST(ErratumView, APageThatIsNoRegularFileOrTooLargeIsNamedNotRead) {
    TestFolder folder;
    const QString fifo = folder.PathOf(QStringLiteral("fifo/Note.html"));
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
