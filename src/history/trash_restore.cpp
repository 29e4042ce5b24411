#include "history/trash_restore.h"

#include "base/error.h"
#include "base/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace kavio::history {
namespace {

constexpr size_t kMaxInfoSize = 64 * 1024;
constexpr std::string_view kInfoSuffix = ".trashinfo";

std::string Parent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// The path with its folder resolved by the system, so that two spellings of one place compare
// equal; the path itself when its folder is gone.
std::string WithResolvedFolder(const std::string& path)
{
    char* real = ::realpath(Parent(path).c_str(), nullptr);
    if (!real)
        return path;
    std::string folder = real;
    std::free(real);
    return (folder == "/" ? "" : folder) + "/" + NameOf(path);
}

std::string HomeTrash()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.local/share/Trash" : std::string();
}

// The top folder of the file system that holds the existing folder `folder`.
std::string TopOf(std::string folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return std::string();
    for (;;) {
        const std::string parent = Parent(folder);
        struct stat up;
        if (parent == folder || ::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev)
            return folder;
        folder = parent;
    }
}

struct TrashFolder {
    std::string folder;
    std::string top;  // what relative "Path" values are relative to; "" in the home trash
};

std::vector<TrashFolder> TrashFoldersFor(const std::string& absolute)
{
    std::vector<TrashFolder> folders;
    const std::string home = HomeTrash();
    if (!home.empty())
        folders.push_back({home, std::string()});
    std::string existing = Parent(absolute);
    while (!IsFolder(existing) && existing != "/" && existing != ".")
        existing = Parent(existing);
    const std::string top = TopOf(existing);
    if (top.empty())
        return folders;
    const std::string slash = top == "/" ? top : top + "/";
    const std::string uid = std::to_string(::getuid());
    for (const std::string& folder : {slash + ".Trash/" + uid, slash + ".Trash-" + uid}) {
        if (folder != home && IsFolder(folder))
            folders.push_back({folder, top});
    }
    return folders;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Unescaped(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ReadSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string();
    std::string text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[4096];
        ssize_t n;
        while (text.size() < kMaxInfoSize && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

struct InfoEntry {
    std::string path;  // absolute, unescaped
    std::string date;  // DeletionDate as written (sorts by time)
};

bool ParseInfo(const std::string& text, const std::string& top, InfoEntry& entry)
{
    bool inSection = false, found = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start = end + 1;
        if (line.starts_with("[")) {
            inSection = line == "[Trash Info]";
        } else if (inSection && line.starts_with("Path=")) {
            entry.path = Unescaped(line.substr(5));
            if (!entry.path.starts_with("/"))
                entry.path = (top == "/" ? "" : top) + "/" + entry.path;
            found = true;
        } else if (inSection && line.starts_with("DeletionDate=")) {
            entry.date = std::string(line.substr(13));
        }
    }
    return found;
}

// The number a trash added to an entry's name when the name was taken ("p.memo.2" is 2, the
// plain name 1), for telling two deletions of one name apart within the clock's resolution.
long NameNumber(const std::string& entryName, const std::string& name)
{
    if (entryName == name)
        return 1;
    const std::string rest = entryName.substr(name.size());
    if (rest.size() < 2 || rest[0] != '.' || rest.find_first_not_of("0123456789", 1) != std::string::npos)
        return 0;
    return std::strtol(rest.c_str() + 1, nullptr, 10);
}

TRestoreResult Failure(TRestoreOutcome outcome, const std::string& message)
{
    return {outcome, message};
}

TRestoreResult SystemFailure(int code, const std::string& target)
{
    return {TRestoreOutcome::Failed, SystemErrorText(code) + "\nゴミ箱から戻せませんでした: " + target};
}

// Whether the two open files hold the same bytes (both read from their start).
bool SameContents(int a, int b)
{
    std::vector<char> bufferA(65536), bufferB(65536);
    off_t offset = 0;
    for (;;) {
        const ssize_t na = ::pread(a, bufferA.data(), bufferA.size(), offset);
        const ssize_t nb = ::pread(b, bufferB.data(), bufferB.size(), offset);
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<size_t>(na)) != 0)
            return false;
        offset += na;
    }
}

// Copies the regular file `from` to the new file `to` (made exclusively) and checks the copy.
// Returns 0, or the errno of the failure with no copy left behind.
int CopyBack(const std::string& from, const std::string& to, const struct stat& source)
{
    if (!S_ISREG(source.st_mode))
        return EXDEV;
    const int in = fs::ops::Open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = fs::ops::Open(to.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, source.st_mode & 07777);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return code;
    }
    int code = 0;
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            code = errno;
            break;
        }
        if (n == 0)
            break;
        if (!fs::ops::WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            code = errno;
            break;
        }
    }
    if (code == 0 && fs::ops::Fsync(out) != 0)
        code = errno;
    if (code == 0 && !SameContents(in, out))
        code = EIO;
    if (code == 0) {
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    if (::close(out) != 0 && code == 0)
        code = errno;
    if (code != 0)
        ::unlink(to.c_str());
    return code;
}

}  // namespace

std::optional<TTrashedFile> FindTrashed(const std::string& nativePath)
{
    const std::string absolute = Absolute(nativePath);
    const std::string name = NameOf(absolute);
    const std::string resolved = WithResolvedFolder(absolute);
    // Newest first by the deletion date the info file gives (whole seconds), then by the time the
    // info file was written, then by the number the trash added to the name.
    std::optional<TTrashedFile> newest;
    std::tuple<std::string, time_t, long, long> newestOrder;
    for (const TrashFolder& trash : TrashFoldersFor(absolute)) {
        const std::string infoFolder = trash.folder + "/info";
        DIR* dir = ::opendir(infoFolder.c_str());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string infoName = entry->d_name;
            // A trash names an entry after the file, with a number added when the name is taken.
            if (!infoName.starts_with(name) || !infoName.ends_with(kInfoSuffix))
                continue;
            const std::string infoPath = infoFolder + "/" + infoName;
            InfoEntry info;
            if (!ParseInfo(ReadSmallFile(infoPath), trash.top, info))
                continue;
            if (info.path != absolute && WithResolvedFolder(info.path) != resolved)
                continue;
            const std::string file =
                trash.folder + "/files/" + infoName.substr(0, infoName.size() - kInfoSuffix.size());
            struct stat fileStat, infoStat;
            if (::lstat(file.c_str(), &fileStat) != 0 || ::stat(infoPath.c_str(), &infoStat) != 0)
                continue;
            const std::string entryName = infoName.substr(0, infoName.size() - kInfoSuffix.size());
            auto order = std::make_tuple(info.date, infoStat.st_mtim.tv_sec, infoStat.st_mtim.tv_nsec,
                                         NameNumber(entryName, name));
            if (newest && order <= newestOrder)
                continue;
            newest = TTrashedFile{file, infoPath, info.path};
            newestOrder = std::move(order);
        }
        ::closedir(dir);
    }
    return newest;
}

bool InTrash(const TTrashedFile& trashed)
{
    struct stat st;
    if (trashed.File.empty() || ::lstat(trashed.File.c_str(), &st) != 0)
        return false;
    // Relative places are those of a trash at the top of a file system: the trash's parent (for
    // "$top/.Trash-$uid") or grandparent (for "$top/.Trash/$uid").
    const std::string trash = Parent(Parent(trashed.File));
    const std::string top = NameOf(Parent(trash)) == ".Trash" ? Parent(Parent(trash)) : Parent(trash);
    InfoEntry info;
    if (!ParseInfo(ReadSmallFile(trashed.Info), top, info))
        return false;
    return info.path == trashed.Original || WithResolvedFolder(info.path) == WithResolvedFolder(trashed.Original);
}

TRestoreResult RestoreFromTrash(const TTrashedFile& trashed, const std::string& nativeTarget)
{
    struct stat source;
    if (!InTrash(trashed) || ::lstat(trashed.File.c_str(), &source) != 0)
        return Failure(TRestoreOutcome::NotInTrash,
                       "ゴミ箱にもうないため戻せません（空にされたか、すでに戻されています）: " + nativeTarget);
    if (!IsFolder(Parent(Absolute(nativeTarget))))
        return Failure(TRestoreOutcome::NoFolder, "戻す先のフォルダーがありません: " + nativeTarget);
    const auto occupied = [&] {
        return Failure(TRestoreOutcome::Occupied, "同じ名前のファイルがあるため戻せません: " + nativeTarget);
    };

    int code = 0;
    if (::renameat2(AT_FDCWD, trashed.File.c_str(), AT_FDCWD, nativeTarget.c_str(), RENAME_NOREPLACE) != 0) {
        code = errno;
        if (code == EINVAL || code == ENOSYS) {
            // A file system that cannot rename without replacing: look first, then rename.
            struct stat there;
            if (::lstat(nativeTarget.c_str(), &there) == 0)
                return occupied();
            code = ::rename(trashed.File.c_str(), nativeTarget.c_str()) == 0 ? 0 : errno;
        }
    }
    bool copied = false;
    if (code == EXDEV) {
        code = CopyBack(trashed.File, nativeTarget, source);
        copied = code == 0;
    }
    if (code == EEXIST)
        return occupied();
    if (code != 0)
        return SystemFailure(code, nativeTarget);
    // A copy whose original cannot be removed from the trash stays there with its info file, for
    // the user to empty; the checked copy at the target is the restored file.
    if (!copied || ::unlink(trashed.File.c_str()) == 0)
        ::unlink(trashed.Info.c_str());
    return {TRestoreOutcome::Restored, std::string()};
}

}  // namespace kavio::history
