/*
 * Checks the frame of each of the three tool windows in one table-driven test. It checks the
 * title, the size of the central widget, the 64x64 minimum size, the close button and the window's
 * own minimise and maximise hints. Each window is opened through its Instance, checked, closed,
 * and must be gone after deferred deletions are processed.
 */
#include "tools/AdvancedWindow.h"
#include "tools/ChangeDictionaryOrderDlg.h"
#include "tools/ExpDicDlg.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QPointer>
#include <functional>

namespace {

TEST(ToolWindowFrameTest, EachToolWindowHasItsTitleContentSizeAndTitleBarButtons) {
    struct Case {
        const char* what;
        std::function<QMainWindow*()> open;
        QString title;
        QSize content;
        bool minimise;
        bool zoom;
    };
    // Each case gives a label, the opener and the expected title, content size, minimise hint and
    // maximise hint; only the export dialog lacks a maximise hint and a title.
    const Case cases[] = {
        {"index builder",
         [] { return AdvancedWindow::Instance(); },
         QStringLiteral("Advanced"),
         {600, 400},
         true,
         true},
        {"export dialog", [] { return ExpDicDlg::Instance(); }, QString(), {440, 657}, true, false},
        {"order dialog",
         [] { return ChangeDictionaryOrderDlg::Instance(); },
         QStringLiteral("名称未設定"),
         {456, 626},
         true,
         true},
    };
    for (const Case& c : cases) {
        // Labels any failure with the window being checked.
        SCOPED_TRACE(c.what);
        QPointer<QMainWindow> window = c.open();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_EQ(window->centralWidget()->size(), c.content);
        EXPECT_EQ(window->minimumSize(), QSize(64, 64));
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.minimise);
        EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.zoom);
        window->close();
        // Closing must delete the window, so the QPointer is null once deferred deletions have
        // run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
}

}  // namespace
