#include "storage/book_list.h"
#include "storage/page_list.h"
#include "storage_support.h"

#include "storage/book_details.h"

#include "base/codepage.h"
#include "base/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace kavio;
using namespace kavio::test;

namespace {

const std::string kPage = "; Kavio Page File";
const std::string kBook = "; Kavio Book File";
const std::string kUntitled = "名称未設定"_sj;

class BookListTest : public testing::Test {
protected:
    std::string ListFile() const { return dir / "BookFileList.lst"; }

    FixedNames names;
    TempDir dir;
    EventRecorder recorder;
};

}  // namespace

// Catches a new book that keeps the old title after the default title was changed, in its
// record or in its file's header.
TEST_F(BookListTest, NewBooksTakeTheDefaultTitleSetLast)
{
    TBookList books(nullptr, dir.path());
    const std::string title = "\x83\x81\x83\x82";
    books.SetDefaultTitle(title);
    const int index = books.NewBook(dir.path());
    EXPECT_EQ(books.GetTitle(index), title);
    EXPECT_NE(ReadRaw(books.GetFullPathOf(index)).find("Title=" + title + "\r\n"), std::string::npos);
}

// First start: an empty personal folder gets one book, listed when the owner first saves the
// list, and opening it one page, listed in the book file at once.
TEST_F(BookListTest, FirstStartCreatesABookWithAPage)
{
    TBookList books(nullptr, dir.path());
    TPageList pages(&books);
    books.SetPageList(&pages);
    ASSERT_EQ(books.Count(), 1);
    EXPECT_EQ(books.GetFileName(0), "mem    1.book");
    EXPECT_EQ(books.GetTitle(0), kUntitled);
    EXPECT_EQ(books.Books(0).Directory, "");
    EXPECT_EQ(ReadRaw(dir / "mem    1.book"),
              Crlf({kBook, "Title=" + kUntitled, "Directory=" + dir.path(), "LastIndex=0", "[EOH]"}));
    EXPECT_FALSE(Exists(ListFile()));

    books.OnChange = [](TPBBase& sender) { sender.Save(); };
    books.OnChange(books);
    EXPECT_EQ(ReadRaw(ListFile()), Crlf({"mem    1.book"}));

    pages.LoadBook(&books.Books(0));
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_EQ(ReadRaw(dir / "mem    2.memo"), Crlf({kPage, "Title=" + kUntitled, "Priority=3", "[EOH]"}));
    EXPECT_EQ(ReadRaw(dir / "mem    1.book"),
              Crlf({kBook, "Title=" + kUntitled, "LastIndex=0", "[EOH]", "mem    2.memo"}));
}

TEST_F(BookListTest, ReadsEveryBookHeader)
{
    TempDir other;
    const std::string outside = other / "far.book";
    WriteRaw(dir / "a.book", Crlf({kBook, "title=A", "Directory=" + other.path(), "LastIndex=4",
                                   "ShortCut=ctrl+alt+b", "[EOH]", "p.memo"}));
    WriteRaw(dir / "plain.book", Crlf({"p.memo"}));
    WriteRaw(outside, Crlf({kBook, "Title=Far", "LastIndex=x", "ShortCut=Nothing", "[EOH]"}));
    WriteRaw(ListFile(), Crlf({"a.book", "", "missing.book", "plain.book", outside}));

    TTrustedFolders trusted;
    trusted.AddFolder(other.path());
    TBookList books(nullptr, dir.path(), trusted);
    struct Row {
        std::string name, title, directory;
        int lastIndex;
        TShortCut shortcut;
    };
    const Row rows[] = {
        {"a.book", "A", other.path(), 4, kCtrl | kAlt | 0x42},
        {"missing.book", "", "", 0, 0},
        {"plain.book", "", "", 0, 0},
        {outside, "Far", "", 0, 0},
    };
    ASSERT_EQ(books.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        const TBookData& book = books.Books(i);
        EXPECT_EQ(book.FileName, rows[i].name);
        EXPECT_EQ(book.Title, rows[i].title);
        EXPECT_EQ(book.Directory, rows[i].directory);
        EXPECT_EQ(book.LastIndex, rows[i].lastIndex);
        EXPECT_EQ(book.ShortCut, rows[i].shortcut);
    }
    EXPECT_EQ(books.GetFullPathOf(0), dir / "a.book");
    EXPECT_EQ(books.GetFullPathOf(3), outside);
    EXPECT_TRUE(books.LoadProblems().empty());
    EXPECT_EQ(GetBookDirectory(books.Books(0), dir.path()), other.path());
    EXPECT_EQ(GetBookDirectory(books.Books(1), dir.path()), dir.path());
}

TEST_F(BookListTest, NewBooksLiveWhereTheyWereCreated)
{
    TempDir user;
    WriteRaw(ListFile(), Crlf({"first.book"}));
    TBookList books(nullptr, dir.path());
    recorder.Attach(books);
    books.OnChange = [this](TPBBase& sender) {
        recorder.events.push_back("Change");
        sender.Save();
    };

    // The folder chosen in the dialog is trusted first, as the window does.
    books.Trusted().AddFolder(user.path());
    const int inUser = books.NewBook(user.path());
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"ChangeCount", "Change"}));
    EXPECT_EQ(books.GetFileName(inUser), user / "mem    1.book");
    EXPECT_EQ(books.Books(inUser).Directory, user.path());

    // The personal folder spelled in another letter case is another folder.
    std::string upper = dir.path();
    upper[1] = static_cast<char>(toupper(upper[1]));
    books.SetTitle(0, "kept");
    EXPECT_EQ(books.GetStoredName(upper + "x.book"), upper + "x.book");
    EXPECT_EQ(books.GetStoredName(dir / "x.book"), "x.book");

    const int plain = books.AddNew();
    EXPECT_EQ(books.GetFileName(plain), "mem    2.book");
    EXPECT_EQ(books.Books(plain).Directory, "");
    EXPECT_EQ(ReadRaw(ListFile()), Crlf({"first.book", user / "mem    1.book", "mem    2.book"}));

    // Its pages go to its own folder.
    TPageList pages(&books);
    pages.LoadBook(&books.Books(inUser));
    EXPECT_EQ(pages.GetFullPathOf(0), user / "mem    3.memo");
    EXPECT_TRUE(Exists(user / "mem    3.memo"));

    books.Exchange(1, 2);
    EXPECT_EQ(ReadRaw(ListFile()), Crlf({"first.book", "mem    2.book", user / "mem    1.book"}));
}

TEST_F(BookListTest, DeletingABookRemovesItsFileAndLeavesThePageListWithoutABook)
{
    TBookList books(nullptr, dir.path());
    TPageList pages(&books);
    books.SetPageList(&pages);
    books.AddNew();
    pages.LoadBook(&books.Books(1));
    // Handlers that reach for the page list must not find the freed book.
    books.OnChangeCount = [&](TPBBase&) {
        EXPECT_EQ(pages.Book(), nullptr);
        pages.Save();
    };
    books.OnChange = [](TPBBase& sender) { sender.Save(); };

    books.Delete(1);
    EXPECT_FALSE(Exists(dir / "mem    2.book"));
    EXPECT_TRUE(Exists(dir / "mem    3.memo"));  // page files are the caller's business
    EXPECT_EQ(ReadRaw(ListFile()), Crlf({"mem    1.book"}));

    pages.LoadBook(&books.Books(0));
    auto extracted = books.ExtractBook(0);
    EXPECT_EQ(pages.Book(), nullptr);
    EXPECT_TRUE(Exists(dir / "mem    1.book"));
    EXPECT_EQ(books.Count(), 0);
    EXPECT_THROW(books.Delete(0), EListError);
}

// A book whose file cannot be read keeps its record and its line in the list file.
TEST_F(BookListTest, UnreadableBookFilesKeepTheirPlaceInTheLibrary)
{
    const std::string broken = Crlf({kBook, "Title=Half", "LastIndex=2", "a.memo"});
    std::string huge = Crlf({kBook, "Title=Huge", "[EOH]"});
    huge.resize(kMaxBookFileSize + 1, 'x');
    WriteRaw(dir / "a.book", Crlf({kBook, "Title=A", "[EOH]"}));
    WriteRaw(dir / "broken.book", broken);
    ASSERT_EQ(::mkfifo((dir / "locked.book").c_str(), 0600), 0);
    WriteRaw(dir / "huge.book", huge);
    WriteRaw(dir / "z.book", Crlf({kBook, "Title=Z", "[EOH]"}));
    const std::string list = Crlf({"a.book", "broken.book", "locked.book", "huge.book", "z.book"});
    WriteRaw(ListFile(), list);

    TBookList books(nullptr, dir.path());
    ASSERT_EQ(books.Count(), 5);
    const std::string titles[] = {"A", "Half", "", "", "Z"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(books.GetTitle(i), titles[i]);
    EXPECT_EQ(books.Books(1).LastIndex, 2);
    ASSERT_EQ(books.LoadProblems().size(), 3u);
    EXPECT_EQ(books.LoadProblems()[0].FileName, dir / "broken.book");
    EXPECT_EQ(books.LoadProblems()[1].FileName, dir / "locked.book");
    EXPECT_EQ(books.LoadProblems()[2].FileName, dir / "huge.book");
    EXPECT_NE(books.LoadProblems()[2].Message.find("1 MB"), std::string::npos);

    books.Save();
    EXPECT_EQ(ReadRaw(ListFile()), list);
    EXPECT_EQ(ReadRaw(dir / "broken.book"), broken);
    EXPECT_EQ(ReadRaw(dir / "huge.book"), huge);
}

TEST_F(BookListTest, UnreadableListFileIsAnErrorNotAnEmptyLibrary)
{
    ASSERT_EQ(::mkfifo(ListFile().c_str(), 0600), 0);
    EXPECT_THROW(TBookList(nullptr, dir.path()), EKavioError);
    EXPECT_TRUE(std::filesystem::is_fifo(ListFile()));
    EXPECT_FALSE(Exists(dir / "mem    1.book"));
}

// Catches a list far larger than any library being read for minutes: it is refused at once with
// the file and the cap named, and neither a new book nor an empty list takes its place.
TEST_F(BookListTest, ListLargerThanTheCapIsRefusedAndKept)
{
    std::string bytes;
    for (int i = 0; bytes.size() <= kMaxListFileSize; ++i)
        bytes += "m" + std::to_string(i) + ".book\r\n";
    WriteRaw(ListFile(), bytes);
    try {
        TBookList books(nullptr, dir.path());
        ADD_FAILURE() << "a list over the cap was read";
    } catch (const EKavioError& e) {
        EXPECT_NE(std::string(e.what()).find("BookFileList.lst"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("256 KB"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadRaw(ListFile()), bytes);
    EXPECT_FALSE(Exists(dir / "mem    1.book"));

    // Just under the cap it is a library like any other.
    bytes.resize(bytes.rfind("m", kMaxListFileSize - 1));
    WriteRaw(ListFile(), bytes);
    EXPECT_GT(TBookList(nullptr, dir.path()).Count(), 10000);
}

TEST_F(BookListTest, LoadRaisesItsEventsOnce)
{
    WriteRaw(ListFile(), Crlf({"a.book", "b.book", "c.book"}));
    TBookList books(nullptr, dir.path());
    recorder.Attach(books);
    books.LoadFromFile(ListFile());
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"ChangeCount", "Change"}));
    EXPECT_EQ(books.Count(), 3);
}

// The library read again keeps the records of the books still listed (the open book stays
// open) and joins a list changed on both sides when it is written.
TEST(BookListSync, ReloadKeepsRecordsAndWritesJoin)
{
    TempDir dir;
    WriteRaw(dir / "a.book", Crlf({"; Kavio Book File", "Title=A", "[EOH]"}));
    WriteRaw(dir / "b.book", Crlf({"; Kavio Book File", "Title=B", "[EOH]"}));
    WriteRaw(dir / "BookFileList.lst", Crlf({"a.book", "b.book"}));
    TPageList pages;
    TBookList books(&pages, dir.path());
    pages.SetBookList(&books);
    TBookData* first = &books.Books(0);
    pages.SetBook(&books.Books(1));
    int outside = 0;
    books.OnOutsideChange = [&outside](TPBBase&) { ++outside; };

    // Over there: book c added, book b removed.
    WriteRaw(dir / "c.book", Crlf({"; Kavio Book File", "Title=C", "[EOH]"}));
    WriteRaw(dir / "BookFileList.lst", Crlf({"a.book", "c.book"}));
    EXPECT_TRUE(books.ChangedOutside());
    books.Reload();
    ASSERT_EQ(books.Count(), 2);
    EXPECT_EQ(&books.Books(0), first);
    EXPECT_EQ(books.GetTitle(1), "C");
    EXPECT_EQ(pages.Book(), nullptr);  // the open book left the library
    EXPECT_FALSE(books.ChangedOutside());

    // Both sides change the list: the write keeps both.
    WriteRaw(dir / "d.book", Crlf({"; Kavio Book File", "Title=D", "[EOH]"}));
    WriteRaw(dir / "BookFileList.lst", Crlf({"a.book", "c.book", "d.book"}));
    books.Exchange(0, 1);
    books.Save();
    EXPECT_EQ(ReadRaw(dir / "BookFileList.lst"), Crlf({"c.book", "a.book", "d.book"}));
    EXPECT_EQ(outside, 1);
}

// Catches the library of two machines dropping a book when each made one at the same moment:
// the version from over there, made without ours, was joined as if our book had been removed
// there (and a book removed here came back). Both books stay listed; the book removed here stays
// removed.
TEST(BookListSync, BooksMadeOnBothMachinesAtOnceAreBothListed)
{
    FixedNames names;
    TempDir dir;
    WriteRaw(dir / "a.book", Crlf({"; Kavio Book File", "Title=A", "[EOH]"}));
    WriteRaw(dir / "c.book", Crlf({"; Kavio Book File", "Title=C", "[EOH]"}));
    WriteRaw(dir / "BookFileList.lst", Crlf({"a.book", "c.book"}));
    TPageList pages;
    TBookList books(&pages, dir.path());
    pages.SetBookList(&books);
    const int made = books.NewBook(dir.path());
    const std::string ours = books.GetFileName(made);
    books.Delete(1);  // c.book, here

    // Over there, at the same moment, without either change: book b made.
    WriteRaw(dir / "b.book", Crlf({"; Kavio Book File", "Title=B", "[EOH]"}));
    WriteRaw(dir / "BookFileList.lst", Crlf({"a.book", "c.book", "b.book"}));
    ASSERT_TRUE(books.ChangedOutside());
    books.Save();
    EXPECT_EQ(ReadRaw(dir / "BookFileList.lst"), Crlf({"a.book", ours, "b.book"}));
    books.Reload();
    EXPECT_EQ(books.Count(), 3);
}
