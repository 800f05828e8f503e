#include "platform/BackgroundJob.h"
#include "platform/KeeperProcess.h"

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
    // A session bus that fails at once (a socket path that cannot exist), for this program and every program
    // it starts. Without an address, libdbus starts a bus on the fly when Qt asks for one (for a global menu
    // bar as soon as a menu bar is made, for the accessibility bridge), forking a child that allocates
    // before it executes dbus-launch: under AddressSanitizer that child may inherit a held allocator lock
    // and hang, and the test with it. A desktop's own bus is not used either: what it offers (a global menu,
    // accessibility) would change what the tests see.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    qunsetenv("AT_SPI_BUS_ADDRESS");
    // The program finds its keeper beside itself; a test program, in its build folder, names the one built.
    platform::UseKeeperAt(FOLIVANT_TEST_KEEPER);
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
