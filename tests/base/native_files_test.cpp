#include "base/error.h"
#include "base/file_system.h"
#include "base/native_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kavio;
using kavio::test::ReadRaw;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

namespace stdfs = std::filesystem;

std::string ErrorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const EKavioError& e) {
        return e.what();
    }
    return {};
}

}  // namespace

// Files outside the library are reached by the names the file system gives them, also names the
// code page cannot hold, which the code-page routines refuse.
TEST(NativeFiles, NamesTheCodePageCannotHoldAreReachable)
{
    TempDir dir;
    const std::string folder = dir / "Café 😀/한국어";
    fs::native::CreateDirectories(folder);
    fs::native::WriteFileAtomic(folder + "/é.md", "text");
    EXPECT_EQ(fs::native::ReadFile(folder + "/é.md"), "text");
    EXPECT_EQ(fs::native::EntryKind(folder), fs::TEntryKind::Folder);
    EXPECT_EQ(fs::native::EntryKind(folder + "/é.md"), fs::TEntryKind::File);
    ASSERT_EQ(fs::native::ListEntries(folder).size(), 1u);
    EXPECT_EQ(fs::native::ListEntries(folder)[0].NativeName, "é.md");
    EXPECT_THROW(fs::ReadFile(folder + "/é.md"), EKavioError);
}

// Catches an export that writes through a link it finds in its place (into whatever the link
// points at), rewrites a file its owner made read-only, or leaves a temporary file after a failure.
TEST(NativeFiles, AtomicWriteReplacesLinksAndRefusesWhatItMayNotWrite)
{
    TempDir dir;
    WriteRaw(dir / "elsewhere.txt", "keep");
    stdfs::create_symlink(dir / "elsewhere.txt", dir / "link.md");
    fs::native::WriteFileAtomic(dir / "link.md", "new");
    EXPECT_FALSE(stdfs::is_symlink(dir / "link.md"));
    EXPECT_EQ(ReadRaw(dir / "link.md"), "new");
    EXPECT_EQ(ReadRaw(dir / "elsewhere.txt"), "keep");

    WriteRaw(dir / "locked.md", "old");
    ::chmod((dir / "locked.md").c_str(), 0444);
    EXPECT_NE(ErrorOf([&] { fs::native::WriteFileAtomic(dir / "locked.md", "new"); }).find("locked.md"),
              std::string::npos);
    EXPECT_EQ(ReadRaw(dir / "locked.md"), "old");

    stdfs::create_directory(dir / "folder.md");
    EXPECT_NE(ErrorOf([&] { fs::native::WriteFileAtomic(dir / "folder.md", "x"); }).find("folder.md"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { fs::native::WriteFileAtomic(dir / "missing/x.md", "x"); }).find("missing/x.md"),
              std::string::npos);
    for (const auto& entry : stdfs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".kavio-tmp")) << entry.path();
}

// Only regular files are read: a FIFO found in a folder being imported must not block the import.
TEST(NativeFiles, OnlyRegularFilesAreRead)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
    stdfs::create_directory(dir / "folder.txt");
    for (const std::string name : {"fifo.txt", "folder.txt", "missing.txt"})
        EXPECT_NE(ErrorOf([&] { fs::native::ReadFile(dir / name); }).find(name), std::string::npos) << name;
    EXPECT_EQ(fs::native::EntryKind(dir / "fifo.txt"), fs::TEntryKind::Other);
    stdfs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_EQ(fs::native::EntryKind(dir / "dangling"), std::nullopt);
}

// Catches a check for "inside a folder" that a link, "..", a doubled "/" or a path not made yet
// would get around.
TEST(NativeFiles, ResolvedPathSeesThroughSpellings)
{
    TempDir dir;
    const std::string real = stdfs::canonical(dir.path()).string();
    stdfs::create_directory(dir / "a");
    stdfs::create_directory_symlink(dir / "a", dir / "link");
    struct Case {
        std::string path;
        std::string resolved;
    };
    const Case cases[] = {
        {dir / "a", real + "/a"},
        {dir / "a/", real + "/a"},
        {dir / "link", real + "/a"},
        {dir / "link/new/deeper", real + "/a/new/deeper"},
        {dir / "a//./new", real + "/a/new"},
        {dir / "missing/../a/x", real + "/a/x"},
        {dir / "a/../../" + stdfs::path(real).filename().string() + "/a", real + "/a"},
        {"/", "/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::native::ResolvedPath(c.path), c.resolved) << c.path;

    const std::string cwd = stdfs::current_path().string();
    stdfs::current_path(dir.path());
    EXPECT_EQ(fs::native::ResolvedPath("a/new"), real + "/a/new");
    stdfs::current_path(cwd);
}

TEST(NativeFiles, CreateDirectoriesMakesEveryLevelOrSaysWhy)
{
    TempDir dir;
    fs::native::CreateDirectories(dir / "x/y/z/");
    EXPECT_TRUE(stdfs::is_directory(dir / "x/y/z"));
    fs::native::CreateDirectories(dir / "x/y/z");  // there already: no error
    WriteRaw(dir / "file", "");
    EXPECT_NE(ErrorOf([&] { fs::native::CreateDirectories(dir / "file/sub"); }).find("file/sub"), std::string::npos);
}
