#pragma once

#include <QString>
#include <memory>

namespace platform {

/// An exclusive hold on a folder among the programs (and the windows of one program) that take it the same
/// way: while one holds it, no other can. Taking it never waits. A file system that keeps no such holds
/// gives a hold that holds nothing, so the work still goes on there.
class FolderLock {
  public:
    /// Holds nothing.
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// Takes the open folder; nullptr when someone else holds it now.
    static std::unique_ptr<FolderLock> Take(int folder);

  private:
    int fd_ = -1;
};

}  // namespace platform
