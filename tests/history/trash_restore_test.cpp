#include "history/trash_restore.h"

#include "base/file_ops.h"
#include "base/file_system.h"
#include "history/history_store.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace kavio;
using namespace kavio::history;
using kavio::test::Exists;
using kavio::test::ReadRaw;
using kavio::test::SmallDisk;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

namespace stdfs = std::filesystem;

// A home of its own for one test: the desktop's trash is "<home>/data/Trash", the personal
// folder "<home>/Kavio/".
class TrashHome {
public:
    TrashHome()
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old;
        stdfs::create_directories(m_dir / "data");
        stdfs::create_directories(m_dir / "Kavio");
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    }
    ~TrashHome()
    {
        if (m_old)
            ::setenv("XDG_DATA_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    std::string Personal() const { return m_dir / "Kavio/"; }
    std::string Trash() const { return m_dir / "data/Trash/"; }
    std::string operator/(const std::string& name) const { return m_dir / name; }

private:
    TempDir m_dir;
    std::optional<std::string> m_old;
};

// Deletes a file (a file-system path) as Kavio does and finds it in the trash.
TTrashedFile Delete(const std::string& path)
{
    std::string codePagePath;
    EXPECT_TRUE(fs::FromNative(path, codePagePath)) << path;
    EXPECT_EQ(fs::DiscardFile(codePagePath), fs::TDiscarded::Trashed) << path;
    EXPECT_FALSE(Exists(path)) << path;
    const std::optional<TTrashedFile> trashed = FindTrashed(path);
    EXPECT_TRUE(trashed) << path;
    return trashed.value_or(TTrashedFile{});
}

const std::string kPageBytes = "; Kavio Page File\r\nTitle=\x83\x81\x83\x82\r\n[EOH]\r\n\x83\x5C\x00\x81\xFF\r\n"
                               "last line";

}  // namespace

// Catches a page that does not come back byte for byte or where it was, a trash left holding it
// (or its info file), and names with blanks or characters the info file escapes.
TEST(TrashRestore, PutsADeletedFileBackWhereItWas)
{
    TrashHome home;
    for (const std::string name : {"3f2a1.memo", "メモ 1 %.memo"}) {
        const std::string path = home.Personal() + name;
        WriteRaw(path, kPageBytes);
        const TTrashedFile trashed = Delete(path);
        EXPECT_TRUE(trashed.File.starts_with(home.Trash() + "files/")) << trashed.File;
        EXPECT_EQ(trashed.Original, path);
        EXPECT_EQ(trashed.Info, home.Trash() + "info/" + stdfs::path(trashed.File).filename().string() + ".trashinfo");

        const TRestoreResult result = RestoreFromTrash(trashed, path);
        EXPECT_EQ(result.Outcome, TRestoreOutcome::Restored) << result.Message;
        EXPECT_EQ(ReadRaw(path), kPageBytes) << name;
        EXPECT_FALSE(Exists(trashed.File));
        EXPECT_FALSE(Exists(trashed.Info));
        EXPECT_EQ(FindTrashed(path), std::nullopt);
    }
}

// Catches the wrong one of several deletions of one name: the newest is found first, the older
// after it.
TEST(TrashRestore, FindsTheNewestDeletionOfAName)
{
    TrashHome home;
    const std::string path = home.Personal() + "p.memo";
    WriteRaw(path, "first");
    Delete(path);
    WriteRaw(path, "second");
    const TTrashedFile second = Delete(path);
    WriteRaw(home.Personal() + "p.memo.2", "another page whose name begins alike");
    Delete(home.Personal() + "p.memo.2");

    EXPECT_EQ(RestoreFromTrash(second, path).Outcome, TRestoreOutcome::Restored);
    EXPECT_EQ(ReadRaw(path), "second");
    stdfs::remove(path);
    const std::optional<TTrashedFile> first = FindTrashed(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(RestoreFromTrash(*first, path).Outcome, TRestoreOutcome::Restored);
    EXPECT_EQ(ReadRaw(path), "first");
}

// Catches a restore that overwrites a file, claims success for a file the trash no longer
// holds, or loses the trashed file when it cannot be put back; each refusal leaves the trash
// and the target as they were, and another free place still works.
TEST(TrashRestore, RefusesWhatCannotBePutBackAndChangesNothing)
{
    struct Case {
        const char* what;
        TRestoreOutcome outcome;
    };
    const Case cases[] = {
        {"a new file has the name", TRestoreOutcome::Occupied},
        {"the trash was emptied", TRestoreOutcome::NotInTrash},
        {"its name in the trash went to another file", TRestoreOutcome::NotInTrash},
        {"its folder is gone", TRestoreOutcome::NoFolder},
    };
    for (const Case& c : cases) {
        TrashHome home;
        const std::string folder = home / "book/";
        stdfs::create_directories(folder);
        const std::string path = folder + "p.memo";
        WriteRaw(path, kPageBytes);
        const TTrashedFile trashed = Delete(path);
        if (c.outcome == TRestoreOutcome::Occupied)
            WriteRaw(path, "newer");
        const bool reused = std::string(c.what).find("another file") != std::string::npos;
        if (c.outcome == TRestoreOutcome::NotInTrash) {
            stdfs::remove(trashed.File);
            stdfs::remove(trashed.Info);
        }
        if (reused) {
            // Emptied, then a page of another book deleted: the trash gives it the same name.
            stdfs::create_directories(home / "other");
            WriteRaw(home / "other/p.memo", "another page");
            EXPECT_EQ(Delete(home / "other/p.memo").File, trashed.File);
        }
        if (c.outcome == TRestoreOutcome::NoFolder)
            stdfs::remove(folder);

        const TRestoreResult result = RestoreFromTrash(trashed, path);
        EXPECT_EQ(result.Outcome, c.outcome) << c.what;
        EXPECT_NE(result.Message.find(path), std::string::npos) << result.Message;
        if (c.outcome == TRestoreOutcome::Occupied) {
            EXPECT_EQ(ReadRaw(path), "newer");
        }
        if (reused) {
            EXPECT_FALSE(Exists(path)) << c.what;
            EXPECT_EQ(ReadRaw(trashed.File), "another page") << c.what;
        }
        if (c.outcome == TRestoreOutcome::NotInTrash)
            continue;
        EXPECT_EQ(ReadRaw(trashed.File), kPageBytes) << c.what;
        EXPECT_TRUE(Exists(trashed.Info)) << c.what;
        EXPECT_EQ(RestoreFromTrash(trashed, home.Personal() + "elsewhere.memo").Outcome, TRestoreOutcome::Restored)
            << c.what;
        EXPECT_EQ(ReadRaw(home.Personal() + "elsewhere.memo"), kPageBytes) << c.what;
    }
}

// Catches a deleted book that comes back without its pages: the book file and its page files,
// deleted together and recorded in the store, are all put back from the record.
TEST(TrashRestore, ADeletedBookComesBackWithItsPages)
{
    TrashHome home;
    TempDir state;
    THistoryStore store(state / "state");
    const std::string library = LibraryKey(home.Personal());
    const std::string bookFile = home.Personal() + "b.book";
    const std::string pages[] = {home.Personal() + "p1.memo", home.Personal() + "p2.memo"};
    WriteRaw(bookFile, "; Kavio Book File\r\nTitle=book\r\n[EOH]\r\np1.memo\r\np2.memo\r\n");
    WriteRaw(pages[0], kPageBytes);
    WriteRaw(pages[1], "; Kavio Page File\r\nEncoding=UTF-8\r\n[EOH]\r\n\xC3\xA9\xE2\x82\xAC\xED\x95\x9C\xF0\x9F\x98\x80");
    const std::string bytes[] = {ReadRaw(bookFile), ReadRaw(pages[0]), ReadRaw(pages[1])};

    TDeletedItem book;
    book.Kind = TDeletedKind::Book;
    book.Title = "book";
    book.Path = bookFile;
    book.TimeMs = 1000;
    for (const std::string& page : pages) {
        TDeletedItem item;
        item.Title = stdfs::path(page).filename().string();
        item.BookTitle = "book";
        item.BookFile = "b.book";
        item.Path = page;
        item.Trashed = Delete(page);
        item.TimeMs = 1000;
        book.Pages.push_back(item);
    }
    book.Trashed = Delete(bookFile);
    store.RecordDeleted(library, book);

    const std::vector<TDeletedItem> listed = store.DeletedItems(library);
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listed[0].Pages.size(), 2u);
    EXPECT_EQ(RestoreFromTrash(listed[0].Trashed, fs::ToNative(listed[0].Path)).Outcome, TRestoreOutcome::Restored);
    for (const TDeletedItem& page : listed[0].Pages)
        EXPECT_EQ(RestoreFromTrash(page.Trashed, fs::ToNative(page.Path)).Outcome, TRestoreOutcome::Restored);
    EXPECT_EQ(ReadRaw(bookFile), bytes[0]);
    EXPECT_EQ(ReadRaw(pages[0]), bytes[1]);
    EXPECT_EQ(ReadRaw(pages[1]), bytes[2]);
    // Nothing of it is left in the trash, so it is no longer offered.
    EXPECT_TRUE(store.DeletedItems(library).empty());
}

// Catches a restore across file systems that lets the trash go before the copy is complete: the
// copy is made and checked at the target first; when it cannot be (a full disk) the trash keeps
// the file and no torn copy is left. A file deleted on that other file system goes to its own
// trash there and is found and put back from it.
TEST(TrashRestore, AcrossFileSystemsTheTrashKeepsTheFileUntilTheCopyIsWhole)
{
    TrashHome home;
    SmallDisk disk(home / "disk", "256k");
    if (!disk.Skipped().empty())
        GTEST_SKIP() << disk.Skipped();
    std::mt19937 random(3);
    std::string large(100000, '\0');
    for (char& c : large)
        c = static_cast<char>(random());
    const std::string path = home.Personal() + "large.memo";
    WriteRaw(path, large);
    stdfs::permissions(path, stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
    const TTrashedFile trashed = Delete(path);

    disk.Fill();
    const std::string target = disk.Root() + "large.memo";
    const TRestoreResult full = RestoreFromTrash(trashed, target);
    EXPECT_EQ(full.Outcome, TRestoreOutcome::Failed);
    EXPECT_FALSE(Exists(target));
    EXPECT_EQ(ReadRaw(trashed.File), large);
    EXPECT_TRUE(Exists(trashed.Info));

    disk.FreeAll();
    const TRestoreResult restored = RestoreFromTrash(trashed, target);
    EXPECT_EQ(restored.Outcome, TRestoreOutcome::Restored) << restored.Message;
    EXPECT_EQ(ReadRaw(target), large);
    EXPECT_EQ(stdfs::status(target).permissions() & stdfs::perms::all,
              stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
    EXPECT_FALSE(Exists(trashed.File));
    EXPECT_FALSE(Exists(trashed.Info));

    // Deleted there: its own trash at the top of that file system, named relative to it.
    const TTrashedFile there = Delete(target);
    EXPECT_TRUE(there.File.starts_with(disk.Root() + ".Trash-")) << there.File;
    EXPECT_EQ(RestoreFromTrash(there, target).Outcome, TRestoreOutcome::Restored);
    EXPECT_EQ(ReadRaw(target), large);
}

// Catches a restore across file systems whose copy fails part way (a disk error on a write, on
// flushing, on opening either file) and is left at the target as if it were the page, or whose
// failure goes unreported: each failure is Failed with a message, the target stays free, and the
// trash keeps the file and its info file; once nothing fails, the file comes back whole.
TEST(TrashRestore, AFailingCopyIsReportedAndLeavesNoTornFile)
{
    TrashHome home;
    SmallDisk disk(home / "disk", "1m");
    if (!disk.Skipped().empty())
        GTEST_SKIP() << disk.Skipped();
    std::mt19937 random(5);
    std::string large(150000, '\0');  // more than one buffer: the second write fails mid-file
    for (char& c : large)
        c = static_cast<char>(random());
    const std::string path = home.Personal() + "large.memo";
    const std::string target = disk.Root() + "large.memo";
    for (const fs::TFileOp op : {fs::TFileOp::Open, fs::TFileOp::Write, fs::TFileOp::Fsync}) {
        WriteRaw(path, large);
        const TTrashedFile trashed = Delete(path);
        int failures = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " #" << nth);
            fs::InjectFault(op, nth, nth % 2 ? EIO : ENOSPC);
            const TRestoreResult result = RestoreFromTrash(trashed, target);
            const bool fired = fs::FaultFired();
            fs::ClearFault();
            if (!fired) {
                EXPECT_EQ(result.Outcome, TRestoreOutcome::Restored) << result.Message;
                EXPECT_EQ(ReadRaw(target), large);
                break;
            }
            ++failures;
            EXPECT_EQ(result.Outcome, TRestoreOutcome::Failed);
            EXPECT_NE(result.Message.find(target), std::string::npos) << result.Message;
            EXPECT_FALSE(Exists(target));
            EXPECT_EQ(ReadRaw(trashed.File), large);
            EXPECT_TRUE(Exists(trashed.Info));
        }
        // The copy's writes, flushes and opens are within reach of a failing disk.
        EXPECT_GT(failures, 0) << static_cast<int>(op);
        stdfs::remove(target);
    }
}
