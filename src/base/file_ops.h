#pragma once

#include <atomic>
#include <cstddef>
#include <dirent.h>
#include <string>
#include <sys/types.h>

// The system calls through which the file layer (and the trash restore beside it) changes or
// opens files, so that a test can make one of them fail as a failing disk would: the Nth open,
// write, fsync, rename, unlink or mkdir from the moment it is armed fails with the error chosen
// (EIO, ENOSPC, ...). Unarmed, each call costs one relaxed atomic load more than the system call
// itself.
namespace kavio::fs {

// The kinds of operation a fault can be put on. Open covers every open of a file or a folder
// (open, mkstemp, opendir); Unlink covers unlink, unlinkat and rmdir.
enum class TFileOp { Open, Write, Fsync, Rename, Unlink, Mkdir };

// Arms one fault: the `nth` (1 for the next) operation of kind `op` fails with `error`; the
// operations before it and after it run as usual. Replaces a fault armed before.
void InjectFault(TFileOp op, int nth, int error);
// Disarms the fault, fired or not.
void ClearFault();
// Whether the armed fault has fired.
bool FaultFired();
// How many operations of the armed kind ran since InjectFault (the failed one included).
int FaultCalls();

namespace ops {

namespace detail {
extern std::atomic<bool> g_armed;
// True (errno set) when this operation of kind `op` is the one to fail.
bool Fails(TFileOp op);
}  // namespace detail

inline bool Fails(TFileOp op)
{
    return detail::g_armed.load(std::memory_order_relaxed) && detail::Fails(op);
}

int Open(const char* path, int flags, mode_t mode = 0);
int OpenAt(int dirFd, const char* path, int flags, mode_t mode = 0);
int Mkstemp(char* pattern);
DIR* OpenDir(const char* path);
ssize_t Write(int fd, const void* data, size_t size);
// Writes all `size` bytes through Write, again after a signal or a short write. False, errno set,
// when a write fails or takes nothing (EIO); how much reached the file is then unknown.
bool WriteAll(int fd, const void* data, size_t size);
int Fsync(int fd);
int Rename(const char* from, const char* to);
int Unlink(const char* path);
int UnlinkAt(int dirFd, const char* path, int flags);
int Rmdir(const char* path);
int Mkdir(const char* path, mode_t mode);

// Flushes a folder's entries to disk (after a file was made, renamed into or out of it).
// False, errno set, when the folder cannot be opened or flushed.
bool SyncFolder(const char* folder);

}  // namespace ops
}  // namespace kavio::fs
