#pragma once

#include "dictionary/IndexFileReplace.h"

#include <cerrno>

namespace testing_support {

/// The system's file operations on a file system that refuses hard links (as one does for another user's
/// file with fs.protected_hardlinks), so that every second name has to be a copy. Installs itself while it
/// lives.
class RefusedHardLinks final : public dictionary::SystemFileOperations {
  public:
    RefusedHardLinks() { dictionary::InstallFileOperations(this); }
    ~RefusedHardLinks() override { dictionary::InstallFileOperations(nullptr); }

  protected:
    int HardLink(int, const QString&, const QString&) override { return EPERM; }
};

}  // namespace testing_support
