#pragma once

#include "exchange/imported_notes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace kavio {

// Readable failures: googletest finds these by the type's namespace.
inline void PrintTo(const TImportedPage& page, std::ostream* os)
{
    *os << "{\"" << page.Title << "\", \"" << page.Text << "\", " << page.Source << "}";
}
inline void PrintTo(const TImportedBook& book, std::ostream* os)
{
    *os << "\n  {\"" << book.Title << "\":";
    for (const TImportedPage& page : book.Pages) {
        *os << "\n    ";
        PrintTo(page, os);
    }
    *os << "}";
}
inline void PrintTo(const TExchangeProblem& problem, std::ostream* os)
{
    *os << "{" << problem.File << ", " << static_cast<int>(problem.Kind) << ", " << problem.Message << "}";
}

}  // namespace kavio

namespace kavio::test {

// Writes `bytes` to `root` + `relative`, making the folders on the way.
inline void Put(const std::string& root, const std::string& relative, const std::string& bytes)
{
    const std::filesystem::path path = std::filesystem::path(root) / relative;
    std::filesystem::create_directories(path.parent_path());
    WriteRaw(path.string(), bytes);
}

// Every file below `root` (links as their target's name, folders as "name/") with its bytes and
// modification time: two snapshots are equal only when nothing below was written, added or removed.
inline std::map<std::string, std::string> Snapshot(const std::string& root)
{
    namespace stdfs = std::filesystem;
    std::map<std::string, std::string> files;
    for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator(); ++it) {
        const std::string relative = stdfs::relative(it->path(), root).string();
        struct stat st;
        ::lstat(it->path().c_str(), &st);
        const std::string stamp = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        if (it->is_symlink())
            files[relative] = "-> " + stdfs::read_symlink(it->path()).string() + " @" + stamp;
        else if (it->is_directory())
            files[relative + "/"] = stamp;
        else
            files[relative] = ReadRaw(it->path().string()) + " @" + stamp;
    }
    return files;
}

// The files below `root` by their path relative to it, with their bytes.
inline std::map<std::string, std::string> FilesBelow(const std::string& root)
{
    namespace stdfs = std::filesystem;
    std::map<std::string, std::string> files;
    for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            files[stdfs::relative(it->path(), root).string()] = ReadRaw(it->path().string());
    return files;
}

}  // namespace kavio::test
