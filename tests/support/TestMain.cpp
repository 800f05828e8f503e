#include "platform/BackgroundJob.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

// Every test program gets an application object, so fonts, pictures, PDF writing and widgets work
// (under the offscreen platform unless the environment says otherwise).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A test may leave a job inside a library (a page poppler never finishes). As the program does, the test
    // program then ends without running the libraries' exit-time destructors under it.
    platform::StopAllJobs();
    if (platform::JobsRunning() > 0) {
        std::fflush(nullptr);
        std::quick_exit(result);
    }
    return result;
}
