#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reading files: only regular files, never past a cap, every failure naming the file.
namespace kavio::fs {

// No file Kavio reads comes near this size; a read that passes it is refused, so a file that
// never ends (a link to /dev/zero, a huge download) cannot eat the memory. The readers of pages,
// books, the library list and INI files pass lower caps of their own, sized to their real use.
constexpr uint64_t kMaxFileSize = uint64_t(256) << 20;

// A regular file open for reading. Only regular files are read: a FIFO, a device or a socket is
// an error naming the file, found without blocking (opened non-blocking, checked on the open
// descriptor before a byte is read). A missing file or a folder is not an error here: Missing()
// tells, and the caller decides what that means.
class InputFile {
public:
    // Throws EKavioError naming the file for a file that is not regular or larger than `limit`
    // (the message names the limit too), ESystemError for any other failure to open it.
    explicit InputFile(const std::string& path, uint64_t limit = kMaxFileSize);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // No such file, or a folder in its place.
    bool Missing() const { return m_fd < 0; }
    bool IsFolder() const { return m_folder; }
    // The size the file had when it was opened.
    uint64_t Size() const { return m_size; }
    // FileIdentity of the open file; "" when Missing().
    std::string Identity() const;
    // Up to `size` bytes; 0 at the end of the file. Throws ESystemError naming the file when it
    // cannot be read, and EKavioError once more than the limit was read in all.
    size_t Read(char* buffer, size_t size);
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_folder = false;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    uint64_t m_size = 0;
    uint64_t m_read = 0;
    uint64_t m_limit;
};

// Whole file as bytes. A missing file throws ESystemError (ENOENT), anything that is not a
// regular file or is larger than `limit` throws EKavioError; every message names the file.
std::string ReadFile(const std::string& path, uint64_t limit = kMaxFileSize);
// "上限 64 MB" for a limit of whole megabytes, "上限 256 KB" for one of kilobytes.
std::string LimitText(uint64_t limit);

}  // namespace kavio::fs
