#include "base/folder_lock.h"

#include "base/error.h"
#include "base/file_detail.h"
#include "base/file_ops.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kavio::fs {

using namespace detail;

namespace {

// The folder locks this process holds: the folder's descriptor and how many holders share it.
struct HeldLock {
    int fd = -1;
    int holders = 0;
};

std::mutex& HeldLocksMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, HeldLock>& HeldLocks()
{
    static std::map<std::string, HeldLock> held;
    return held;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder)
{
    std::string native;
    try {
        native = NativeDir(folder);
    } catch (const EKavioError&) {
        return;
    }
    const int fd = ops::Open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A folder that is not there is for the write to report; one that may not be read is
        // written without the lock.
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES)
            return;
        ThrowFileError(errno, "フォルダをロックできません", folder);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        ThrowFileError(code, "フォルダをロックできません", folder);
    }
    const std::string key = IdentityOf(st.st_dev, st.st_ino);
    std::lock_guard<std::mutex> guard(HeldLocksMutex());
    HeldLock& held = HeldLocks()[key];
    if (held.holders > 0) {
        ::close(fd);
        ++held.holders;
        m_key = key;
        return;
    }
    // Another program's write takes milliseconds; the wait is bounded all the same, so that a
    // program stuck while holding the lock can never hold this one's window up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFolderLockWaitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            HeldLocks().erase(key);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    held.fd = fd;
    held.holders = 1;
    m_key = key;
}

FolderLock::~FolderLock()
{
    if (m_key.empty())
        return;
    std::lock_guard<std::mutex> guard(HeldLocksMutex());
    auto held = HeldLocks().find(m_key);
    if (held == HeldLocks().end() || --held->second.holders > 0)
        return;
    // Closing the descriptor releases the lock.
    ::close(held->second.fd);
    HeldLocks().erase(held);
}

}  // namespace kavio::fs
