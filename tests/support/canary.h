#pragma once

// A file that must never be read or written: its bytes, its modification time and, where the
// file system keeps access times, its access time show whether anything touched it.

#include "support/temp_dir.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace kavio::test {

class Canary {
public:
    explicit Canary(const std::string& path, const std::string& bytes = "canary: a private file\n")
        : m_path(path), m_bytes(bytes)
    {
        WriteRaw(path, bytes);
        // An access time older than the modification time is updated by the next read, also
        // under "relatime"; a file system that keeps none (noatime) is seen here and not asked.
        SetOldAccessTime();
        ReadRaw(path);
        m_readsShow = Stat().st_atim.tv_sec != m_atime.tv_sec;
        SetOldAccessTime();
        m_mtime = Stat().st_mtim;
    }

    const std::string& Path() const { return m_path; }
    const std::string& Bytes() const { return m_bytes; }
    // Whether the test can tell a read from none.
    bool ReadsShow() const { return m_readsShow; }

    // What happened to the file: "" when nothing, else "read", "written", "gone".
    std::string Touched() const
    {
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return "gone";
        if (m_readsShow && st.st_atim.tv_sec != m_atime.tv_sec)
            return "read";
        if (st.st_mtim.tv_sec != m_mtime.tv_sec || st.st_mtim.tv_nsec != m_mtime.tv_nsec ||
            ReadRawQuietly() != m_bytes)
            return "written";
        return "";
    }

private:
    struct stat Stat() const
    {
        struct stat st {};
        ::lstat(m_path.c_str(), &st);
        return st;
    }
    void SetOldAccessTime()
    {
        const struct stat st = Stat();
        m_atime = st.st_mtim;
        m_atime.tv_sec -= 3600;
        const struct timespec times[2] = {m_atime, st.st_mtim};
        ::utimensat(AT_FDCWD, m_path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    // Reading the bytes back must not count as a read by the program: the access time is put
    // back afterwards.
    std::string ReadRawQuietly() const
    {
        const std::string bytes = ReadRaw(m_path);
        const struct stat st = Stat();
        const struct timespec times[2] = {m_atime, st.st_mtim};
        ::utimensat(AT_FDCWD, m_path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return bytes;
    }

    std::string m_path;
    std::string m_bytes;
    struct timespec m_atime {};
    struct timespec m_mtime {};
    bool m_readsShow = false;
};

}  // namespace kavio::test
