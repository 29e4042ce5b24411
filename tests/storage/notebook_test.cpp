#include "storage/notebook.h"

#include "storage/active_page.h"
#include "storage/book_details.h"
#include "storage/book_list.h"
#include "storage/page_details.h"
#include "storage/page_list.h"
#include "storage_support.h"
#include "support/fake_pad.h"

#include "base/codepage.h"
#include "base/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace kavio;
using namespace kavio::test;

namespace {

const std::string kDefault = "名称未設定"_sj;

// A library in a personal folder of its own with its first book open, and a folder "other/"
// the library trusts for books elsewhere.
class NotebookTest : public testing::Test {
protected:
    NotebookTest()
    {
        std::filesystem::create_directories(dir / "personal");
        std::filesystem::create_directories(Other());
        TTrustedFolders trusted;
        trusted.AddFolder(Other());
        notebook = std::make_unique<TNotebook>(dir / "personal/", trusted, memo, window);
        Pages().LoadBook(&Books().Books(0));
    }

    std::string Personal() const { return dir / "personal/"; }
    std::string Other() const { return dir / "other/"; }
    TPageList& Pages() const { return notebook->Pages(); }
    TBookList& Books() const { return notebook->Books(); }
    // The page names a book's file lists.
    Lines Listed(int book) const { return TBookDetails(Books().GetFullPathOf(book)).Body; }
    // Opens book `index` as selecting it does.
    void Open(int index) { Pages().LoadBook(&Books().Books(index)); }
    // Pages with these titles in the open book, after its first.
    void AddPages(std::initializer_list<std::string> titles)
    {
        for (const std::string& title : titles)
            notebook->NewPage("text of " + title, title);
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (int i = 0; i < Pages().Count(); ++i)
            titles.push_back(Pages().GetTitle(i));
        return titles;
    }

    FixedNames names;
    TempDir dir;
    FakeMemo memo;
    FakeWindow window;
    std::unique_ptr<TNotebook> notebook;
};

}  // namespace

// Catches a page lost between books or a file left where no book finds it: for each place the
// two books keep their files, where the file ends up and how the other book lists it.
TEST_F(NotebookTest, MovingAPageToAnotherBookTakesItsFileWhereTheBookLooks)
{
    struct Case {
        const char* name;
        bool targetElsewhere;   // the target book lives in "other/"
        bool nameTakenThere;    // a file of the same name waits in the target folder
        bool fileMovesAlong;
    };
    const Case cases[] = {
        {"same folder", false, false, false},
        {"another folder", true, false, true},
        {"another folder with the name taken", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int target = notebook->NewBook(c.targetElsewhere ? Other() : Personal());
        AddPages({"A", "B"});
        const int index = Pages().Count() - 1;
        const std::string name = Pages().GetFileName(index);
        const std::string oldPath = Pages().GetFullPathOf(index);
        const std::string newPath = Other() + name;
        if (c.nameTakenThere)
            WriteRaw(newPath, "someone else's file");

        const TPageMove move = notebook->MovePageToBook(index, target);

        EXPECT_TRUE(move.moved);
        EXPECT_EQ(move.selected, index - 1);
        EXPECT_EQ(Titles().back(), "A");
        EXPECT_EQ(Exists(oldPath), !c.fileMovesAlong);
        EXPECT_EQ(Listed(target).back(), c.fileMovesAlong || !c.targetElsewhere ? name : oldPath);
        EXPECT_EQ(move.fileNotMoved.empty(), !c.nameTakenThere);
        if (c.nameTakenThere) {
            EXPECT_EQ(ReadRaw(newPath), "someone else's file");
            EXPECT_NE(move.fileNotMoved.find("移動先に同じ名前のファイルがあります。"), std::string::npos);
            EXPECT_NE(move.fileNotMoved.find(cp932::ToUtf8(newPath)), std::string::npos);
        }
        // The moved page reads back from the other book with its text.
        Open(target);
        const std::string moved = Pages().GetFullPathOf(Pages().Count() - 1);
        EXPECT_EQ(TPageDetails(moved).Body, Lines{"text of B"});
        Open(0);
    }
}

// Catches the open book left with no page to type into, and moves that do nothing being
// reported as done.
TEST_F(NotebookTest, MovingTheLastPageLeavesANewOneAndNoMoveIsNoMove)
{
    const int target = notebook->NewBook(Other());
    const std::string only = Pages().GetFileName(0);
    EXPECT_FALSE(notebook->MovePageToBook(0, 0).moved);       // the open book itself
    EXPECT_FALSE(notebook->MovePageToBook(0, 7).moved);       // no such book
    EXPECT_FALSE(notebook->MovePageToBook(5, target).moved);  // no such page
    ASSERT_EQ(Pages().Count(), 1);

    const TPageMove move = notebook->MovePageToBook(0, target);
    ASSERT_TRUE(move.moved);
    ASSERT_EQ(Pages().Count(), 1);
    EXPECT_NE(Pages().GetFileName(0), only);
    EXPECT_EQ(move.selected, 0);
    EXPECT_EQ(Listed(0), Lines{Pages().GetFileName(0)});
}

// A page whose file lies outside the book's folder is listed by its full path: it moves as a
// record and its file stays put.
TEST_F(NotebookTest, PageFromElsewhereIsNeverMovedOnDisk)
{
    const std::string outside = Other() + "kept.memo";
    WriteRaw(outside, Crlf({"; Kavio Page File", "Title=Kept", "[EOH]", "body"}));
    auto record = std::make_unique<TPageData>();
    record->FileName = outside;
    record->Title = "Kept";
    Pages().InsertPage(-1, std::move(record));
    const int target = notebook->NewBook(dir / "personal/");

    ASSERT_TRUE(notebook->MovePageToBook(1, target).moved);
    EXPECT_TRUE(Exists(outside));
    EXPECT_EQ(Listed(target).back(), outside);
}

// Catches pages deleted, lost or left unreadable by the wrong removal: for each removal, what
// the first book lists and which files are left.
TEST_F(NotebookTest, RemovingABookDoesWithItsPagesWhatTheRemovalSays)
{
    struct Case {
        TBookRemoval removal;
        bool filesStay;
        bool firstBookListsThem;
    };
    const Case cases[] = {
        {TBookRemoval::DeletePages, false, false},
        {TBookRemoval::MovePagesToFirstBook, true, true},
        {TBookRemoval::KeepPages, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.removal));
        const int index = notebook->NewBook(Other());
        const std::string bookFile = Books().GetFullPathOf(index);
        Open(index);
        AddPages({"X"});
        std::vector<std::string> files;
        for (int i = 0; i < Pages().Count(); ++i)
            files.push_back(Pages().GetFullPathOf(i));
        const Lines firstBefore = Listed(0);

        EXPECT_EQ(notebook->RemoveBook(index, c.removal), index - 1);

        EXPECT_EQ(Books().Count(), index);
        EXPECT_FALSE(Exists(bookFile));
        for (const std::string& file : files)
            EXPECT_EQ(Exists(file), c.filesStay) << file;
        Lines expected = firstBefore;
        if (c.firstBookListsThem)
            expected.insert(expected.end(), files.begin(), files.end());  // full paths: another folder
        EXPECT_EQ(Listed(0), expected);
        Open(0);
        if (c.firstBookListsThem) {
            EXPECT_EQ(TPageDetails(Pages().GetFullPathOf(Pages().Count() - 1)).Body, Lines{"text of X"});
        }
    }
}

// Catches the first book removed, another book's pages taken along with the one removed, and
// refusals whose text the error box could not show.
TEST_F(NotebookTest, BookRemovalIsRefusedWithNothingChanged)
{
    const int other = notebook->NewBook(Other());
    const Lines firstPages = Listed(0);
    try {
        notebook->RemoveBook(0, TBookRemoval::DeletePages);
        FAIL() << "the first book was removed";
    } catch (const EKavioError& e) {
        // In the text the error box shows, not in the code page of the stored title.
        EXPECT_EQ(std::string(e.what()), "'名称未設定'は削除できません");
    }
    // Book `other` is not open: the open book's pages are not its pages.
    EXPECT_THROW(notebook->RemoveBook(other, TBookRemoval::DeletePages), EKavioError);
    EXPECT_EQ(Books().Count(), 2);
    EXPECT_EQ(Listed(0), firstPages);
    for (const std::string& name : firstPages)
        EXPECT_TRUE(Exists(Personal() + name));
}

// The title rule: a page keeps following its first line while its title is the default or the
// first line as it stood; a title of the user's own, an empty line or the rule switched off
// leave it alone.
TEST_F(NotebookTest, TitleFollowsTheFirstLineOnlyWhileItDid)
{
    using P = TNewPageTitlePolicy;
    struct Step {
        const char* firstLine;
        P policy;
        const char* title;  // the page's title before the change; null: as the last step left it
        const char* expected;
    };
    const Step steps[] = {
        {"a", P::tpFollowFirstLine, nullptr, "a"},   // the default title follows
        {"ab", P::tpFollowFirstLine, nullptr, "ab"}, // and keeps following
        {"", P::tpFollowFirstLine, nullptr, "ab"},   // an empty first line titles nothing
        {"x", P::tpFollowFirstLine, "Mine", "Mine"}, // the user's own title stays
        {"y", P::tpDefaultTitle, nullptr, "Mine"},        // the rule off
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.firstLine);
        if (s.title)
            notebook->SetPageTitle(0, s.title);
        const std::string before = Pages().GetTitle(0);
        const bool changed = notebook->FollowFirstLine(0, s.firstLine, s.policy, kDefault);
        EXPECT_EQ(Pages().GetTitle(0), s.expected);
        EXPECT_EQ(changed, before != s.expected);
    }
    // No page there: nothing to title, and no error.
    EXPECT_FALSE(notebook->FollowFirstLine(9, "z", P::tpFollowFirstLine, kDefault));
}

// Catches the first book moved from its place and moves that fall off either end.
TEST_F(NotebookTest, ReorderingWrapsAndTheFirstBookStaysFirst)
{
    AddPages({"B", "C"});
    struct Case {
        int index, step, target;
    };
    for (const Case& c : {Case{0, -1, 2}, Case{2, 1, 0}, Case{1, 1, 2}}) {
        const std::string moving = Pages().GetTitle(c.index);
        EXPECT_EQ(notebook->MovePage(c.index, c.step), c.target);
        EXPECT_EQ(Pages().GetTitle(c.target), moving);
    }

    notebook->NewBook(Personal());
    notebook->NewBook(Personal());
    const std::string first = Books().GetFileName(0);
    EXPECT_EQ(notebook->MoveBook(0, 1), -1);
    for (const Case& c : {Case{1, -1, 2}, Case{2, 1, 1}, Case{1, 1, 2}}) {
        const std::string moving = Books().GetFileName(c.index);
        EXPECT_EQ(notebook->MoveBook(c.index, c.step), c.target);
        EXPECT_EQ(Books().GetFileName(c.target), moving);
    }
    EXPECT_EQ(Books().GetFileName(0), first);
}

// A retitled or re-keyed open book writes its file at once; another book's waits for its own
// next write.
TEST_F(NotebookTest, OpenBookTitleAndShortcutReachItsFile)
{
    notebook->SetBookTitle(0, "Work");
    notebook->SetBookShortCut(0, kCtrl | 'W');
    const TBookDetails open(Books().GetFullPathOf(0));
    EXPECT_EQ(GetKeyValue(open.Header, "Title"), "Work");
    EXPECT_FALSE(GetKeyValue(open.Header, "ShortCut").empty());
}

// A folder the user chose is trusted before its book is made there; a folder nobody chose is
// refused with nothing created.
TEST_F(NotebookTest, NewBookInAChosenFolderTrustsIt)
{
    TempDir chosen;
    const int before = Books().Count();
    EXPECT_THROW(notebook->NewBook(chosen.path()), EOutsideTrustedFolders);
    EXPECT_EQ(Books().Count(), before);
    const int index = notebook->NewBookInChosenFolder(chosen.path());
    EXPECT_TRUE(Books().Trusted().Contains(chosen.path()));
    EXPECT_TRUE(Exists(Books().GetFullPathOf(index)));
    EXPECT_EQ(Books().GetFullPathOf(index).rfind(chosen.path(), 0), 0u);
}

// Catches text typed here written over by a version from elsewhere, or a change from elsewhere
// never shown: for each watched file and each state of the page here, what a change asks for.
TEST_F(NotebookTest, ChangeFromElsewhereIsJoinedReadOrKeptBesideOurs)
{
    TActivePage& active = notebook->ActivePage();
    const std::string list = Books().ListFileName();
    const std::string book = Pages().SyncedPath();
    const std::string page = Pages().GetFullPathOf(0);
    EXPECT_EQ(notebook->WatchedFiles(), (std::vector<std::string>{list, book})) << "no page open yet";
    active.Load(Pages().Pages(0));
    EXPECT_EQ(notebook->WatchedFiles(), (std::vector<std::string>{list, book, page}));
    memo.lines = {"typed here"};
    memo.modified = true;
    active.Save();

    constexpr double kLongAgo = 0;     // the write here counts as long before
    constexpr double kJustNow = 1e6;   // the write here counts as made at the same time
    struct Case {
        const char* name;
        std::function<void()> elsewhere;  // what the other program does
        std::string path;                 // the file whose change is reported
        std::string unsaved;              // the page whose text here is not saved
        double sameTime;
        TOutsideChange expected;
    };
    const std::string pageThere = Crlf({"; Kavio Page File", "Title=t", "[EOH]", "from the other machine"});
    const Case cases[] = {
        {"list untouched", [] {}, list, {}, kLongAgo, TOutsideChange::None},
        {"a copy beside the list",
         [&] { WriteRaw(Personal() + "BookFileList.sync-conflict-20261212-101500-ABCDEFG.lst", "x.book\r\n"); },
         list, {}, kLongAgo, TOutsideChange::JoinLibrary},
        {"book untouched", [] {}, book, {}, kLongAgo, TOutsideChange::None},
        {"book rewritten", [&] { WriteRaw(book, ReadRaw(book) + "there.memo\r\n"); }, book, {}, kLongAgo,
         TOutsideChange::JoinBook},
        {"page untouched", [] {}, page, {}, kJustNow, TOutsideChange::None},
        {"page rewritten long after ours", [&] { WriteRaw(page, pageThere); }, page, {}, kLongAgo,
         TOutsideChange::ReloadPage},
        {"page rewritten right after ours", [&] { WriteRaw(page, pageThere); }, page, {}, kJustNow,
         TOutsideChange::KeepBoth},
        {"page rewritten, ours unsaved", [&] { WriteRaw(page, pageThere); }, page, page, kLongAgo,
         TOutsideChange::KeepBoth},
        {"page removed", [&] { std::filesystem::remove(page); }, page, {}, kLongAgo, TOutsideChange::None},
        {"a file nobody watches", [&] { WriteRaw(Personal() + "other.txt", "x"); }, Personal() + "other.txt",
         {}, kLongAgo, TOutsideChange::None},
    };
    const std::string pageHere = ReadRaw(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(page, pageHere);
        active.Load(Pages().Pages(0), TPageLoad::Reread);
        memo.modified = true;
        active.Save();
        c.elsewhere();
        EXPECT_EQ(notebook->OutsideChange(c.path, c.unsaved, c.sameTime), c.expected);
    }
    // A book file removed elsewhere is not read back (that would make it anew, empty).
    std::filesystem::remove(book);
    EXPECT_EQ(notebook->OutsideChange(book, {}, kLongAgo), TOutsideChange::None);
}

// Catches a page written here ending in no book when its book is removed elsewhere: the page
// counts as being written while its write is recent or its text unsaved, and not while it loads.
TEST_F(NotebookTest, PageIsBeingWrittenWhileRecentOrUnsaved)
{
    TActivePage& active = notebook->ActivePage();
    EXPECT_FALSE(notebook->WritingActivePage(true, 1e6)) << "no page open";
    active.Load(Pages().Pages(0));
    EXPECT_FALSE(notebook->WritingActivePage(false, 1e6)) << "read, never written here";
    EXPECT_TRUE(notebook->WritingActivePage(true, 0));
    memo.lines = {"typed here"};
    memo.modified = true;
    active.Save();
    EXPECT_TRUE(notebook->WritingActivePage(false, 1e6));
    EXPECT_FALSE(notebook->WritingActivePage(false, 0));
    active.Loading = true;
    EXPECT_FALSE(notebook->WritingActivePage(true, 1e6));
    active.Loading = false;
}
