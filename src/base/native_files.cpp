/*
 * Reads, writes and inspects files by native (UTF-8) paths, without any code-page conversion.
 * ReadFile and WriteFileAtomic apply the same size limit, write check and temporary names as the
 * fs layer, but here a symbolic link is replaced instead of followed and owner and group are not
 * carried over. CreateDirectories and ResolvedPath handle paths whose tail does not exist yet.
 */
#include "base/native_files.h"

#include "base/error.h"
#include "base/file_detail.h"
#include "base/file_read.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::fs::native {

using namespace detail;

std::string ReadFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the fstat check then refuses as not
    // regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        ThrowNativeError(errno, "ファイルを開けません", path);
    Fd guard(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        ThrowNativeError(errno, "ファイルを開けません", path);
    if (!S_ISREG(st.st_mode))
        throw EKavioError("通常のファイルではないため読み書きできません: " + path);
    // The size is checked before reading and again after each chunk, since the file can grow
    // meanwhile; kMaxFileSize >> 20 gives the limit in MB.
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize)
        throw EKavioError("ファイルが大きすぎるため読み込めません (上限 " + std::to_string(kMaxFileSize >> 20) +
                          " MB): " + path);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    while (const size_t n = ReadFull(fd, buffer, sizeof buffer, path)) {
        bytes.append(buffer, n);
        if (bytes.size() > kMaxFileSize)
            throw EKavioError("ファイルが大きすぎるため読み込めません (上限 " +
                              std::to_string(kMaxFileSize >> 20) + " MB): " + path);
    }
    return bytes;
}

void WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    struct stat st;
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        ThrowNativeError(errno, "ファイルを書き込めません", path);
    const bool regular = exists && S_ISREG(st.st_mode);
    // A link is replaced by the file: whatever it points to is never written.
    if (exists && !regular && !S_ISLNK(st.st_mode))
        throw EKavioError("通常のファイルではないため読み書きできません: " + path);
    if (regular && ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
        ThrowNativeError(EACCES, "書き込みが許可されていないファイルには書き込めません", path);

    // The temporary file lies in the path's own folder, so the rename stays on one file system.
    std::string temp = NativeFolder(path) + NativeTempName(NativeName(path));
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        ThrowNativeError(errno, "ファイルを書き込めません", path);
    // fail is also reached after the descriptor was released for close, so it closes only while
    // fd.get() still names one.
    auto fail = [&](int code) {
        if (fd.get() >= 0)
            ::close(fd.release());
        ::unlink(temp.c_str());
        ThrowNativeError(code, "ファイルを書き込めません", path);
    };
    mode_t mode;
    if (regular) {
        mode = st.st_mode & 07777;
    } else {
        // umask can be read only by setting it, so it is set to 0 and put back; with umask 022 a
        // new file, or one replacing a link, gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.get(), mode) != 0)
        fail(errno);
    try {
        WriteAll(fd.get(), bytes.data(), bytes.size(), path);
    } catch (const ESystemError& e) {
        fail(e.code());
    }
    if (::fsync(fd.get()) != 0)
        fail(errno);
    if (::close(fd.release()) != 0)
        fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        fail(errno);
}

std::vector<TFolderEntry> ListEntries(const std::string& folder)
{
    return ListNative(folder.empty() ? std::string(".") : folder);
}

std::optional<TEntryKind> EntryKind(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link reports its target's kind, and a missing path or dangling link
    // gives nullopt.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return KindOf(st.st_mode);
}

void CreateDirectories(const std::string& folder)
{
    std::vector<std::string> missing;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    // Climbs while stat fails, collecting missing folders outermost first: for "a/b/c/" with only
    // "a" present, "a/b" is made and then "a/b/c".
    while (!path.empty() && path != "/" && ::stat(path.c_str(), &st) != 0) {
        missing.insert(missing.begin(), path);
        const size_t pos = path.rfind('/');
        path = pos == std::string::npos ? std::string() : path.substr(0, pos);
    }
    for (const std::string& dir : missing)
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
            ThrowNativeError(errno, "フォルダを作成できません", dir);
    // Also catches a path that exists as a file: the climb stops at once, nothing is made and
    // ENOTDIR is thrown.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        ThrowNativeError(ENOTDIR, "フォルダを作成できません", folder);
}

std::string ResolvedPath(const std::string& path)
{
    if (path.empty())
        return {};
    std::string absolute = path;
    if (path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return {};
        absolute = std::string(cwd) + "/" + path;
        std::free(cwd);
    }
    // The part that does not exist yet, outermost first.
    std::vector<std::string> rest;
    std::string head = absolute;
    std::string resolved;
    // realpath needs an existing path, so trailing names are peeled into rest until a prefix
    // resolves; an error other than ENOENT gives an empty result.
    for (;;) {
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
            break;
        }
        if (errno != ENOENT)
            return {};
        while (head.size() > 1 && head.back() == '/')
            head.pop_back();
        const size_t pos = head.rfind('/');
        if (pos == std::string::npos)
            return {};
        rest.insert(rest.begin(), head.substr(pos + 1));
        head = pos == 0 ? std::string("/") : head.substr(0, pos);
    }
    // Peeled names are applied as text: empty ones and "." are skipped, ".." drops one name but
    // never goes above "/"; "/srv/data/new/../x" with only "/srv/data" present gives
    // "/srv/data/x".
    for (const std::string& name : rest) {
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            const size_t pos = resolved.rfind('/');
            resolved = pos == 0 || pos == std::string::npos ? std::string("/") : resolved.substr(0, pos);
            continue;
        }
        resolved = resolved == "/" ? "/" + name : resolved + "/" + name;
    }
    return resolved;
}

}  // namespace kavio::fs::native
