/*
 * Installs the recorder as the platform desktop on construction and clears it on destruction.
 */
#include "support/RecordingDesktop.h"

namespace testing_support {

RecordingDesktop::RecordingDesktop() {
    platform::InstallDesktop(this);
}

RecordingDesktop::~RecordingDesktop() {
    platform::InstallDesktop(nullptr);
}

}  // namespace testing_support
