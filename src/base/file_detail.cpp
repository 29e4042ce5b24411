/*
 * Helpers shared by the file layer: error messages that show a code-page path as UTF-8, splitting
 * and joining native paths, following symbolic links, listing a folder with the kind of each
 * entry, and reading or writing a descriptor in full. Native paths here are file-system spellings;
 * code-page paths go through Shown before they reach a message. Fd owns one descriptor and closes
 * it when it leaves scope, unless it was released first.
 */
#include "base/file_detail.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_ops.h"
#include "base/native_path.h"
#include "base/path_text.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::fs::detail {

std::string Shown(const std::string& path)
{
    return cp932::ToUtf8(path);
}

[[noreturn]] void ThrowFileError(int code, const char* what, const std::string& path)
{
    // The message is `what`, ": ", then the path as the user reads it.
    throw ESystemError(code, std::string(what) + ": " + Shown(path));
}

[[noreturn]] void ThrowNotRegular(const std::string& path)
{
    throw EKavioError("通常のファイルではないため読み書きできません: " + Shown(path));
}

[[noreturn]] void ThrowNativeError(int code, const char* what, const std::string& native)
{
    throw ESystemError(code, std::string(what) + ": " + native);
}

std::string IdentityOf(uint64_t device, uint64_t inode)
{
    // The "i:" prefix keeps these keys apart from the "p:" keys FileIdentity builds for missing
    // files.
    return "i:" + std::to_string(device) + ":" + std::to_string(inode);
}

std::string NativeFolder(const std::string& native)
{
    const size_t pos = native.rfind('/');
    // "a/b/c" gives "a/b/", "/x" gives "/", and a bare "c" gives "".
    return pos == std::string::npos ? std::string() : native.substr(0, pos + 1);
}

std::string NativeName(const std::string& native)
{
    const size_t pos = native.rfind('/');
    // "a/b/c" gives "c", and a path ending in "/" gives "".
    return pos == std::string::npos ? native : native.substr(pos + 1);
}

std::string NativeDir(const std::string& folder)
{
    // An empty folder means the working folder. The trailing delimiter is dropped so that the path
    // names the folder itself, and an empty result, which the root gives, becomes "/".
    std::string native = ToNative(ExcludeTrailingDelimiter(folder.empty() ? std::string(".") : folder));
    return native.empty() ? std::string("/") : native;
}

std::string Join(const std::string& nativeFolder, const std::string& name)
{
    // The root is special-cased so that joining "x" gives "/x" rather than "//x".
    return nativeFolder == "/" ? "/" + name : nativeFolder + "/" + name;
}

std::string ResolveLinks(std::string native, const std::string& shown)
{
    for (int hops = 0;; ++hops) {
        struct stat st;
        // A name that is missing or that is not a link ends the walk unchanged.
        if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return native;
        // At most 40 links are followed; reaching a 41st reports ELOOP.
        if (hops >= 40)
            ThrowFileError(ELOOP, "ファイルを開けません", shown);
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(native.c_str(), target.data(), target.size());
        if (n < 0)
            ThrowFileError(errno, "ファイルを開けません", shown);
        // readlink writes no terminating NUL, so the string is cut to the length it returned.
        target.resize(static_cast<size_t>(n));
        // An absolute target replaces the path. A relative one is taken from the link's folder, so
        // "/a/l" pointing to "x" becomes "/a/x".
        native = !target.empty() && target[0] == '/' ? target : NativeFolder(native) + target;
    }
}

TEntryKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return TEntryKind::File;
    if (S_ISDIR(mode))
        return TEntryKind::Folder;
    if (S_ISLNK(mode))
        return TEntryKind::Link;
    return TEntryKind::Other;
}

std::vector<TFolderEntry> ListNative(const std::string& native)
{
    std::vector<TFolderEntry> entries;
    DIR* dir = ops::OpenDir(native.c_str());
    if (!dir)
        ThrowNativeError(errno, "フォルダを読み込めません", native);
    const int dirFd = ::dirfd(dir);
    // readdir returns null both at the end and on an error, so errno is cleared first and read
    // afterwards to tell them apart.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // The entry is read relative to the open folder and without following links, so a link is
        // listed as Link and not as its target.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // errno is saved before closedir can change it.
            const int code = errno;
            ::closedir(dir);
            ThrowNativeError(code, "ファイルを読み込めません", Join(native, name));
        }
        entries.push_back({name, KindOf(st.st_mode)});
        // errno is cleared again because fstatat or push_back may have set it on success.
        errno = 0;
    }
    const int code = errno;
    ::closedir(dir);
    if (code != 0)
        ThrowNativeError(code, "フォルダを読み込めません", native);
    return entries;
}

void WriteAll(int fd, const char* data, size_t size, const std::string& native)
{
    if (!ops::WriteAll(fd, data, size))
        ThrowNativeError(errno, "ファイルを書き込めません", native);
}

size_t ReadFull(int fd, char* data, size_t size, const std::string& native)
{
    size_t done = 0;
    // Short reads and EINTR are retried, so fewer than `size` bytes come back only when read
    // returns 0 at the end of the file.
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowNativeError(errno, "ファイルを読み込めません", native);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

Fd::~Fd()
{
    // -1 after release(), and for an Fd built on a failed open, so nothing is closed.
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace kavio::fs::detail
