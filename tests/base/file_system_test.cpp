#include "base/error.h"
#include "base/file_head.h"
#include "base/file_ops.h"
#include "base/file_system.h"
#include "base/line_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (auto& entry : stdfs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The message of what `work` throws; "" when it throws nothing.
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

// A symbolic link stays a link: the atomic rewrite replaces its target, with the temporary file
// beside the target, and leaves nothing behind in either folder.
TEST(AtomicWrite, RewritesTheTargetOfASymbolicLink)
{
    struct Case {
        const char* name;
        const char* target;  // as stored in the link
        bool targetExists;
    };
    const Case cases[] = {
        {"relative target in another folder", "../data/real.memo", true},
        {"absolute target", nullptr, true},
        {"chain of two links", "hop.memo", true},
        {"target not yet there", "../data/new.memo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        stdfs::create_directory(dir / "book");
        stdfs::create_directory(dir / "data");
        const std::string real = dir / (c.targetExists ? "data/real.memo" : "data/new.memo");
        if (c.targetExists) {
            WriteRaw(real, "old text");
            stdfs::permissions(real, stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
        }
        const std::string link = dir / "book/page.memo";
        if (std::string(c.name) == "chain of two links") {
            stdfs::create_symlink("../data/real.memo", dir / "book/hop.memo");
            stdfs::create_symlink(c.target, link);
        } else {
            stdfs::create_symlink(c.target ? std::string(c.target) : real, link);
        }

        fs::WriteFileAtomic(link, "new text");

        EXPECT_TRUE(stdfs::is_symlink(link));
        EXPECT_EQ(ReadRaw(real), "new text");
        EXPECT_EQ(ReadRaw(link), "new text");
        if (c.targetExists) {
            EXPECT_EQ(stdfs::status(real).permissions() & stdfs::perms::all,
                      stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
        }
        EXPECT_EQ(NamesIn(dir / "data"), std::vector<std::string>{fs::ExtractFileName(real)});
    }
}

// A file whose mode has no write bit is never overwritten, by root either; the error names it and
// the file keeps its bytes. A file with a write bit for someone else only is refused as well
// unless the writer may write it (root may).
TEST(AtomicWrite, FileWithoutWritePermissionIsRefusedAndKept)
{
    struct Case {
        stdfs::perms mode;
        bool refusedForRoot;
    };
    using P = stdfs::perms;
    const Case cases[] = {
        {P::owner_read, true},
        {P::owner_read | P::group_read | P::others_read, true},
        {P::none, true},
        {P::owner_read | P::others_write, false},
    };
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TempDir dir;
        const std::string path = dir / "Kavio.ini";
        WriteRaw(path, "[Keep]\r\nA=1\r\n");
        stdfs::permissions(path, c.mode);
        const std::string error = ErrorOf([&] { WriteLines(path, {"[New]"}); });
        if (c.refusedForRoot || !root) {
            EXPECT_NE(error.find("Kavio.ini"), std::string::npos) << error;
            EXPECT_NE(error.find("コード：13."), std::string::npos) << error;
            stdfs::permissions(path, P::owner_read);
            EXPECT_EQ(ReadRaw(path), "[Keep]\r\nA=1\r\n");
            EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"Kavio.ini"});
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(ReadRaw(path), "[New]\r\n");
        }
    }
}

TEST(AtomicWrite, KeepsOwnerAndGroupWherePermitted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another owner";
    TempDir dir;
    const std::string path = dir / "page.memo";
    WriteRaw(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    fs::WriteFileAtomic(path, "new");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadRaw(path), "new");
}

// Only regular files are read or replaced. A FIFO without a writer would block the reader for
// ever, /dev/zero would fill the memory; each is a clear error naming the file, found at once.
TEST(FileSystem, OnlyRegularFilesAreReadOrWritten)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"link to /dev/zero", [](const std::string& path) { stdfs::create_symlink("/dev/zero", path); }},
        {"link to /dev/null", [](const std::string& path) { stdfs::create_symlink("/dev/null", path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "odd.memo";
        c.make(path);
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { fs::ReadFile(path); },
                 [&] { TFileHead head(path); },
                 [&] { fs::WriteFileAtomic(path, "text"); },
             }) {
            const std::string error = ErrorOf(read);
            EXPECT_NE(error.find("通常のファイルではない"), std::string::npos) << error;
            EXPECT_NE(error.find("odd.memo"), std::string::npos) << error;
        }
        EXPECT_FALSE(stdfs::is_regular_file(path));
    }
    // A folder is no file: reading it whole is an error, the header reader calls it missing.
    TempDir dir;
    stdfs::create_directory(dir / "folder.memo");
    EXPECT_NE(ErrorOf([&] { fs::ReadFile(dir / "folder.memo"); }).find("folder.memo"), std::string::npos);
    EXPECT_TRUE(TFileHead(dir / "folder.memo").Missing());
}

// A file larger than the reader's cap is refused before its bytes are read, with the file and
// the cap named; one of exactly the cap is read whole. Catches a cap that is not applied, or
// applied one byte early.
TEST(FileSystem, ReadsAreCappedBeforeTheyStart)
{
    struct Case {
        uint64_t limit;
        const char* shown;
    };
    const Case cases[] = {
        {fs::kMaxFileSize, "上限 256 MB"},
        {uint64_t(1) << 20, "上限 1 MB"},
        {uint64_t(256) << 10, "上限 256 KB"},
    };
    TempDir dir;
    const std::string path = dir / "huge.memo";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        WriteRaw(path, "x");
        stdfs::resize_file(path, c.limit + 1);  // sparse: takes no room on the disk
        for (const std::string& error : {ErrorOf([&] { fs::ReadFile(path, c.limit); }),
                                         ErrorOf([&] { TFileHead head(path, kMaxHeaderBytes, c.limit); }),
                                         ErrorOf([&] { fs::InputFile file(path, c.limit); })}) {
            EXPECT_NE(error.find("huge.memo"), std::string::npos) << error;
            EXPECT_NE(error.find(c.shown), std::string::npos) << error;
        }
        if (c.limit < fs::kMaxFileSize) {
            stdfs::resize_file(path, c.limit);
            EXPECT_EQ(fs::ReadFile(path, c.limit).size(), c.limit);
        }
    }
    EXPECT_NE(ErrorOf([&] { fs::ReadFile(path, 1000); }), "");
    stdfs::resize_file(path, 1024);
    EXPECT_EQ(fs::ReadFile(path).size(), 1024u);
}

// The header reader looks at each byte once, hands out lines ending within its limit only, and
// gives the rest of the file whole.
TEST(FileHead, LinesStopAtTheLimitAndTheRestIsWhole)
{
    TempDir dir;
    const std::string path = dir / "p.memo";
    WriteRaw(path, "ab\r\ncd\r\n" + std::string(100, 'x') + "\r\ntail");
    {
        TFileHead head(path, 20);
        std::string line;
        ASSERT_TRUE(head.StartsWith("ab"));
        ASSERT_TRUE(head.NextLine(line));
        EXPECT_EQ(line, "ab");
        ASSERT_TRUE(head.NextLine(line));
        EXPECT_EQ(line, "cd");
        EXPECT_FALSE(head.NextLine(line));  // the long line does not end within 20 bytes
        EXPECT_TRUE(head.LimitReached());
        EXPECT_EQ(head.Rest(), std::string(100, 'x') + "\r\ntail");
    }
    {
        TFileHead head(path);
        std::string line;
        std::vector<std::string> lines;
        while (head.NextLine(line))
            lines.push_back(line);
        EXPECT_FALSE(head.LimitReached());
        EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", std::string(100, 'x'), "tail"}));
    }
}

// Catches a file that ends right at the limit reported as a line cut off by the limit: the
// reader had taken every byte the limit allowed and called that the limit without looking
// whether anything followed.
TEST(FileHead, TheEndOfTheFileIsNoLimit)
{
    struct Case {
        std::string bytes;
        size_t limit;
        std::vector<std::string> lines;
        bool limitReached;
    };
    const Case cases[] = {
        {"\r\n", 1, {""}, false},
        {"ab\r\n", 3, {"ab"}, false},
        {"ab\r\n", 2, {}, true},
        {"ab\r\ncd", 4, {"ab"}, true},
        {"ab\r\ncd", 6, {"ab", "cd"}, false},
        {"ab\r\nc\n", 5, {"ab"}, true},
    };
    TempDir dir;
    const std::string path = dir / "p.memo";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " limit " + std::to_string(c.limit));
        WriteRaw(path, c.bytes);
        TFileHead head(path, c.limit);
        std::vector<std::string> lines;
        std::string line;
        while (head.NextLine(line))
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(head.LimitReached(), c.limitReached);
    }
}

TEST(TempFiles, NamesAreKavioOwnAndStaleOnesAreRemoved)
{
    // The present temporary name: hidden, beside the file, with Kavio's own prefix.
    const std::string temp = fs::TempFileName("mem    1.memo");
    EXPECT_EQ(temp.front(), '.');
    EXPECT_TRUE(temp.ends_with(".XXXXXX"));
    EXPECT_NE(temp.find("mem    1.memo"), std::string::npos);
    EXPECT_LE(fs::TempFileName(std::string(300, 'n')).size(), 255u);

    struct Case {
        std::string name;
        bool removed;
    };
    const std::string made = temp.substr(0, temp.size() - 6) + "a1B2c3";
    const Case cases[] = {
        {made, true},
        {".mem    1.memo.Xy12Zq", true},
        {".mem    1.book.0aB9zz", true},
        {".BookFileList.lst.k3Jd9Q", true},
        {".Kavio.ini.Q8rT0p", true},
        {".gray.ini.7Yt6Rr", true},
        {"mem    1.memo", false},             // the file itself
        {".mem    1.memo.Xy12Z", false},      // five characters
        {".mem    1.memo.Xy12Z!", false},     // not mkstemp's alphabet
        {".notes.txt.Xy12Zq", false},         // not a file of Kavio's
        {".notes.ini.backup", false},         // a user's word: no digit, no capital
        {"mem    1.memo.Xy12Zq", false},      // not hidden
        {".kavio-tmp.x.memo.XXXXXX", true},   // a template left unfilled is Kavio's too
    };
    TempDir dir;
    for (const Case& c : cases)
        WriteRaw(dir / c.name, "partial");
    stdfs::create_directory(dir / ".sub.memo.Ab12Cd");  // a folder is never removed
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(fs::IsKavioTempName(c.name), c.removed) << c.name;
        if (!c.removed)
            expected.push_back(c.name);
    }
    expected.push_back(".sub.memo.Ab12Cd");
    std::sort(expected.begin(), expected.end());

    const std::vector<std::string> removed = fs::RemoveStaleTempFiles(dir.path());
    EXPECT_EQ(removed.size(), 7u);
    EXPECT_EQ(NamesIn(dir.path()), expected);
}

// A write killed half-way leaves a temporary file that the clean-up recognises.
TEST(TempFiles, AWritesTemporaryFileIsRecognised)
{
    TempDir dir;
    const std::string path = dir / "BookFileList.lst";
    // The name mkstemp would fill in, as the writer makes it.
    std::string temp = dir.path() + fs::TempFileName("BookFileList.lst");
    ASSERT_GE(::mkstemp(temp.data()), 0);
    WriteRaw(path, "a.book\r\n");
    EXPECT_EQ(fs::RemoveStaleTempFiles(dir.path()), std::vector<std::string>{fs::ExtractFileName(temp)});
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"BookFileList.lst"});
}

// Two spellings of one file share an identity; different files do not.
TEST(FileSystem, FileIdentitySeesThroughSpellings)
{
    TempDir dir;
    stdfs::create_directory(dir / "books");
    WriteRaw(dir / "books/a.book", "x");
    WriteRaw(dir / "books/b.book", "x");
    stdfs::create_symlink("a.book", dir / "books/link.memo");
    stdfs::create_hard_link(dir / "books/a.book", dir / "books/hard.memo");
    stdfs::create_directory_symlink(dir / "books", dir / "alias");
    const std::string a = fs::FileIdentity(dir / "books/a.book");
    for (const std::string& same : {dir / "books/./a.book", dir / "books/../books/a.book", dir / "books/link.memo",
                                    dir / "books/hard.memo", dir / "alias/a.book"})
        EXPECT_EQ(fs::FileIdentity(same), a) << same;
    EXPECT_NE(fs::FileIdentity(dir / "books/b.book"), a);
    // Missing files compare by their resolved spelling.
    EXPECT_EQ(fs::FileIdentity(dir / "alias/none.memo"), fs::FileIdentity(dir / "books/../books/none.memo"));
    EXPECT_NE(fs::FileIdentity(dir / "books/none.memo"), fs::FileIdentity(dir / "books/other.memo"));
}

// Catches a writer step whose failure goes unnoticed or leaves a torn file or a stray temporary
// file, and a seam that fails the wrong call or more than one: the atomic writer failing at each
// of its steps in turn, with either error, throws that error and leaves the old bytes alone;
// once the step counted past its last call, the write goes through.
TEST(AtomicWrite, EachFailingStepLeavesTheOldFile)
{
    for (const fs::TFileOp op : {fs::TFileOp::Open, fs::TFileOp::Write, fs::TFileOp::Fsync, fs::TFileOp::Rename,
                                 fs::TFileOp::Unlink, fs::TFileOp::Mkdir}) {
        for (const int error : {EIO, ENOSPC}) {
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " #" << nth << " errno " << error);
                TempDir dir;
                const std::string path = dir / "page.memo";
                WriteRaw(path, "old bytes");
                fs::InjectFault(op, nth, error);
                int code = 0;
                try {
                    fs::WriteFileAtomic(path, "new bytes");
                } catch (const ESystemError& e) {
                    code = e.code();
                }
                const bool fired = fs::FaultFired();
                fs::ClearFault();
                EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"page.memo"});
                if (!fired) {
                    EXPECT_EQ(code, 0);
                    EXPECT_EQ(ReadRaw(path), "new bytes");
                    break;
                }
                EXPECT_EQ(code, error);
                EXPECT_EQ(ReadRaw(path), "old bytes");
            }
        }
    }
    // Disarmed, nothing fails.
    TempDir dir;
    fs::InjectFault(fs::TFileOp::Write, 1, EIO);
    fs::ClearFault();
    EXPECT_NO_THROW(fs::WriteFileAtomic(dir / "x", "x"));
}

// Catches a folder lock that gives up without a word when the folder cannot be opened for it (a
// failing disk, no descriptor left), so that the write went ahead unguarded: the failure reaches
// the caller naming the folder, and nothing of the attempt stays held. A folder that is not there
// is no lock failure; the write reports it.
TEST(FolderLock, AFolderThatCannotBeOpenedIsReported)
{
    TempDir dir;
    stdfs::create_directory(dir / "book");
    for (const int error : {EIO, EMFILE}) {
        SCOPED_TRACE(error);
        fs::InjectFault(fs::TFileOp::Open, 1, error);
        int code = 0;
        std::string message;
        try {
            const fs::FolderLock lock(dir / "book/");
        } catch (const ESystemError& e) {
            code = e.code();
            message = e.what();
        }
        EXPECT_TRUE(fs::FaultFired());
        fs::ClearFault();
        EXPECT_EQ(code, error);
        EXPECT_NE(message.find(dir / "book"), std::string::npos) << message;
        const fs::FolderLock again(dir / "book/");
        EXPECT_TRUE(again.Locked());
    }
    const fs::FolderLock missing(dir / "none/");
    EXPECT_FALSE(missing.Locked());
}

// Catches a confinement check that a spelling gets around: every way of naming a file resolves
// to the place the file system finally reaches.
TEST(FileSystem, ResolvedPathFollowsEveryLinkAndStep)
{
    TempDir dir;
    const std::string root = stdfs::canonical(dir.path()).string();
    stdfs::create_directories(dir / "in/sub");
    stdfs::create_directory(dir / "out");
    WriteRaw(dir / "out/secret", "x");
    stdfs::create_symlink(dir / "out/secret", dir / "in/file-link");
    stdfs::create_directory_symlink(dir / "out", dir / "in/folder-link");
    stdfs::create_symlink("../out/new", dir / "in/dangling");
    stdfs::create_symlink("loop-b", dir / "in/loop-a");
    stdfs::create_symlink("loop-a", dir / "in/loop-b");
    struct Case {
        std::string path;
        std::string resolved;  // "" for none
    };
    const Case cases[] = {
        {dir / "in/sub/../../out/secret", root + "/out/secret"},
        {dir / "in/file-link", root + "/out/secret"},
        {dir / "in/folder-link/secret", root + "/out/secret"},
        {dir / "in/folder-link/missing.memo", root + "/out/missing.memo"},
        {dir / "in/dangling", root + "/out/new"},
        {dir / "in/sub/", root + "/in/sub"},
        {dir / "in/new/deeper.memo", root + "/in/new/deeper.memo"},
        {dir / "in/missing/../../out/x", ""},
        {dir / "in/loop-a", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::ResolvedPath(c.path), c.resolved) << c.path;
}
