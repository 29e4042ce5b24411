#pragma once

#include "base/folder_tree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// What the files of the file layer share among themselves; no caller outside base/ includes it.
namespace kavio::fs::detail {

// A code-page path as the user reads it in a message.
std::string Shown(const std::string& path);
[[noreturn]] void ThrowFileError(int code, const char* what, const std::string& path);
[[noreturn]] void ThrowNotRegular(const std::string& path);
// Native paths, as UTF-8 already what the user reads.
[[noreturn]] void ThrowNativeError(int code, const char* what, const std::string& native);

// FileIdentity of a file that exists.
std::string IdentityOf(uint64_t device, uint64_t inode);

// The folder part of a native path with its trailing "/" ("" for a bare name), and the name.
std::string NativeFolder(const std::string& native);
std::string NativeName(const std::string& native);
// A code-page folder as the native path of the folder itself ("." for "", "/" for the root).
std::string NativeDir(const std::string& folder);
std::string Join(const std::string& nativeFolder, const std::string& name);

// Follows symbolic links of the last component until a name that is no link (or does not
// exist). A relative link target is taken from the link's folder, as the system does. Throws
// ESystemError naming `shown` for a loop of links or a link that cannot be read.
std::string ResolveLinks(std::string native, const std::string& shown);

// TempFileName on a file-system name (file_write.cpp).
std::string NativeTempName(const std::string& native);

TEntryKind KindOf(mode_t mode);
// The entries of a native folder; throws ESystemError naming it when it cannot be read.
std::vector<TFolderEntry> ListNative(const std::string& native);
// Writes all of it through the fault seam; throws ESystemError naming `native` on failure.
void WriteAll(int fd, const char* data, size_t size, const std::string& native);
// Reads up to `size` bytes, fewer only at the end of the file.
size_t ReadFull(int fd, char* data, size_t size, const std::string& native);

// A descriptor closed when it goes out of scope, unless released.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

}  // namespace kavio::fs::detail
