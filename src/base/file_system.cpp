/*
 * Queries and changes on code-page paths, each turned into its native spelling before the system
 * call. The queries answer false instead of throwing. The changes go through the ops seam so that
 * tests can fail them, and they either report failure or throw with the path named.
 * CreateDirectories makes a chain of folders and removes the ones it made when a later step fails.
 */
#include "base/file_system.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_detail.h"
#include "base/file_ops.h"
#include "base/trash.h"
#include "base/wildcard.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::fs {

using namespace detail;

namespace {

bool Stat(const std::string& path, struct stat& st)
{
    // stat follows symbolic links, so the queries that use it describe the link's target.
    return ::stat(ToNative(path).c_str(), &st) == 0;
}

}  // namespace

bool FileExists(const std::string& path)
{
    struct stat st;
    // Anything that is not a folder counts, a FIFO or a device included.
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
    // lstat looks at the link itself.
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
    // The message is only the path, as the user reads it.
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
    // Both write and search permission are needed to make entries in the folder.
    return DirectoryExists(path) && ::access(ToNative(path).c_str(), W_OK | X_OK) == 0;
}

bool RemoveFile(const std::string& path)
{
    if (ops::Unlink(ToNative(path).c_str()) == 0)
        return true;
    // A file that is already gone gives false; any other failure throws.
    if (errno == ENOENT)
        return false;
    ThrowFileError(errno, "ファイルを削除できません", path);
}

TDiscarded DiscardFile(const std::string& path)
{
    struct stat st;
    // lstat, so that a dangling link still counts as present and is moved itself.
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

std::vector<std::string> CreateDirectories(const std::string& folder)
{
    std::vector<std::string> missing;
    std::string path = ExcludeTrailingDelimiter(folder);
    // Walks up to the nearest existing folder. Inserting at the front puts the outermost folder
    // first: for "a/b/c" with only "a" present, the list is "a/b", "a/b/c".
    while (!path.empty() && !DirectoryExists(path)) {
        missing.insert(missing.begin(), path);
        path = ExcludeTrailingDelimiter(ExtractFilePath(path));
    }
    std::vector<std::string> made;
    for (const std::string& dir : missing) {
        if (ops::Mkdir(ToNative(dir).c_str(), 0777) != 0) {
            const int code = errno;
            // Folders made so far are removed innermost first, since rmdir needs an empty folder.
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                ops::Rmdir(ToNative(*it).c_str());
            ThrowFileError(code, "フォルダを作成できません", dir);
        }
        made.push_back(dir);
    }
    return made;
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    DIR* dir = ops::OpenDir(ToNative(folder.empty() ? std::string(".") : folder).c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name;
        // Names the code page cannot carry are skipped.
        if (!FromNative(entry->d_name, name))
            continue;
        if (name == "." || name == ".." || !WildcardMatch(name, pattern))
            continue;
        // FileExists follows links and rejects folders, so only entries that lead to something
        // other than a folder are listed.
        if (FileExists(IncludeTrailingDelimiter(folder) + name))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace kavio::fs
