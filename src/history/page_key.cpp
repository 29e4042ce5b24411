#include "history/page_key.h"

#include "base/file_system.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace kavio::history {
namespace {

// A native path with every existing part resolved by the system and the rest taken lexically.
std::string Resolved(std::string native)
{
    if (native.empty() || native[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            native = std::string(cwd) + "/" + native;
    }
    std::vector<std::string> rest;  // the parts below the nearest existing folder, innermost first
    std::string existing = native;
    for (;;) {
        if (char* real = ::realpath(existing.c_str(), nullptr)) {
            existing = real;
            std::free(real);
            break;
        }
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/") {
            existing = "/";
            break;
        }
        rest.push_back(existing.substr(slash + 1));
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    std::string path = existing == "/" ? std::string() : existing;
    for (auto part = rest.rbegin(); part != rest.rend(); ++part) {
        if (part->empty() || *part == ".")
            continue;
        if (*part == "..") {
            const size_t slash = path.find_last_of('/');
            path.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        path += "/" + *part;
    }
    return path.empty() ? "/" : path;
}

}  // namespace

std::string LibraryKey(const std::string& personalFolder)
{
    return Resolved(fs::ToNative(personalFolder));
}

TPageKey PageKeyFor(const std::string& personalFolder, const std::string& pagePath)
{
    TPageKey key;
    key.Library = LibraryKey(personalFolder);
    const std::string folder = Resolved(fs::ToNative(fs::ExtractFilePath(pagePath)));
    const std::string name = fs::ToNative(fs::ExtractFileName(pagePath));
    const std::string full = (folder == "/" ? "" : folder) + "/" + name;
    const std::string inside = key.Library == "/" ? "/" : key.Library + "/";
    key.Page = full.starts_with(inside) ? full.substr(inside.size()) : full;
    return key;
}

}  // namespace kavio::history
