#include "storage/active_page.h"

#include "base/codepage.h"
#include "storage/book_data.h"
#include "storage/details.h"
#include "storage/page_list.h"
#include "base/file_system.h"
#include "support/fake_pad.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavio::test {
namespace {

const std::string kMarker = "; Kavio Page File";

std::string Crlf(std::initializer_list<std::string> lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

class ActivePageTest : public ::testing::Test {
protected:
    ActivePageTest()
    {
        std::filesystem::create_directory(personal);
        std::filesystem::create_directory(dir / "book");
        book.Directory = dir / "book/";
        pages.SetBook(&book);
        pages.Trusted().AddFolder(dir / "book/");
        page.FileName = "page.memo";
        page.Title = "メモ"_sj;
        page.Priority = 2;
    }
    std::string PagePath() const { return dir / "book/page.memo"; }

    TempDir dir;
    std::string personal = dir / "personal/";
    TBookData book;
    TPageList pages{nullptr, personal};
    TPageData page;
    FakeMemo memo;
    FakeWindow window;
    TActivePage active{pages, memo, window};
};

// "0123456789ABCDEFGHIJ012" wraps over three rows, so line 2 begins on row 4.
const std::string kLongLine = "0123456789ABCDEFGHIJ012";

TEST_F(ActivePageTest, LoadShowsTextMarksTitleAndClipFiles)
{
    WriteRaw(PagePath(), Crlf({kMarker, "Title=" + "表示"_sj, "Color=red", "Priority=2",
                               "RowMarks=2=10;0=11;x=10;1=abc;9=10;;1=99;3=11", ":clipfile:memo.txt",
                               ":color:red", ":clipfile:/data/plan.xls", "[EOH]", "first", kLongLine,
                               "ソ"_sj, "[EOH]"}));
    memo.lines = {"old"};
    memo.modified = true;
    window.clips = {"/old/clip"};
    std::vector<std::pair<const void*, bool>> changes;
    memo.onChange = [&](const void* sender) { changes.emplace_back(sender, active.Loading); };

    active.Load(page);

    EXPECT_EQ(memo.lines, (Lines{"first", kLongLine, "ソ"_sj, "[EOH]"}));
    // Line 1 has "abc" first, so its later "99" is never looked at; line 9 lies beyond the text.
    EXPECT_EQ(memo.marks, (std::map<int, uint16_t>{{0, 1u << 11}, {4, 1u << 10}, {5, 1u << 11}}));
    EXPECT_EQ(window.titles, (std::vector<std::string>{"表示"_sj}));
    EXPECT_EQ(window.clips, (std::vector<std::string>{personal + "memo.txt", "/data/plan.xls"}));
    EXPECT_EQ(window.heightUpdates, 1);
    EXPECT_FALSE(memo.modified);
    EXPECT_EQ(active.Page, &page);
    EXPECT_FALSE(active.Loading);
    EXPECT_EQ(memo.calls, (std::vector<std::string>{"BeginUpdate", "EndUpdate", "Change"}));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, &active);
    EXPECT_TRUE(changes[0].second) << "the post-load change must see Loading set";
    EXPECT_EQ(page.Title, "メモ"_sj) << "the record's title is not changed by a load";
}

TEST_F(ActivePageTest, SaveRebuildsTheHeadedFile)
{
    WriteRaw(PagePath(), Crlf({kMarker, "Title=old", "Color=red", kMarker, "Priority=5", "RowMarks=0=11",
                               ":color:red", ":clipfile:old.txt", "[EOH]", "old text"}));
    active.Load(page);

    memo.lines = {kLongLine, "ソ表示"_sj, "plain", "both", "[EOH]"};
    memo.marks.clear();
    memo.Mark(3, 11);
    memo.Mark(3, 10);
    memo.Mark(1, 11);
    memo.AddRowMark(1, 10);  // a continuation row of line 0 marks nothing
    memo.Mark(4, 3);         // marks other than 10 and 11 are not stored
    memo.modified = true;
    active.RemoveClipFile(0);  // old.txt
    for (const std::string& clip : {personal + "memo.txt", personal + "sub/deep.txt", std::string("/data/plan.xls")})
        active.AddClipFile(clip);

    active.Save();

    EXPECT_EQ(ReadRaw(PagePath()),
              Crlf({kMarker, "Title=" + "メモ"_sj, "Color=red", "Priority=2", "RowMarks=1=11;3=10",
                    ":clipfile:memo.txt", ":clipfile:" + personal + "sub/deep.txt", ":clipfile:/data/plan.xls",
                    "[EOH]", kLongLine, "ソ表示"_sj, "plain", "both", "[EOH]"}));
    EXPECT_FALSE(memo.modified);

    // What was saved reads back as it was shown.
    const auto clips = window.clips;
    memo.lines.clear();
    active.Load(page, TPageLoad::Reread);
    EXPECT_EQ(window.clips, clips);
    EXPECT_EQ(memo.marks, (std::map<int, uint16_t>{{3, 1u << 11}, {5, 1u << 10}}));
}

// A page shown again keeps its document (and with it the pad's undo history) while its file is
// the one last read or written; a file changed by another program is read anew, and so is a
// reload asked for.
TEST_F(ActivePageTest, KeptDocumentOnlyWhileTheFileIsUnchanged)
{
    WriteRaw(PagePath(), Crlf({kMarker, "Title=t", "[EOH]", "on disk"}));
    active.Load(page);
    memo.lines = {"typed"};
    active.Save();
    memo.ShowDocument("another page", "");  // the user turns to another page
    active.Load(page);
    EXPECT_EQ(memo.lines, Lines{"typed"});
    EXPECT_EQ(memo.calls.back(), "Change");

    memo.lines = {"typed, not saved"};  // never written: the kept document is what the pad holds
    memo.ShowDocument("another page", "");
    WriteRaw(PagePath(), Crlf({kMarker, "Title=t", "[EOH]", "changed elsewhere", "x"}));
    active.Load(page);
    EXPECT_EQ(memo.lines, (Lines{"changed elsewhere", "x"}));

    memo.lines = {"local"};
    active.Load(page, TPageLoad::Reread);
    EXPECT_EQ(memo.lines, (Lines{"changed elsewhere", "x"}));
}

TEST_F(ActivePageTest, SaveDropsEmptyTitleAndMarksAndWritesTheExactMarker)
{
    WriteRaw(PagePath(), Crlf({kMarker, "Title=x", "RowMarks=0=10", "[EOH]", "a"}));
    active.Load(page);
    page.Title.clear();
    memo.marks.clear();
    active.Save();
    EXPECT_EQ(ReadRaw(PagePath()), Crlf({kMarker, "Priority=2", "[EOH]", "a"}));

    // A marker line with trailing text is read as headed, but only the exact marker is written.
    WriteRaw(PagePath(), Crlf({kMarker + " v2", "Color=red", "[EOH]", "a"}));
    active.Load(page);
    active.Save();
    EXPECT_EQ(ReadRaw(PagePath()), Crlf({kMarker, "Priority=2", "[EOH]", "a"}));
}

TEST_F(ActivePageTest, PlainFileStaysPlain)
{
    WriteRaw(PagePath(), "Title=not a header\r\nsecond\rthird");
    active.Load(page);
    EXPECT_EQ(memo.lines, (Lines{"Title=not a header", "second", "third"}));
    EXPECT_EQ(window.titles, (std::vector<std::string>{""}));
    EXPECT_TRUE(window.clips.empty());

    memo.lines.push_back("fourth");
    memo.Mark(0, 10);
    active.AddClipFile(personal + "memo.txt");
    active.Save();
    EXPECT_EQ(ReadRaw(PagePath()), Crlf({"Title=not a header", "second", "third", "fourth"}));
}

TEST_F(ActivePageTest, MissingFileIsNeverCreated)
{
    active.Load(page);
    EXPECT_TRUE(memo.lines.empty());
    EXPECT_EQ(active.Page, &page);

    memo.lines = {"typed"};
    active.Save();
    EXPECT_FALSE(Exists(PagePath()));

    // A file removed after the page became active stays removed.
    WriteRaw(PagePath(), Crlf({kMarker, "[EOH]", "x"}));
    active.Load(page);
    std::filesystem::remove(PagePath());
    active.Save();
    EXPECT_FALSE(Exists(PagePath()));
}

TEST_F(ActivePageTest, FileWithoutEndOfHeaderIsNeverOverwritten)
{
    const std::string broken = Crlf({kMarker, "Title=x", "lost text"});
    WriteRaw(PagePath(), Crlf({kMarker, "[EOH]", "good"}));
    active.Load(page);
    memo.Mark(0, 10);
    memo.calls.clear();

    // Loading it fails before the editor is touched: the shown page stays active and intact.
    TPageData other;
    other.FileName = "broken.memo";
    WriteRaw(dir / "book/broken.memo", broken);
    EXPECT_THROW(active.Load(other), EFileFormatError);
    EXPECT_EQ(active.Page, &page);
    EXPECT_FALSE(active.Loading);
    EXPECT_EQ(memo.lines, (Lines{"good"}));
    EXPECT_EQ(memo.calls, (std::vector<std::string>{"BeginUpdate", "EndUpdate", "Change"}));

    // The active page's own file broken behind its back: the save is refused, the file kept.
    WriteRaw(PagePath(), broken);
    memo.modified = true;
    EXPECT_THROW(active.Save(), EFileFormatError);
    EXPECT_EQ(ReadRaw(PagePath()), broken);
    EXPECT_TRUE(memo.modified);
}

TEST_F(ActivePageTest, LoadFailingAfterTheEditorWasClearedForgetsThePage)
{
    const std::string first = Crlf({kMarker, "Title=a", "Priority=2", "[EOH]", "first page"});
    WriteRaw(PagePath(), first);
    active.Load(page);

    TPageData other;
    other.FileName = "other.memo";
    WriteRaw(dir / "book/other.memo", Crlf({kMarker, "[EOH]", "other"}));
    window.failShowTitle = true;
    EXPECT_THROW(active.Load(other), std::runtime_error);
    EXPECT_EQ(active.Page, nullptr);
    EXPECT_FALSE(active.Loading);

    // The half-loaded editor is written nowhere.
    active.Save();
    EXPECT_EQ(ReadRaw(PagePath()), first);
}

TEST_F(ActivePageTest, FailedWriteKeepsTheOldFileAndTheModifiedFlag)
{
    const std::string old = Crlf({kMarker, "Title=x", "[EOH]", "old"});
    WriteRaw(PagePath(), old);
    active.Load(page);
    memo.lines = {std::string(4096, 'x')};
    memo.modified = true;

    // Writes beyond 64 bytes fail, for root as well.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(active.Save(), EKavioError);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadRaw(PagePath()), old);
    EXPECT_TRUE(memo.modified);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "book"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"page.memo"}));
}

// Catches two Kavio programs writing one page in the same moment: each compared the file's
// stamp, found it unchanged and replaced the file, so the first write vanished under the second
// and its sender had been told it was saved. Another writer holding the folder's lock (here a
// child process that replaces the page meanwhile) is waited for, and its version is found and
// kept: the write here is refused as a conflict instead of going over it.
TEST_F(ActivePageTest, AnotherWriterInTheFolderIsWaitedForAndNotWrittenOver)
{
    WriteRaw(PagePath(), Crlf({kMarker, "Title=x", "[EOH]", "base"}));
    active.Load(page);
    const std::string theirs = Crlf({kMarker, "Title=x", "[EOH]", "written by the other program"});
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            const fs::FolderLock lock(dir / "book/");
            const char byte = lock.Locked() ? 1 : 0;
            [[maybe_unused]] const ssize_t sent = write(ready[1], &byte, 1);
            usleep(300 * 1000);
            fs::WriteFileAtomic(PagePath(), theirs);
        }
        _exit(0);
    }
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);
    memo.lines = {"typed here"};
    memo.modified = true;
    EXPECT_THROW(active.Save(), EPageConflict);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(ReadRaw(PagePath()), theirs);
    EXPECT_TRUE(memo.modified);
    EXPECT_TRUE(active.ChangedOutside());

    // The lock is the process's own: taken again inside itself, it is there at once.
    const auto began = std::chrono::steady_clock::now();
    const fs::FolderLock outer(dir / "book/");
    const fs::FolderLock inner(dir / "book/");
    EXPECT_TRUE(outer.Locked() && inner.Locked());
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500));
}

// Catches a page that is the open book's file or the settings file being shown and then written
// over with page text. Load and Save refuse it with an error naming the file; the editor, the
// page and the file stay as they were.
TEST_F(ActivePageTest, BookAndSettingsFilesAreNeitherLoadedNorWritten)
{
    const std::string loaded = Crlf({kMarker, "Title=a", "[EOH]", "page text"});
    WriteRaw(PagePath(), loaded);
    active.Load(page);
    book.FileName = "b.book";
    const std::string bookBytes = Crlf({"; Kavio Book File", "Title=B", "[EOH]", "page.memo", "b.book"});
    WriteRaw(dir / "book/b.book", bookBytes);
    const std::string settings = Crlf({"[KavioAPI]", "PortNumber=8200"});
    WriteRaw(personal + "Kavio.ini", settings);

    for (const std::string& name : {std::string("b.book"), personal + "Kavio.ini", dir / "book/../book/b.book"}) {
        SCOPED_TRACE(name);
        TPageData reserved;
        reserved.FileName = name;
        int changes = 0;
        memo.onChange = [&](const void*) { ++changes; };
        try {
            active.Load(reserved);
            ADD_FAILURE() << "loaded";
        } catch (const EKavioError& e) {
            EXPECT_NE(std::string(e.what()).find(fs::ExtractFileName(name)), std::string::npos) << e.what();
        }
        EXPECT_EQ(active.Page, &page);
        EXPECT_EQ(memo.lines, Lines{"page text"});
        EXPECT_FALSE(active.Loading);
        EXPECT_EQ(changes, 1);  // the change notification is still raised once

        active.Page = &reserved;
        EXPECT_THROW(active.Save(), EKavioError);
        active.Page = &page;
    }
    EXPECT_EQ(ReadRaw(dir / "book/b.book"), bookBytes);
    EXPECT_EQ(ReadRaw(personal + "Kavio.ini"), settings);
}

// Catches a save that trusts what it learnt at load for too long: the file untouched since is
// written from the kept header, but once the library names it as a book file it is refused
// although its stamp never changed.
TEST_F(ActivePageTest, KeptFileStateServesOnlyWhileNothingChanged)
{
    WriteRaw(PagePath(), Crlf({kMarker, "Title=a", "Color=red", "[EOH]", "page text"}));
    active.Load(page);
    memo.lines = {"typed"};
    active.Save();
    memo.lines = {"typed again"};
    active.Save();
    EXPECT_EQ(ReadRaw(PagePath()),
              Crlf({kMarker, "Title=" + "メモ"_sj, "Color=red", "Priority=2", "[EOH]", "typed again"}));

    book.FileName = "page.memo";  // the open book's file is now this very file
    const std::string before = ReadRaw(PagePath());
    memo.lines = {"over the book"};
    EXPECT_THROW(active.Save(), EKavioError);
    EXPECT_EQ(ReadRaw(PagePath()), before);
}

}  // namespace
}  // namespace kavio::test
