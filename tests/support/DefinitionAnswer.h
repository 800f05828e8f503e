#pragma once

#include "platform/Definitions.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QTimer>

namespace testing_support {

/// One lookup of the session, its answer waited for in the test's event loop (as the window's event loop
/// goes on while a lookup is under way). A lookup that never answers within the time gives a failure
/// that says so; an answer given inside the call itself is a fault of the session.
inline platform::Definition AnswerOf(platform::DefinitionSession& session, const QString& text, int start, int length,
                                     int milliseconds = 60000) {
    platform::Definition answer{platform::Definition::Outcome::Failed, QStringLiteral("(no answer came)")};
    bool came = false;
    QEventLoop loop;
    session.TextDefinition(text, start, length, [&](const platform::Definition& d) {
        answer = d;
        came = true;
        loop.quit();
    });
    EXPECT_FALSE(came) << "answered inside the call, before the event loop ran";
    if (!came) {
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return answer;
}

inline platform::Definition AnswerOf(platform::DefinitionSession& session, const QString& word) {
    return AnswerOf(session, word, 0, static_cast<int>(word.size()));
}

}  // namespace testing_support
