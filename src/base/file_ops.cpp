/*
 * A fault seam for the file layer. Each ops wrapper asks Fails before its system call; when that
 * call is the armed one, it returns the failure value with errno set instead of making the call.
 * InjectFault sets the kind, the countdown and the error. g_armed is the only flag the inline
 * Fails reads on every call, and InjectFault clears it before changing the other fields and sets
 * it only after. Fails counts the calls of the armed kind and fires once.
 */
#include "base/file_ops.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::fs {
namespace {

std::atomic<int> g_op{0};
std::atomic<int> g_left{0};
std::atomic<int> g_calls{0};
std::atomic<int> g_error{0};
std::atomic<bool> g_fired{false};

}  // namespace

namespace ops::detail {

std::atomic<bool> g_armed{false};

bool Fails(TFileOp op)
{
    // Operations of other kinds, and every call after the fault has fired, pass through.
    if (static_cast<int>(op) != g_op.load() || g_fired.load())
        return false;
    g_calls.fetch_add(1);
    // fetch_sub returns the old count, so with nth 3 the calls see 3, 2, 1 and only the third
    // fails.
    if (g_left.fetch_sub(1) != 1)
        return false;
    g_fired.store(true);
    errno = g_error.load();
    return true;
}

}  // namespace ops::detail

void InjectFault(TFileOp op, int nth, int error)
{
    ops::detail::g_armed.store(false);
    g_op.store(static_cast<int>(op));
    g_left.store(nth);
    g_calls.store(0);
    g_error.store(error);
    g_fired.store(false);
    // An nth of zero or less leaves the seam unarmed.
    ops::detail::g_armed.store(nth > 0);
}

void ClearFault()
{
    ops::detail::g_armed.store(false);
    g_fired.store(false);
}

bool FaultFired()
{
    return g_fired.load();
}

int FaultCalls()
{
    return g_calls.load();
}

namespace ops {

int Open(const char* path, int flags, mode_t mode)
{
    return Fails(TFileOp::Open) ? -1 : ::open(path, flags, mode);
}

int OpenAt(int dirFd, const char* path, int flags, mode_t mode)
{
    return Fails(TFileOp::Open) ? -1 : ::openat(dirFd, path, flags, mode);
}

int Mkstemp(char* pattern)
{
    return Fails(TFileOp::Open) ? -1 : ::mkstemp(pattern);
}

DIR* OpenDir(const char* path)
{
    return Fails(TFileOp::Open) ? nullptr : ::opendir(path);
}

ssize_t Write(int fd, const void* data, size_t size)
{
    return Fails(TFileOp::Write) ? -1 : ::write(fd, data, size);
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = Write(fd, p, size);
        // A write interrupted by a signal is retried. A write that takes nothing is given EIO, so
        // that the caller always finds an errno.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        // After a short write, the rest is written from where it stopped.
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int Fsync(int fd)
{
    return Fails(TFileOp::Fsync) ? -1 : ::fsync(fd);
}

int Rename(const char* from, const char* to)
{
    return Fails(TFileOp::Rename) ? -1 : ::rename(from, to);
}

int Unlink(const char* path)
{
    return Fails(TFileOp::Unlink) ? -1 : ::unlink(path);
}

int UnlinkAt(int dirFd, const char* path, int flags)
{
    return Fails(TFileOp::Unlink) ? -1 : ::unlinkat(dirFd, path, flags);
}

int Rmdir(const char* path)
{
    return Fails(TFileOp::Unlink) ? -1 : ::rmdir(path);
}

int Mkdir(const char* path, mode_t mode)
{
    return Fails(TFileOp::Mkdir) ? -1 : ::mkdir(path, mode);
}

bool SyncFolder(const char* folder)
{
    // Opened through Open, so the folder counts as an Open operation for the fault seam.
    const int fd = Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = Fsync(fd) == 0;
    // errno is saved across close so that the caller sees the error from the fsync.
    const int code = errno;
    ::close(fd);
    errno = code;
    return synced;
}

}  // namespace ops
}  // namespace kavio::fs
