#include "base/file_write.h"

#include "base/error.h"
#include "base/file_detail.h"
#include "base/file_ops.h"
#include "base/file_read.h"
#include "base/native_path.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::fs {

using namespace detail;

namespace {

// The six characters mkstemp puts in place of "XXXXXX".
bool IsMkstempSuffix(std::string_view six)
{
    if (six.size() != 6)
        return false;
    for (char c : six)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

constexpr std::string_view kTempPrefix = ".kavio-tmp.";
// What the name of a temporary file may keep of its target's name, so that the whole name
// stays within NAME_MAX (255 bytes).
constexpr size_t kTempNameRoom = 255 - kTempPrefix.size() - 7;

}  // namespace

std::string detail::NativeTempName(const std::string& native)
{
    size_t keep = std::min(native.size(), kTempNameRoom);
    // Cut only between characters, so the name stays valid UTF-8.
    while (keep > 0 && keep < native.size() && (static_cast<unsigned char>(native[keep]) & 0xC0) == 0x80)
        --keep;
    return std::string(kTempPrefix) + native.substr(0, keep) + ".XXXXXX";
}

void WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    // Through a symbolic link the link's target is rewritten; the link itself stays.
    const std::string native = ResolveLinks(ToNative(path), path);
    const std::string folder = NativeFolder(native);

    struct stat st;
    const bool exists = ::stat(native.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            ThrowNotRegular(path);
        // Root may write anything, so the mode decides first: a file nobody may write is left
        // alone by everyone. Renaming over a file needs only the folder's permission, so the
        // file's own is checked here.
        if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0)
            ThrowFileError(EACCES, "書き込みが許可されていないファイルには書き込めません", path);
    } else if (errno != ENOENT) {
        ThrowFileError(errno, "ファイルを書き込めません", path);
    }

    std::string temp = folder + NativeTempName(NativeName(native));
    Fd fd(ops::Mkstemp(temp.data()));
    if (fd.get() < 0)
        ThrowFileError(errno, "ファイルを書き込めません", path);

    auto fail = [&](int code) {
        ::close(fd.release());
        ops::Unlink(temp.c_str());
        ThrowFileError(code, "ファイルを書き込めません", path);
    };

    // Keep the owner, group and permissions of the file being replaced; a new file gets the usual
    // 0666 & ~umask. The owner can be given away only by root; the group by a member of it.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
            // Not root: the group at least, where the writer belongs to it; otherwise the new
            // file is the writer's own, with the old mode.
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), static_cast<uid_t>(-1), st.st_gid);
        }
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.get(), mode) != 0)
        fail(errno);

    if (!ops::WriteAll(fd.get(), bytes.data(), bytes.size()))
        fail(errno);
    if (ops::Fsync(fd.get()) != 0)
        fail(errno);
    if (::close(fd.release()) != 0) {
        int code = errno;
        ops::Unlink(temp.c_str());
        ThrowFileError(code, "ファイルを書き込めません", path);
    }
    if (ops::Rename(temp.c_str(), native.c_str()) != 0) {
        int code = errno;
        ops::Unlink(temp.c_str());
        ThrowFileError(code, "ファイルを書き込めません", path);
    }
}

bool WriteFileAtomicIfChanged(const std::string& path, std::string_view bytes)
{
    struct stat st;
    if (::stat(ToNative(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) == bytes.size()) {
        try {
            if (ReadFile(path) == bytes)
                return false;
        } catch (const EKavioError&) {
            // Unreadable: written as any other file, which reports what is wrong.
        }
    }
    WriteFileAtomic(path, bytes);
    return true;
}

bool AppendToLog(const std::string& path, std::string_view bytes)
{
    const int fd = ops::Open(ToNative(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ops::WriteAll(fd, bytes.data(), bytes.size());
    ::close(fd);
    return written;
}

std::string TempFileName(const std::string& name)
{
    const std::string temp = NativeTempName(ToNative(name));
    std::string path;
    return FromNative(temp, path) ? path : temp;
}

bool IsKavioTempName(const std::string& name)
{
    if (name.size() < 8 || name[name.size() - 7] != '.' || !IsMkstempSuffix(std::string_view(name).substr(name.size() - 6)))
        return false;
    if (name.starts_with(kTempPrefix))
        return true;
    // The earlier form ".<name>.XXXXXX". Its six characters could also end a user's hidden file
    // (".notes.ini.backup"); mkstemp's almost always hold a digit or a capital letter, a user's
    // word rarely does, so only those are taken.
    if (name[0] != '.')
        return false;
    const std::string_view target = std::string_view(name).substr(1, name.size() - 8);
    bool mixed = false;
    for (char c : std::string_view(name).substr(name.size() - 6))
        mixed = mixed || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!mixed)
        return false;
    for (std::string_view ext : {".memo", ".book", ".lst", ".ini"})
        if (target.ends_with(ext))
            return true;
    return false;
}

std::vector<std::string> RemoveStaleTempFiles(const std::string& folder)
{
    std::vector<std::string> removed;
    const std::string native = ToNative(folder.empty() ? std::string(".") : folder);
    DIR* dir = ops::OpenDir(native.c_str());
    if (!dir)
        return removed;
    const int dirFd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        const std::string nativeName = entry->d_name;
        if (!IsKavioTempName(nativeName))
            continue;
        struct stat st;
        if (::fstatat(dirFd, nativeName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (ops::UnlinkAt(dirFd, nativeName.c_str(), 0) != 0)
            continue;
        std::string name;
        removed.push_back(FromNative(nativeName, name) ? name : nativeName);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace kavio::fs
