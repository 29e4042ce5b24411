#include "base/file_system.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_ops.h"
#include "base/trash.h"
#include "base/wildcard.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kavio::fs {
namespace {

std::string Shown(const std::string& path)
{
    return cp932::ToUtf8(path);
}

[[noreturn]] void ThrowFileError(int code, const char* what, const std::string& path)
{
    throw ESystemError(code, std::string(what) + ": " + Shown(path));
}

bool Stat(const std::string& path, struct stat& st)
{
    return ::stat(ToNative(path).c_str(), &st) == 0;
}

[[noreturn]] void ThrowNotRegular(const std::string& path)
{
    throw EKavioError("通常のファイルではないため読み書きできません: " + Shown(path));
}

[[noreturn]] void ThrowTooLarge(const std::string& path, uint64_t limit)
{
    throw EKavioError("ファイルが大きすぎるため読み込めません (" + LimitText(limit) + "): " + Shown(path));
}

// FileIdentity of a file that exists.
std::string IdentityOf(uint64_t device, uint64_t inode)
{
    return "i:" + std::to_string(device) + ":" + std::to_string(inode);
}

// Native path helpers.
std::string NativeFolder(const std::string& native)
{
    const size_t pos = native.rfind('/');
    return pos == std::string::npos ? std::string() : native.substr(0, pos + 1);
}

std::string NativeName(const std::string& native)
{
    const size_t pos = native.rfind('/');
    return pos == std::string::npos ? native : native.substr(pos + 1);
}

// Follows symbolic links of the last component until a name that is no link (or does not
// exist). A relative link target is taken from the link's folder, as the system does.
std::string ResolveLinks(std::string native, const std::string& shown)
{
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return native;
        if (hops >= 40)
            ThrowFileError(ELOOP, "ファイルを開けません", shown);
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(native.c_str(), target.data(), target.size());
        if (n < 0)
            ThrowFileError(errno, "ファイルを開けません", shown);
        target.resize(static_cast<size_t>(n));
        native = !target.empty() && target[0] == '/' ? target : NativeFolder(native) + target;
    }
}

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

// TempFileName on a file-system name.
std::string NativeTempName(const std::string& native)
{
    size_t keep = std::min(native.size(), kTempNameRoom);
    // Cut only between characters, so the name stays valid UTF-8.
    while (keep > 0 && keep < native.size() && (static_cast<unsigned char>(native[keep]) & 0xC0) == 0x80)
        --keep;
    return std::string(kTempPrefix) + native.substr(0, keep) + ".XXXXXX";
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

}  // namespace

std::string ToNative(std::string_view path)
{
    bool ascii = true;
    for (unsigned char c : path)
        ascii = ascii && c < 0x80;
    if (ascii)
        return std::string(path);
    if (!cp932::IsValid(path))
        throw EKavioError("パス名に使えない文字が含まれています: " + cp932::ToUtf8(path));
    return cp932::ToUtf8(path);
}

bool FromNative(std::string_view native, std::string& path)
{
    cp932::EncodeResult r = cp932::FromUtf8(native);
    // A name with a placeholder character would come back as a path the code page cannot name.
    if (!r.ok() || !cp932::IsValid(r.bytes))
        return false;
    path = std::move(r.bytes);
    return true;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return Stat(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat st;
    return ::lstat(ToNative(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return Stat(path, st);
}

uint64_t FileSize(const std::string& path)
{
    struct stat st;
    if (!Stat(path, st))
        throw ESystemError(errno, cp932::ToUtf8(path));
    return static_cast<uint64_t>(st.st_size);
}

bool CreateDirectory(const std::string& path)
{
    return ops::Mkdir(ToNative(ExcludeTrailingDelimiter(path)).c_str(), 0777) == 0;
}

bool RemoveDirectory(const std::string& path)
{
    return ops::Rmdir(ToNative(ExcludeTrailingDelimiter(path)).c_str()) == 0;
}

bool IsWritableDirectory(const std::string& path)
{
    return DirectoryExists(path) && ::access(ToNative(path).c_str(), W_OK | X_OK) == 0;
}

bool RemoveFile(const std::string& path)
{
    if (ops::Unlink(ToNative(path).c_str()) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    ThrowFileError(errno, "ファイルを削除できません", path);
}

TDiscarded DiscardFile(const std::string& path)
{
    struct stat st;
    if (::lstat(ToNative(path).c_str(), &st) != 0)
        return TDiscarded::Missing;
    trash::MoveToTrash(ToNative(path));
    return TDiscarded::Trashed;
}

bool TrashAvailable(const std::string& path)
{
    return trash::Available(ToNative(path));
}

void RenameFile(const std::string& from, const std::string& to)
{
    if (ops::Rename(ToNative(from).c_str(), ToNative(to).c_str()) != 0)
        ThrowFileError(errno, "ファイルを移動できません", from + " → " + to);
}

std::string LimitText(uint64_t limit)
{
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
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        ThrowFileError(errno, "ファイルを開けません", path);
    }
    Fd guard(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        ThrowFileError(errno, "ファイルを開けません", path);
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
    if (m_fd < 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(errno, "ファイルを読み込めません", m_path);
        }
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
    if (file.IsFolder())
        ThrowNotRegular(path);
    if (file.Missing())
        ThrowFileError(ENOENT, "ファイルを開けません", path);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(file.Size()));
    char buffer[65536];
    while (const size_t n = file.Read(buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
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

std::string FileStamp(const std::string& path)
{
    struct stat st;
    if (::stat(ToNative(path).c_str(), &st) != 0)
        return std::string();
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) +
           ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::string FileIdentity(const std::string& path)
{
    const std::string native = ToNative(path);
    struct stat st;
    if (::stat(native.c_str(), &st) == 0)
        return IdentityOf(st.st_dev, st.st_ino);
    // A missing file: its spelling with the links and folders that exist resolved.
    std::string target;
    try {
        target = ResolveLinks(native, path);
    } catch (const EKavioError&) {
        target = native;
    }
    std::string folder = NativeFolder(target);
    char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (real) {
        folder = IncludeTrailingDelimiter(real);
        std::free(real);
    }
    return "p:" + folder + NativeName(target);
}

namespace {

std::string ResolvedNative(std::string native, int depth)
{
    if (native.empty() || depth > 40)
        return std::string();
    if (native[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return std::string();
        native = std::string(cwd) + "/" + native;
        std::free(cwd);
    }
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    try {
        native = ResolveLinks(native, native);
    } catch (const EKavioError&) {
        return std::string();
    }
    if (native.empty() || native[0] != '/')
        return std::string();
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (char* real = ::realpath(native.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return resolved;
    }
    if (errno != ENOENT && errno != ENOTDIR)
        return std::string();
    // Not there (yet): its folder resolved, its name as written.
    const size_t slash = native.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : native.substr(0, slash);
    const std::string name = native.substr(slash + 1);
    if (name == "..")
        return std::string();
    std::string resolved = ResolvedNative(folder, depth + 1);
    if (resolved.empty() || name == "." || name.empty())
        return resolved;
    return resolved == "/" ? "/" + name : resolved + "/" + name;
}

}  // namespace

std::string ResolvedPath(const std::string& path)
{
    try {
        return ResolvedNative(ToNative(path), 0);
    } catch (const EKavioError&) {
        return std::string();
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

namespace {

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

// Shown names of native paths: as UTF-8 they are already what the user reads.
[[noreturn]] void ThrowNativeError(int code, const char* what, const std::string& native)
{
    throw ESystemError(code, std::string(what) + ": " + native);
}

std::string NativeDir(const std::string& folder)
{
    std::string native = ToNative(ExcludeTrailingDelimiter(folder.empty() ? std::string(".") : folder));
    return native.empty() ? std::string("/") : native;
}

std::string Join(const std::string& nativeFolder, const std::string& name)
{
    return nativeFolder == "/" ? "/" + name : nativeFolder + "/" + name;
}

std::vector<TFolderEntry> ListNative(const std::string& native)
{
    std::vector<TFolderEntry> entries;
    DIR* dir = ops::OpenDir(native.c_str());
    if (!dir)
        ThrowNativeError(errno, "フォルダを読み込めません", native);
    const int dirFd = ::dirfd(dir);
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            ::closedir(dir);
            ThrowNativeError(code, "ファイルを読み込めません", Join(native, name));
        }
        entries.push_back({name, KindOf(st.st_mode)});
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

// Reads up to `size` bytes, fewer only at the end of the file.
size_t ReadFull(int fd, char* data, size_t size, const std::string& native)
{
    size_t done = 0;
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

void CopyFileNative(const std::string& source, const std::string& target, const struct stat& st)
{
    Fd in(ops::Open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        ThrowNativeError(errno, "ファイルを読み込めません", source);
    Fd out(ops::Open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (st.st_mode & 07777) | S_IRUSR | S_IWUSR));
    if (out.get() < 0)
        ThrowNativeError(errno, "ファイルを書き込めません", target);
    std::string buffer(1 << 16, '\0');
    while (const size_t n = ReadFull(in.get(), buffer.data(), buffer.size(), source))
        WriteAll(out.get(), buffer.data(), n, target);
    if (ops::Fsync(out.get()) != 0)
        ThrowNativeError(errno, "ファイルを書き込めません", target);
    // What reached the disk is compared with the original before the original may go.
    if (::lseek(in.get(), 0, SEEK_SET) != 0 || ::lseek(out.get(), 0, SEEK_SET) != 0)
        ThrowNativeError(errno, "ファイルを読み込めません", target);
    std::string check(buffer.size(), '\0');
    for (;;) {
        const size_t a = ReadFull(in.get(), buffer.data(), buffer.size(), source);
        const size_t b = ReadFull(out.get(), check.data(), check.size(), target);
        if (a != b || std::memcmp(buffer.data(), check.data(), a) != 0)
            throw EKavioError("コピーしたファイルの内容が元のファイルと一致しません: " + target);
        if (a == 0)
            break;
    }
    // The copy keeps the mode (also where the umask would have taken bits away) and the times.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0)
        ThrowNativeError(errno, "ファイルを書き込めません", target);
}

void CopyNative(const std::string& source, const std::string& target)
{
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0)
        ThrowNativeError(errno, "ファイルを読み込めません", source);
    switch (KindOf(st.st_mode)) {
    case TEntryKind::File:
        CopyFileNative(source, target, st);
        return;
    case TEntryKind::Link: {
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(source.c_str(), link.data(), link.size());
        if (n < 0)
            ThrowNativeError(errno, "リンクを読み込めません", source);
        link.resize(static_cast<size_t>(n));
        if (::symlink(link.c_str(), target.c_str()) != 0)
            ThrowNativeError(errno, "リンクを作成できません", target);
        return;
    }
    case TEntryKind::Folder:
        if (ops::Mkdir(target.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0)
            ThrowNativeError(errno, "フォルダを作成できません", target);
        for (const TFolderEntry& entry : ListNative(source))
            CopyNative(Join(source, entry.NativeName), Join(target, entry.NativeName));
        if (::chmod(target.c_str(), st.st_mode & 07777) != 0)
            ThrowNativeError(errno, "フォルダを作成できません", target);
        return;
    case TEntryKind::Other:
        break;
    }
    throw EKavioError("通常のファイルでもフォルダでもないため移動できません: " + source);
}

void RemoveNative(const std::string& native)
{
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return;
        ThrowNativeError(errno, "削除できません", native);
    }
    if (S_ISDIR(st.st_mode)) {
        // A folder without write permission still gives its entries up to its owner.
        if ((st.st_mode & S_IWUSR) == 0)
            ::chmod(native.c_str(), (st.st_mode & 07777) | S_IRWXU);
        for (const TFolderEntry& entry : ListNative(native))
            RemoveNative(Join(native, entry.NativeName));
        if (ops::Rmdir(native.c_str()) != 0)
            ThrowNativeError(errno, "フォルダを削除できません", native);
        return;
    }
    if (ops::Unlink(native.c_str()) != 0)
        ThrowNativeError(errno, "ファイルを削除できません", native);
}

}  // namespace

void CopyNativeEntry(const std::string& source, const std::string& target)
{
    CopyNative(source, target);
}

void RemoveNativeEntry(const std::string& native)
{
    RemoveNative(native);
}

std::vector<TFolderEntry> ListEntries(const std::string& folder)
{
    return ListNative(NativeDir(folder));
}

std::vector<std::string> CreateDirectories(const std::string& folder)
{
    std::vector<std::string> missing;
    std::string path = ExcludeTrailingDelimiter(folder);
    while (!path.empty() && !DirectoryExists(path)) {
        missing.insert(missing.begin(), path);
        path = ExcludeTrailingDelimiter(ExtractFilePath(path));
    }
    std::vector<std::string> made;
    for (const std::string& dir : missing) {
        if (ops::Mkdir(ToNative(dir).c_str(), 0777) != 0) {
            const int code = errno;
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                ops::Rmdir(ToNative(*it).c_str());
            ThrowFileError(code, "フォルダを作成できません", dir);
        }
        made.push_back(dir);
    }
    return made;
}

bool RemoveEmptyDirectory(const std::string& folder)
{
    return ops::Rmdir(NativeDir(folder).c_str()) == 0;
}

void CopyEntry(const std::string& from, const std::string& to, const std::string& nativeName)
{
    CopyNative(Join(NativeDir(from), nativeName), Join(NativeDir(to), nativeName));
}

void RemoveEntry(const std::string& folder, const std::string& nativeName)
{
    RemoveNative(Join(NativeDir(folder), nativeName));
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    DIR* dir = ops::OpenDir(ToNative(folder.empty() ? std::string(".") : folder).c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name;
        if (!FromNative(entry->d_name, name))
            continue;
        if (name == "." || name == ".." || !WildcardMatch(name, pattern))
            continue;
        if (FileExists(IncludeTrailingDelimiter(folder) + name))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string ExtractFilePath(const std::string& path)
{
    size_t pos = path.rfind(kDelimiter);
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path)
{
    size_t pos = path.rfind(kDelimiter);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string IncludeTrailingDelimiter(const std::string& path)
{
    if (!path.empty() && path.back() == kDelimiter)
        return path;
    return path + kDelimiter;
}

std::string ExcludeTrailingDelimiter(const std::string& path)
{
    if (path.size() > 1 && path.back() == kDelimiter)
        return path.substr(0, path.size() - 1);
    return path;
}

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

namespace native {

std::string ReadFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        ThrowNativeError(errno, "ファイルを開けません", path);
    Fd guard(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        ThrowNativeError(errno, "ファイルを開けません", path);
    if (!S_ISREG(st.st_mode))
        throw EKavioError("通常のファイルではないため読み書きできません: " + path);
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

    std::string temp = NativeFolder(path) + NativeTempName(NativeName(path));
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        ThrowNativeError(errno, "ファイルを書き込めません", path);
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
    while (!path.empty() && path != "/" && ::stat(path.c_str(), &st) != 0) {
        missing.insert(missing.begin(), path);
        const size_t pos = path.rfind('/');
        path = pos == std::string::npos ? std::string() : path.substr(0, pos);
    }
    for (const std::string& dir : missing)
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
            ThrowNativeError(errno, "フォルダを作成できません", dir);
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

}  // namespace native

}  // namespace kavio::fs
