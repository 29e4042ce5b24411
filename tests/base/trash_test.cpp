// A deleted file goes to the desktop's trash or nowhere: it leaves its place only once its copy
// and its info file are complete in the trash, and any failure leaves it where it was.

#include "base/error.h"
#include "base/file_ops.h"
#include "base/file_system.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

using namespace kavio;
using namespace kavio::test;

namespace {

namespace stdfs = std::filesystem;

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (!stdfs::exists(folder))
        return names;
    for (auto& entry : stdfs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A home trash of the test's own: XDG_DATA_HOME points into a folder of the test meanwhile.
class TrashHome {
public:
    explicit TrashHome(const std::string& dataHome)
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old;
        stdfs::create_directories(dataHome);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        m_trash = dataHome + "/Trash/";
    }
    ~TrashHome()
    {
        if (m_old)
            ::setenv("XDG_DATA_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    const std::string& Trash() const { return m_trash; }

private:
    std::optional<std::string> m_old;
    std::string m_trash;
};

enum class TWhere { InPlace, InTrash };

// Where the file `name` (with `bytes`) is now: in its place and nothing of it in the trash, or in
// the trash with its info file naming where it came from and nothing left in its place. Fails the
// test for anything in between.
TWhere WhereIs(const std::string& path, const std::string& bytes, const std::string& trash)
{
    const std::string name = stdfs::path(path).filename().string();
    const auto files = NamesIn(trash + "files");
    const auto infos = NamesIn(trash + "info");
    if (Exists(path)) {
        EXPECT_EQ(ReadRaw(path), bytes);
        EXPECT_TRUE(files.empty()) << files.front();
        EXPECT_TRUE(infos.empty()) << infos.front();
        return TWhere::InPlace;
    }
    EXPECT_EQ(files, std::vector<std::string>{name});
    EXPECT_EQ(infos, std::vector<std::string>{name + ".trashinfo"});
    EXPECT_EQ(ReadRaw(trash + "files/" + name), bytes);
    const std::string info = ReadRaw(trash + "info/" + name + ".trashinfo");
    EXPECT_NE(info.find("[Trash Info]\nPath="), std::string::npos) << info;
    std::string escaped;
    for (char c : path)
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    EXPECT_NE(info.find("Path=" + escaped + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    return TWhere::InTrash;
}

// Fails each step of the trash move in turn (every kind of operation, 1st, 2nd, ... until the
// move no longer fails) and checks that the file is always in exactly one of the two places and
// that every failure reached the caller. `setUp` makes the file and returns its path.
void WalkFaults(const std::function<std::string()>& setUp, const std::string& trash)
{
    for (const fs::TFileOp op : {fs::TFileOp::Open, fs::TFileOp::Write, fs::TFileOp::Fsync, fs::TFileOp::Rename,
                                 fs::TFileOp::Unlink, fs::TFileOp::Mkdir}) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " #" << nth);
            stdfs::remove_all(trash);
            const std::string path = setUp();
            const std::string bytes = ReadRaw(path);
            fs::InjectFault(op, nth, nth % 2 ? EIO : ENOSPC);
            bool reported = false;
            try {
                fs::DiscardFile(path);
            } catch (const EKavioError& e) {
                reported = true;
                EXPECT_NE(std::string(e.what()).find(stdfs::path(path).filename().string()), std::string::npos)
                    << e.what();
            }
            const bool fired = fs::FaultFired();
            fs::ClearFault();
            const TWhere where = WhereIs(path, bytes, trash);
            if (!fired) {
                EXPECT_FALSE(reported);
                EXPECT_EQ(where, TWhere::InTrash);
                break;
            }
            // A failure is either reported with the file in place, or came after the move had
            // happened (flushing a folder), with the file in the trash.
            EXPECT_EQ(reported, where == TWhere::InPlace);
        }
    }
}

}  // namespace

// Catches a move that unlinks the file before its info file is complete, a failure that is not
// reported, and a trash entry without its info (or the other way round).
TEST(Trash, EachFailingStepLeavesTheFileInOnePlace)
{
    TempDir dir;
    TrashHome home(dir / "data");
    WalkFaults(
        [&] {
            stdfs::remove_all(dir / "notes");
            stdfs::create_directory(dir / "notes");
            WriteRaw(dir / "notes/mem    1.memo", "; Kavio Page File\r\n[EOH]\r\nkeep me\r\n");
            return dir / "notes/mem    1.memo";
        },
        home.Trash());
}

// The same across mounts: a bind mount of the trash's file system refuses the rename, so the
// file is copied, read back and compared, and only then removed.
TEST(Trash, AcrossMountsTheCopyIsCompleteBeforeTheFileGoes)
{
    TempDir dir;
    SmallDisk disk(std::string(), "1m");
    if (!disk.Skipped().empty())
        GTEST_SKIP() << disk.Skipped();
    stdfs::create_directories(disk.Root() + "home/data");
    stdfs::create_directories(disk.Root() + "notes");
    stdfs::create_directories(dir / "bound");
    ASSERT_EQ(::mount((disk.Root() + "notes").c_str(), (dir / "bound").c_str(), nullptr, MS_BIND, nullptr), 0);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{dir / "bound"};
    TrashHome home(disk.Root() + "home/data");
    WalkFaults(
        [&] {
            WriteRaw(dir / "bound/page.memo", std::string(20000, 'p'));
            return dir / "bound/page.memo";
        },
        home.Trash());
}

// Catches the old fallback that deleted a file for good where no trash could be had: with no
// home trash on its file system and no usable trash folder at its top, the file stays.
TEST(Trash, WithoutATrashNothingIsDeleted)
{
    TempDir dir;
    TrashHome home(dir / "data");
    SmallDisk disk;
    if (!disk.Skipped().empty())
        GTEST_SKIP() << disk.Skipped();
    // A file where the trash folder of this user would have to be made.
    WriteRaw(disk.Root() + ".Trash-" + std::to_string(::getuid()), "not a folder");
    WriteRaw(disk.Root() + "page.memo", "keep");
    EXPECT_FALSE(fs::TrashAvailable(disk.Root() + "page.memo"));
    EXPECT_THROW(fs::DiscardFile(disk.Root() + "page.memo"), EKavioError);
    EXPECT_EQ(ReadRaw(disk.Root() + "page.memo"), "keep");
    // A missing file is no error.
    EXPECT_EQ(fs::DiscardFile(disk.Root() + "gone.memo"), fs::TDiscarded::Missing);
}

// Catches a rename over a file that another program left in the trash without its info file:
// the new entry takes the next free name instead.
TEST(Trash, AnEntryAlreadyInTheTrashIsNeverReplaced)
{
    TempDir dir;
    TrashHome home(dir / "data");
    stdfs::create_directories(home.Trash() + "files");
    stdfs::create_directories(home.Trash() + "info");
    WriteRaw(home.Trash() + "files/page.memo", "older");
    WriteRaw(dir / "page.memo", "newer");
    EXPECT_EQ(fs::DiscardFile(dir / "page.memo"), fs::TDiscarded::Trashed);
    EXPECT_EQ(ReadRaw(home.Trash() + "files/page.memo"), "older");
    EXPECT_EQ(ReadRaw(home.Trash() + "files/page.memo.2"), "newer");
    EXPECT_TRUE(Exists(home.Trash() + "info/page.memo.2.trashinfo"));
    EXPECT_FALSE(Exists(dir / "page.memo"));
}
