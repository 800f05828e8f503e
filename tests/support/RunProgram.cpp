/*
 * Turns platform::ProgramRun's completion callback into a blocking call by running a local event
 * loop until the result has arrived.
 */
#include "support/RunProgram.h"

#include <QEventLoop>
#include <optional>

namespace testing_support {

platform::ShellResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMs) {
    std::optional<platform::ShellResult> result;
    QEventLoop loop;
    platform::ProgramRun run(program, arguments, platform::ProgramOptions{{}, timeoutMs, {}},
                             [&](const platform::ShellResult& r) {
                                 result = r;
                                 loop.quit();
                             });
    // The result may already be set by the time the constructor returns; the loop runs only while
    // it is still missing.
    if (!result) {
        loop.exec();
    }
    return *result;
}

// Any completed run will do; "true" does nothing, ends at once and runs with no time limit.
void AwaitWatchingKeeper() {
    RunProgram(QStringLiteral("true"), {});
}

}  // namespace testing_support
