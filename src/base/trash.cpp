#include "base/trash.h"

#include "base/error.h"
#include "base/file_ops.h"
#include "base/folder_tree.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::trash {
namespace {

namespace ops = fs::ops;
using fs::CopyNativeEntry;
using fs::RemoveNativeEntry;

bool Stat(const std::string& path, struct stat& st)
{
    return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Parent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

// A folder with its parents, each made private to the user as the trash asks.
bool MakeFolders(const std::string& path)
{
    if (path.empty() || IsFolder(path))
        return !path.empty();
    if (!MakeFolders(Parent(path)) && Parent(path) != path)
        return false;
    return ops::Mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(path));
}

std::string HomeTrash()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return std::string();
    return std::string(home) + "/.local/share/Trash";
}

// The nearest existing folder of a path that may not exist yet.
std::string ExistingAncestor(std::string path)
{
    while (!IsFolder(path) && path != "/" && path != ".")
        path = Parent(path);
    return path;
}

// The top folder of the file system that holds `path`.
std::string TopOf(const std::string& path, dev_t device)
{
    std::string top = path;
    for (;;) {
        const std::string parent = Parent(top);
        struct stat st;
        if (parent == top || !Stat(parent, st) || st.st_dev != device)
            return top;
        top = parent;
    }
}

// Characters a trash info "Path=" keeps as they are; every other byte is written as %XX.
bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-_.!~*'()/").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string Escaped(const std::string& path)
{
    std::string out;
    for (unsigned char c : path) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The trash folder for a file on `device`, and the folder its info paths are relative to ("" for
// absolute paths). Made when it does not exist yet and may be made. Empty when there is none.
struct Location {
    std::string folder;
    std::string top;
};

Location Find(const std::string& nativePath, bool make)
{
    const std::string absolute = Absolute(nativePath);
    struct stat file;
    if (!Stat(absolute, file) && !Stat(Parent(absolute), file))
        return {};
    const std::string home = HomeTrash();
    struct stat homeStat;
    if (!home.empty() && Stat(ExistingAncestor(home), homeStat) && homeStat.st_dev == file.st_dev) {
        if (!make || (MakeFolders(home + "/files") && MakeFolders(home + "/info")))
            return {home, std::string()};
        return {};
    }
    // A file system of its own: "$top/.Trash/$uid" below an administrator's sticky ".Trash", or
    // "$top/.Trash-$uid".
    const std::string top = TopOf(Parent(absolute), file.st_dev);
    const std::string slash = top == "/" ? top : top + "/";
    const std::string uid = std::to_string(::getuid());
    struct stat shared;
    if (::lstat((slash + ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const std::string mine = slash + ".Trash/" + uid;
        if (IsFolder(mine) ? ::access(mine.c_str(), W_OK | X_OK) == 0
                           : (::access((slash + ".Trash").c_str(), W_OK | X_OK) == 0)) {
            if (!make || (MakeFolders(mine + "/files") && MakeFolders(mine + "/info")))
                return {mine, top};
        }
    }
    const std::string own = slash + ".Trash-" + uid;
    struct stat ownStat;
    const bool ownExists = ::lstat(own.c_str(), &ownStat) == 0;
    // Something else of that name (a file, a link) is no trash, and it is not ours to replace.
    if (ownExists && !S_ISDIR(ownStat.st_mode))
        return {};
    const bool usable = ownExists ? ::access(own.c_str(), W_OK | X_OK) == 0
                                  : ::access(top.c_str(), W_OK | X_OK) == 0;
    if (!usable)
        return {};
    if (make && !(MakeFolders(own + "/files") && MakeFolders(own + "/info")))
        return {};
    return {own, top};
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InfoText(const std::string& absolute, const std::string& top)
{
    std::string shownPath = absolute;
    if (!top.empty() && absolute.starts_with(top + "/"))
        shownPath = absolute.substr(top.size() + 1);
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + Escaped(shownPath) + "\nDeletionDate=" + date + "\n";
}

// Removes a partial copy in the trash; what cannot be removed stays (it is no user's file).
void RemoveQuietly(const std::string& native)
{
    try {
        RemoveNativeEntry(native);
    } catch (const EKavioError&) {
    }
}

[[noreturn]] void ThrowTrashError(int code, const std::string& absolute)
{
    throw ESystemError(code, "ゴミ箱に移動できなかったため、ファイルを削除せずに残しました: " + absolute);
}

}  // namespace

bool Available(const std::string& nativePath)
{
    return !Find(nativePath, false).folder.empty();
}

void MoveToTrash(const std::string& nativePath)
{
    const std::string absolute = Absolute(nativePath);
    const Location trash = Find(nativePath, true);
    if (trash.folder.empty())
        throw EKavioError("この場所で使えるゴミ箱がないため、ファイルを削除せずに残しました: " + absolute);
    struct stat source;
    if (::lstat(absolute.c_str(), &source) != 0)
        ThrowTrashError(errno, absolute);
    const std::string name = NameOf(absolute);
    const std::string infoFolder = trash.folder + "/info";
    const std::string filesFolder = trash.folder + "/files";
    for (int n = 1; n < 10000; ++n) {
        const std::string trashed = n == 1 ? name : name + "." + std::to_string(n);
        const std::string info = infoFolder + "/" + trashed + ".trashinfo";
        const std::string target = filesFolder + "/" + trashed;
        // The info file is made first, exclusively: its name reserves the name in "files".
        const int fd = ops::Open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            ThrowTrashError(errno, absolute);
        }
        // A file left in "files" without its info (by another program) is never replaced.
        struct stat st;
        if (::lstat(target.c_str(), &st) == 0) {
            ::close(fd);
            ops::Unlink(info.c_str());
            continue;
        }
        // The info file is complete on the disk before the file moves: a trash entry never
        // lacks the record of where it came from.
        const std::string text = InfoText(absolute, trash.top);
        bool written = ops::WriteAll(fd, text.data(), text.size()) && ops::Fsync(fd) == 0;
        int code = errno;
        if (::close(fd) != 0 && written) {
            written = false;
            code = errno;
        }
        if (written && !ops::SyncFolder(infoFolder.c_str())) {
            written = false;
            code = errno;
        }
        if (!written) {
            ops::Unlink(info.c_str());
            ThrowTrashError(code, absolute);
        }
        if (ops::Rename(absolute.c_str(), target.c_str()) == 0) {
            // Both folders' entries to the disk; the move itself has happened either way.
            ops::SyncFolder(filesFolder.c_str());
            ops::SyncFolder(Parent(absolute).c_str());
            return;
        }
        code = errno;
        if (code != EXDEV || S_ISDIR(source.st_mode)) {
            ops::Unlink(info.c_str());
            ThrowTrashError(code, absolute);
        }
        // Another file system under the same device (a bind mount): a copy, read back and
        // compared, and only then the original goes. Any failure leaves the original alone.
        try {
            CopyNativeEntry(absolute, target);
            if (!ops::SyncFolder(filesFolder.c_str()))
                ThrowTrashError(errno, absolute);
        } catch (...) {
            RemoveQuietly(target);
            ops::Unlink(info.c_str());
            throw;
        }
        if (ops::Unlink(absolute.c_str()) != 0) {
            // The original is still there: the trash gives its copy up again.
            code = errno;
            RemoveQuietly(target);
            ops::Unlink(info.c_str());
            ThrowTrashError(code, absolute);
        }
        ops::SyncFolder(Parent(absolute).c_str());
        return;
    }
    throw EKavioError("ゴミ箱に同じ名前のファイルが多すぎるため、ファイルを削除せずに残しました: " + absolute);
}

}  // namespace kavio::trash
