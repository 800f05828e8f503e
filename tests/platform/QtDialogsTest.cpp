// The program's message boxes, as the user answers them.
#include "platform/QtDialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

namespace {

/// Answers the next message box that comes up with its default button, as Return does.
void AnswerTheBoxThatComes() {
    // The timer ends itself once it has answered, so nothing of it outlives the box.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            box->done(QMessageBox::Yes);
        }
    });
    poll->start();
}

}  // namespace

TEST(QtDialogs, ABoxAnsweredWhileNoWindowIsOnScreenDoesNotEndTheProgram) {
    // A report made before the first main window shows (a damaged preference file at start-up) stands alone on
    // the screen: answering it must leave the program to go on and open its window.
    ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                             [](const QWidget* w) { return w->isVisible(); }));
    platform::QtDialogs dialogs;
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    const std::function<void()> boxes[] = {
        [&] { dialogs.MsgBox(QStringLiteral("Something wrong !")); },
        [&] { dialogs.AskYesNo(QStringLiteral("Save?")); },
        [&] { dialogs.AskYesNoCancel(QStringLiteral("Save?")); },
    };
    // Inside the event loop, as in the program: only there does the last window's close end it.
    bool ranToTheEnd = false;
    QTimer::singleShot(0, [&] {
        for (const auto& box : boxes) {
            AnswerTheBoxThatComes();
            box();
        }
        // A quit that a box's close asked for comes before this.
        QTimer::singleShot(100, [&] {
            ranToTheEnd = true;
            QCoreApplication::quit();
        });
    });
    QCoreApplication::exec();
    EXPECT_TRUE(ranToTheEnd) << "answering a box ended the event loop";
    EXPECT_EQ(lastClosed.count(), 0);
}
