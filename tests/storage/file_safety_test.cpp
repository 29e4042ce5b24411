#include "storage/book_list.h"
#include "storage/page_details.h"
#include "storage/page_list.h"
#include "storage/reserved_files.h"
#include "storage_support.h"
#include "support/small_disk.h"

#include "base/error.h"
#include "base/file_head.h"
#include "base/file_ops.h"
#include "base/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

using namespace kavio;
using namespace kavio::test;

namespace {

namespace stdfs = std::filesystem;

const std::string kPage = "; Kavio Page File";
const std::string kBook = "; Kavio Book File";

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (auto& entry : stdfs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Catches a book that lists its own book file, another book's file, the book list or the settings
// file as a page: editing that page wrote page text over the book or the settings. However the
// name is spelled, the page keeps its record and its line, is reported, and its file is never
// deleted with the page.
TEST(ReservedFiles, BooksListsAndSettingsAreNeverPages)
{
    FixedNames names;
    TempDir dir;
    const std::string personal = dir / "personal/";
    stdfs::create_directory(personal);
    stdfs::create_directory(dir / "elsewhere");
    const std::string folderName = stdfs::path(personal).parent_path().filename().string();
    const std::string settings = Crlf({"[Page]", "ListState=1"});
    WriteRaw(personal + "Kavio.ini", settings);
    WriteRaw(personal + "other.book", Crlf({kBook, "Title=Other", "[EOH]"}));
    WriteRaw(personal + "good.memo", Crlf({kPage, "Title=Good", "[EOH]", "text"}));
    stdfs::create_symlink(personal + "other.book", dir / "elsewhere/link.memo");
    const std::vector<std::string> reserved = {
        "self.book",
        "other.book",
        "BookFileList.lst",
        "Kavio.ini",
        personal + "./self.book",
        personal + "../" + folderName + "/other.book",
        dir / "elsewhere/link.memo",
    };
    std::string book = Crlf({kBook, "Title=Self", "[EOH]", "good.memo"});
    for (const std::string& line : reserved)
        book += line + "\r\n";
    WriteRaw(personal + "self.book", book);
    WriteRaw(personal + "BookFileList.lst", Crlf({"self.book", "other.book"}));
    const std::string list = ReadRaw(personal + "BookFileList.lst");

    TBookList books(nullptr, personal);
    TPageList pages(&books);
    books.SetPageList(&pages);
    pages.LoadBook(&books.Books(0));

    ASSERT_EQ(pages.Count(), 1 + static_cast<int>(reserved.size()));
    EXPECT_EQ(pages.GetTitle(0), "Good");
    ASSERT_EQ(pages.LoadProblems().size(), reserved.size());
    for (const TLoadProblem& problem : pages.LoadProblems())
        EXPECT_EQ(problem.Message, ReservedPageMessage(problem.FileName));
    const TReservedFiles files(pages);
    EXPECT_FALSE(files.Contains(personal + "good.memo"));
    for (int i = 1; i < pages.Count(); ++i) {
        EXPECT_TRUE(files.Contains(pages.GetFullPathOf(i))) << pages.GetFileName(i);
        EXPECT_THROW(CheckPageFile(pages, pages.GetFullPathOf(i)), EKavioError);
    }

    // Written back, the book still lists every line.
    pages.Save();
    EXPECT_EQ(ReadRaw(personal + "self.book"), book.substr(0, book.find("[EOH]")) + "LastIndex=0\r\n" +
                                                  book.substr(book.find("[EOH]")));
    const std::string selfBook = ReadRaw(personal + "self.book");

    // Removing such a page drops its record; the book, the list and the settings stay.
    while (pages.Count() > 1)
        pages.Delete(1);
    EXPECT_EQ(ReadRaw(personal + "Kavio.ini"), settings);
    EXPECT_EQ(ReadRaw(personal + "BookFileList.lst"), list);
    EXPECT_EQ(ReadRaw(personal + "self.book"), selfBook);
    EXPECT_TRUE(Exists(personal + "other.book"));
    EXPECT_TRUE(stdfs::is_symlink(dir / "elsewhere/link.memo"));
}

// Catches a header reader that reads an endless header line to its end (minutes for 100 MB) or
// takes it as a header: a header that has not ended within kMaxHeaderBytes is a header without
// "[EOH]", reported when the book is opened and never rewritten.
TEST(HeaderBound, HeaderPastTheBoundIsAnUnendedHeader)
{
    TempDir dir;
    const std::string path = dir / "long.memo";
    const std::string bytes = kPage + "\r\nTitle=" + std::string(kMaxHeaderBytes, 'x') + "\r\n[EOH]\r\nbody\r\n";
    WriteRaw(path, bytes);

    TPageDetails head;
    EXPECT_FALSE(head.LoadHeader(path));
    EXPECT_EQ(head.Kind, fkMissing);
    TPageDetails whole;
    EXPECT_THROW(whole.LoadFromFile(path), EFileFormatError);
    whole.Body = {"new"};
    whole.SaveToFile(path);
    EXPECT_EQ(stdfs::file_size(path), bytes.size());

    TBookData book;
    book.FileName = dir / "b.book";
    book.Directory = dir.path();
    WriteRaw(book.FileName, Crlf({kBook, "Title=B", "[EOH]", "long.memo"}));
    TPageList pages;
    pages.Trusted().AddFolder(dir.path());
    pages.LoadBook(&book);
    ASSERT_EQ(pages.LoadProblems().size(), 1u);
    EXPECT_EQ(pages.LoadProblems()[0].Message, HeaderNotClosedMessage(path));

    // Just inside the bound the header is whole.
    WriteRaw(path, kPage + "\r\nTitle=" + std::string(kMaxHeaderBytes / 2, 'x') + "\r\n[EOH]\r\nbody\r\n");
    EXPECT_TRUE(head.LoadHeader(path));
    TPageDetails again(path);
    EXPECT_EQ(again.Body, Lines{"body"});
}


// Catches a new page or book that half exists after a failed write (a full disk): the list kept
// a record whose file was missing, and the book file listed it at shut-down. Whichever of the two
// writes fails, the list, the book file (or the book list) and the folder stay as they were, no
// event is raised, and the error names the file.
TEST(FullDisk, FailedNewPageOrNewBookLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        bool book;  // NewBook, else NewPage
        int freeBlocks;  // 0: the first file cannot be written; 1: the second cannot
    };
    const Case cases[] = {
        {"page file", false, 0},
        {"book file after the page file", false, 1},
        {"book file", true, 0},
        {"book list after the book file", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk;
        if (!disk.Skipped().empty())
            GTEST_SKIP() << disk.Skipped();
        FixedNames names;
        const std::string personal = disk.Root() + "personal/";
        stdfs::create_directory(personal);
        WriteRaw(personal + "a.memo", Crlf({kPage, "Title=A", "[EOH]", "text"}));
        WriteRaw(personal + "b.book", Crlf({kBook, "Title=B", "LastIndex=0", "[EOH]", "a.memo"}));
        WriteRaw(personal + "BookFileList.lst", Crlf({"b.book"}));
        TBookList books(nullptr, personal);
        TPageList pages(&books);
        books.SetPageList(&pages);
        pages.LoadBook(&books.Books(0));
        EventRecorder recorder;
        recorder.Attach(pages);
        recorder.Attach(static_cast<TPBBase&>(books));
        pages.OnNeedPageIndex = nullptr;  // questions, not changes
        pages.OnNeedDefaultTitle = nullptr;

        const std::vector<std::string> folder = NamesIn(personal);
        const std::string book = ReadRaw(personal + "b.book");
        const std::string list = ReadRaw(personal + "BookFileList.lst");
        disk.Fill(c.freeBlocks);

        std::string error;
        try {
            if (c.book)
                books.NewBook(personal);
            else
                pages.NewPage("new text");
        } catch (const ESystemError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("コード：28."), std::string::npos) << error;  // ENOSPC
        EXPECT_NE(error.find(personal), std::string::npos) << error;
        EXPECT_EQ(pages.Count(), 1);
        EXPECT_EQ(books.Count(), 1);
        EXPECT_EQ(recorder.Take(), std::vector<std::string>{});
        EXPECT_EQ(NamesIn(personal), folder);
        EXPECT_EQ(ReadRaw(personal + "b.book"), book);
        EXPECT_EQ(ReadRaw(personal + "BookFileList.lst"), list);

        // With room again the same command completes.
        disk.FreeAll();
        if (c.book) {
            EXPECT_EQ(books.NewBook(personal), 1);
            EXPECT_EQ(ReadRaw(personal + "BookFileList.lst"), Crlf({"b.book", books.GetFileName(1)}));
        } else {
            EXPECT_EQ(pages.NewPage("new text"), 1);
            EXPECT_EQ(ReadRaw(personal + "b.book"),
                      Crlf({kBook, "Title=B", "LastIndex=0", "[EOH]", "a.memo", pages.GetFileName(1)}));
        }
        EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"ChangeCount", "Change"}));
    }
}

// Catches an edit on a full disk that damages the page: the old file is kept byte for byte, the
// error names it, no temporary file is left, and once there is room the next write succeeds.
TEST(FullDisk, EditOnAFullDiskKeepsThePage)
{
    SmallDisk disk;
    if (!disk.Skipped().empty())
        GTEST_SKIP() << disk.Skipped();
    const std::string path = disk.Root() + "page.memo";
    const std::string old = Crlf({kPage, "Title=Old", "[EOH]", "old text"});
    WriteRaw(path, old);
    disk.Fill();

    TPageDetails details(path);
    details.Body = {std::string(8192, 'n')};
    std::string error;
    try {
        details.SaveToFile(path);
    } catch (const ESystemError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("コード：28."), std::string::npos) << error;
    EXPECT_NE(error.find("page.memo"), std::string::npos) << error;
    EXPECT_EQ(ReadRaw(path), old);
    EXPECT_EQ(NamesIn(disk.Root()), (std::vector<std::string>{"filler", "page.memo"}));

    disk.FreeAll();
    details.SaveToFile(path);
    EXPECT_EQ(TPageDetails(path).Body, details.Body);
}

// Catches a book file written without its folder's lock, and without a word, when the lock
// cannot be taken (the folder cannot be opened for it): the write is refused with the folder
// named, the book file is as it was and the list keeps no record the file does not have.
TEST(FolderLockFailure, ABookIsNotWrittenUnguarded)
{
    FixedNames names;
    TempDir dir;
    const std::string personal = dir / "personal/";
    stdfs::create_directory(personal);
    WriteRaw(personal + "a.memo", Crlf({kPage, "Title=A", "[EOH]", "text"}));
    WriteRaw(personal + "b.memo", Crlf({kPage, "Title=B", "[EOH]", "text"}));
    const std::string book = Crlf({kBook, "Title=Book", "LastIndex=0", "[EOH]", "a.memo"});
    WriteRaw(personal + "b.book", book);
    WriteRaw(personal + "BookFileList.lst", Crlf({"b.book"}));
    TBookList books(nullptr, personal);
    TPageList pages(&books);
    books.SetPageList(&pages);
    pages.LoadBook(&books.Books(0));

    auto page = std::make_unique<TPageData>();
    page->FileName = "b.memo";
    page->Title = "B";
    // The lock is the first thing the write opens.
    fs::InjectFault(fs::TFileOp::Open, 1, EIO);
    std::string message;
    try {
        pages.InsertPage(1, std::move(page));
    } catch (const ESystemError& e) {
        EXPECT_EQ(e.code(), EIO);
        message = e.what();
    }
    EXPECT_TRUE(fs::FaultFired());
    fs::ClearFault();
    EXPECT_NE(message.find("ロック"), std::string::npos) << message;
    EXPECT_NE(message.find(dir / "personal"), std::string::npos) << message;
    EXPECT_EQ(ReadRaw(personal + "b.book"), book);
    EXPECT_EQ(pages.Count(), 1);
}
