/*
 * Tells where a path leads and which version of a file is there, always working on the path's
 * native spelling. FileStamp and FileIdentity stat the path. For a missing file, FileIdentity
 * falls back to a spelling with its links and folder resolved. ResolvedPath delegates to
 * ResolvedNative, which calls itself on the parent folder until it reaches one that exists, and
 * gives "" instead of throwing when the path cannot be resolved.
 */
#include "base/file_identity.h"

#include "base/error.h"
#include "base/file_detail.h"
#include "base/native_path.h"
#include "base/path_text.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::fs {

using namespace detail;

std::string FileStamp(const std::string& path)
{
    struct stat st;
    // stat follows links, so the stamp describes the target; a missing file gives "".
    if (::stat(ToNative(path).c_str(), &st) != 0)
        return std::string();
    // Device, inode, size and nanosecond modification time, for example "8:42:100:5.7".
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) +
           ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::string FileIdentity(const std::string& path)
{
    const std::string native = ToNative(path);
    struct stat st;
    // Hard links and different spellings reach the same inode, so they share the key.
    if (::stat(native.c_str(), &st) == 0)
        return IdentityOf(st.st_dev, st.st_ino);
    // A missing file: its spelling with the links and folders that exist resolved.
    std::string target;
    try {
        target = ResolveLinks(native, path);
    } catch (const EKavioError&) {
        // When ResolveLinks throws, the path is used as written.
        target = native;
    }
    std::string folder = NativeFolder(target);
    // A bare name resolves against "."; if the folder is missing too, realpath fails and the
    // folder is kept as written.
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
    // The depth cap bounds the recursion through parent folders.
    if (native.empty() || depth > 40)
        return std::string();
    if (native[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return std::string();
        native = std::string(cwd) + "/" + native;
        std::free(cwd);
    }
    // Trailing slashes are dropped so that ResolveLinks looks at the last name: "/a/b/" becomes
    // "/a/b", while "/" stays.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    try {
        native = ResolveLinks(native, native);
    } catch (const EKavioError&) {
        return std::string();
    }
    // Only an absolute result goes on to realpath.
    if (native.empty() || native[0] != '/')
        return std::string();
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (char* real = ::realpath(native.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return resolved;
    }
    // ENOENT and ENOTDIR mean the path does not exist yet; any other failure of realpath gives "".
    if (errno != ENOENT && errno != ENOTDIR)
        return std::string();
    // Not there (yet): its folder resolved, its name as written.
    const size_t slash = native.rfind('/');
    // "/x" splits into "/" and "x", and "/a/b" into "/a" and "b".
    const std::string folder = slash == 0 ? std::string("/") : native.substr(0, slash);
    const std::string name = native.substr(slash + 1);
    // A ".." after a missing folder cannot be resolved.
    if (name == "..")
        return std::string();
    std::string resolved = ResolvedNative(folder, depth + 1);
    // A name of "." or "" stands for the folder itself.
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

}  // namespace kavio::fs
