// The books a window keeps open: a book no longer kept is freed only when the window says so, and then
// beside it.
#include "mainwindow/RecentPdfDocuments.h"
#include "platform/pdf/PdfDocument.h"
#include "support/PdfFixture.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QTest>
#include <memory>
#include <vector>

TEST(RecentPdfDocuments, ABookNoLongerKeptIsFreedOnlyWhenReleasedAndThenBesideTheWindow) {
    testing_support::TestFolder folder;
    RecentPdfDocuments recent(2);
    std::vector<std::weak_ptr<platform::PdfDocument>> opened;
    for (int i = 0; i < 3; ++i) {
        const QString path = folder.PathOf(QStringLiteral("book%1.pdf").arg(i));
        ASSERT_TRUE(testing_support::WriteTextPdf(path, {QStringLiteral("Book %1").arg(i)}));
        std::shared_ptr<platform::PdfDocument> document = platform::PdfDocument::Open(FolderItem(path));
        ASSERT_TRUE(document->isOpen());
        recent.Keep(document);
        opened.push_back(document);
    }
    // The first book is no longer kept, but the window's thread has not freed it.
    EXPECT_FALSE(recent.Find(folder.PathOf("book0.pdf")));
    EXPECT_FALSE(opened[0].expired());
    recent.ReleaseDropped();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened[0].expired(); }, 60000));
    EXPECT_FALSE(opened[1].expired());
    EXPECT_FALSE(opened[2].expired());
}
