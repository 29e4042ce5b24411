/*
 * Opens and reads regular files under a size cap, and every error names the file. InputFile's
 * constructor opens the file, checks its type and size on the descriptor, and keeps the descriptor
 * only for a regular file. Read counts every byte against the same cap. ReadFile turns a missing
 * file or a folder into an error and reads the file whole in 64 KiB blocks.
 */
#include "base/file_read.h"

#include "base/error.h"
#include "base/file_detail.h"
#include "base/file_ops.h"
#include "base/native_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::fs {

using namespace detail;

namespace {

[[noreturn]] void ThrowTooLarge(const std::string& path, uint64_t limit)
{
    throw EKavioError("ファイルが大きすぎるため読み込めません (" + LimitText(limit) + "): " + Shown(path));
}

}  // namespace

std::string LimitText(uint64_t limit)
{
    // 64 << 20 gives "上限 64 MB". Other limits round up to kilobytes: 1500 gives (1500 + 1023) >>
    // 10 = 2 KB.
    if (limit >= (uint64_t(1) << 20) && limit % (uint64_t(1) << 20) == 0)
        return "上限 " + std::to_string(limit >> 20) + " MB";
    return "上限 " + std::to_string((limit + 1023) >> 10) + " KB";
}

InputFile::InputFile(const std::string& path, uint64_t limit) : m_path(path), m_limit(limit)
{
    // Non-blocking, so that opening a FIFO returns at once; what was opened is then checked on
    // the descriptor, before a byte is read. Reading a regular file never blocks either way.
    const int fd = ops::Open(ToNative(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file, or a path through something that is not a folder, leaves m_fd at -1, so
        // Missing() reports it.
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        ThrowFileError(errno, "ファイルを開けません", path);
    }
    // The guard closes the descriptor on every throw below, and on the return for a folder.
    Fd guard(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        ThrowFileError(errno, "ファイルを開けません", path);
    // A folder keeps no descriptor, so both Missing() and IsFolder() are true.
    if (S_ISDIR(st.st_mode)) {
        m_folder = true;
        return;
    }
    if (!S_ISREG(st.st_mode))
        ThrowNotRegular(path);
    if (static_cast<uint64_t>(st.st_size) > m_limit)
        ThrowTooLarge(path, m_limit);
    m_size = static_cast<uint64_t>(st.st_size);
    m_device = st.st_dev;
    m_inode = st.st_ino;
    // Released so that the guard does not close the descriptor the object now owns.
    m_fd = guard.release();
}

std::string InputFile::Identity() const
{
    return m_fd < 0 ? std::string() : IdentityOf(m_device, m_inode);
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t InputFile::Read(char* buffer, size_t size)
{
    // A missing file reads as empty.
    if (m_fd < 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(errno, "ファイルを読み込めません", m_path);
        }
        // The total is checked again on every read, because the size seen at open may not hold.
        m_read += static_cast<uint64_t>(n);
        // A file can grow while it is read, and some report no size at all.
        if (m_read > m_limit)
            ThrowTooLarge(m_path, m_limit);
        return static_cast<size_t>(n);
    }
}

std::string ReadFile(const std::string& path, uint64_t limit)
{
    InputFile file(path, limit);
    // Checked before Missing(), which is also true for a folder.
    if (file.IsFolder())
        ThrowNotRegular(path);
    if (file.Missing())
        ThrowFileError(ENOENT, "ファイルを開けません", path);
    std::string bytes;
    // Reserved to the size at open; append still grows the string if the file grew.
    bytes.reserve(static_cast<size_t>(file.Size()));
    char buffer[65536];
    while (const size_t n = file.Read(buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
}

}  // namespace kavio::fs
