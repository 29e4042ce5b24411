#pragma once

#include <string>

namespace kavio::fs {

// An advisory lock on a folder (flock on the folder itself, so no file is added to it) that
// Kavio holds while it compares a file's stamp with the one it knows and replaces the file: two
// Kavio programs writing in one folder then take turns, and the second finds the first one's
// change instead of writing over it. Programs that ignore the lock (a synchronisation engine)
// are not held off by it; the owners join what they find after the fact.
// The lock is shared by every holder in this process (a nested lock on the same folder is
// free). Waiting is bounded: a folder that cannot be locked (no such folder, one that may not be
// read, a file system without locks, a lock held for long by a stuck program) is written without
// it after at most kFolderLockWaitMs; Locked() tells. Any other failure to open the folder (EIO,
// no descriptor left) throws ESystemError naming the folder, so that no write goes ahead
// unguarded without a word.
class FolderLock {
public:
    static constexpr int kFolderLockWaitMs = 2000;
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Locked() const { return !m_key.empty(); }

private:
    std::string m_key;
};

}  // namespace kavio::fs
