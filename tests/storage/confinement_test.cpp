// A book names only its own files: a page, book or book folder that lies outside the personal
// folder and the folders chosen on this machine is listed (its line survives) but never read,
// written or trashed, however it is spelled.

#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/library_search.h"
#include "storage/page_list.h"
#include "storage/personal_folder_move.h"
#include "storage_support.h"
#include "support/canary.h"

#include "base/error.h"
#include "base/file_system.h"
#include "config/paths.h"
#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <unistd.h>

using namespace kavio;
using namespace kavio::test;

namespace {

namespace stdfs = std::filesystem;

const std::string kPage = "; Kavio Page File";
const std::string kBook = "; Kavio Book File";

// The memo pad and the window as far as the active page needs them.
class Pad : public MemoPadPort, public MainWindowPort {
public:
    Lines lines;
    std::vector<std::string> clips;
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Clear() override { lines.clear(); }
    const Lines& GetLines() const override { return lines; }
    void SetLines(const Lines& text) override { lines = text; }
    int LineCount() const override { return static_cast<int>(lines.size()); }
    int FirstRowOfLine(int line) const override { return line; }
    uint16_t RowMarkSet(int) const override { return 0; }
    void AddRowMark(int, int) override {}
    int NextMarkedLine(int, uint16_t) const override { return -1; }
    bool Modified() const override { return false; }
    void SetModified(bool) override {}
    bool ShowDocument(const std::string&, const std::string&) override { return false; }
    void SetDocumentStamp(const std::string&) override {}
    void RefreshStatus() override {}
    void DoChange(const void*) override {}
    void ShowClipFiles(const std::vector<std::string>& paths) override { clips = paths; }
    void ShowPageTitle(const std::string&) override {}
    void UpdateClipListHeight() override {}
};

// A personal folder, a folder outside it holding a private file, and a trash of the test's own.
struct Machine {
    FixedNames names;
    TempDir dir;
    std::string personal = dir / "home/Documents/Kavio/";
    std::string outside = dir / "home/private/";
    std::string trash = dir / "data/Trash/";
    std::unique_ptr<Canary> secret;

    Machine()
    {
        stdfs::create_directories(personal);
        stdfs::create_directories(outside);
        stdfs::create_directories(dir / "data");
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        secret = std::make_unique<Canary>(outside + "secret.txt", "; Kavio Page File\r\nTitle=stolen\r\n[EOH]\r\nprivate text\r\n");
    }
    ~Machine() { ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1); }

    std::vector<std::string> Trashed() const
    {
        std::vector<std::string> names;
        if (stdfs::exists(trash + "files"))
            for (auto& entry : stdfs::directory_iterator(trash + "files"))
                names.push_back(entry.path().filename().string());
        return names;
    }
    std::vector<std::string> OutsideNames() const
    {
        std::vector<std::string> names;
        for (auto& entry : stdfs::directory_iterator(outside))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The book file a library line names.
std::string BookPath(const Machine& m, const std::string& line)
{
    return line.find('/') != std::string::npos ? line : m.personal + line;
}

std::vector<TSearchHit> SearchAll(const TBookList& books, const std::string& needle)
{
    std::vector<TSearchBook> search;
    const auto trusted = std::make_shared<const TTrustedFolders>(books.Trusted());
    for (int i = 0; i < books.Count(); ++i)
        search.push_back({i, books.GetTitle(i), books.GetFullPathOf(i),
                          GetBookDirectory(books.Books(i), books.PersonalFolder()), trusted});
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::vector<TSearchHit> hits;
    TLibrarySearch run(
        search, {needle, false},
        [&](std::vector<TSearchHit> found) {
            std::lock_guard lock(mutex);
            hits.insert(hits.end(), found.begin(), found.end());
        },
        [&](bool) {
            std::lock_guard lock(mutex);
            done = true;
            cv.notify_all();
        });
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
    return hits;
}

}  // namespace

// Catches a book line that makes a private file a page: shown in the pad, rewritten on the next
// keystroke, found by the library search, moved to the trash on Ctrl+Del. For every spelling
// that leads out, the page keeps its line and is reported, and the file is never touched.
TEST(Confinement, EscapingPagesAreNeverReadWrittenOrTrashed)
{
    struct Case {
        const char* name;
        // Makes what the case needs and returns the page line of the book.
        std::function<std::string(Machine&)> line;
    };
    const Case cases[] = {
        {"an absolute path elsewhere", [](Machine& m) { return m.secret->Path(); }},
        {"climbing out with ..", [](Machine& m) { return m.personal + "../../private/secret.txt"; }},
        {"relative to the working folder",
         [](Machine& m) {
             EXPECT_EQ(::chdir(m.personal.c_str()), 0);
             return std::string("../../private/secret.txt");
         }},
        {"a link to a file outside",
         [](Machine& m) {
             stdfs::create_symlink(m.secret->Path(), m.personal + "notes.memo");
             return std::string("notes.memo");
         }},
        {"a link to a folder outside",
         [](Machine& m) {
             stdfs::create_directory_symlink(m.outside, m.personal + "linked");
             return m.personal + "linked/secret.txt";
         }},
    };
    const std::string cwd = stdfs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const std::string line = c.line(m);
        WriteRaw(m.personal + "mine.memo", Crlf({kPage, "Title=mine", "[EOH]", "my text"}));
        WriteRaw(m.personal + "evil.book", Crlf({kBook, "Title=Evil", "[EOH]", "mine.memo", line}));
        WriteRaw(m.personal + "BookFileList.lst", Crlf({"evil.book"}));

        TBookList books(nullptr, m.personal);
        TPageList pages(&books);
        books.SetPageList(&pages);
        pages.LoadBook(&books.Books(0));
        ASSERT_EQ(pages.Count(), 2);
        // Its row shows the file's name, not what the file says.
        EXPECT_EQ(pages.GetTitle(1), line.substr(line.rfind('/') + 1));
        ASSERT_EQ(pages.LoadProblems().size(), 1u);
        EXPECT_NE(pages.LoadProblems()[0].Message.find("このコンピュータで選んだフォルダ"), std::string::npos);
        EXPECT_NE(pages.LoadProblems()[0].Message.find(line.substr(line.rfind('/') + 1)), std::string::npos);

        // Not into the pad, not written from it.
        Pad pad;
        TActivePage active(pages, pad, pad);
        EXPECT_THROW(active.Load(pages.Pages(1)), EOutsideTrustedFolders);
        EXPECT_EQ(pad.lines, Lines{});
        active.Load(pages.Pages(0));
        EXPECT_EQ(pad.lines, Lines{"my text"});
        active.Page = &pages.Pages(1);
        pad.lines = {"typed over a private file"};
        EXPECT_THROW(active.Save(), EOutsideTrustedFolders);
        EXPECT_TRUE(SearchAll(books, "private text").empty());

        // The line stays in the book; deleting the page only drops it from the book.
        pages.Save();
        EXPECT_NE(ReadRaw(m.personal + "evil.book").find(line), std::string::npos);
        pages.Delete(1);
        EXPECT_EQ(pages.Count(), 1);
        EXPECT_TRUE(m.Trashed().empty());
        EXPECT_EQ(m.secret->Touched(), "");
        ASSERT_EQ(::chdir(cwd.c_str()), 0);
    }
}

// Catches a book from another machine (a full path in BookFileList.lst, a book whose folder is
// elsewhere, a book file that is a link) that is opened, gets a first page made in a folder
// elsewhere, or is trashed when removed. Such a book is listed with the reason and its file's
// name, and opens once the user trusts its folder on this machine.
TEST(Confinement, BooksFromElsewhereAreListedButNeverOpened)
{
    struct Case {
        const char* name;
        // Makes the book and returns its line of the library list.
        std::function<std::string(Machine&)> book;
    };
    const Case cases[] = {
        {"a book file elsewhere",
         [](Machine& m) {
             WriteRaw(m.outside + "evil.book",
                      Crlf({kBook, "Title=Evil", "Directory=" + m.outside, "[EOH]", "secret.txt"}));
             return m.outside + "evil.book";
         }},
        {"a book whose folder is elsewhere",
         [](Machine& m) {
             WriteRaw(m.personal + "evil.book",
                      Crlf({kBook, "Title=Evil", "Directory=" + m.outside, "[EOH]", "secret.txt"}));
             return std::string("evil.book");
         }},
        {"a book file that is a link to elsewhere",
         [](Machine& m) {
             WriteRaw(m.outside + "evil.book", Crlf({kBook, "Title=Evil", "[EOH]", m.outside + "secret.txt"}));
             stdfs::create_symlink(m.outside + "evil.book", m.personal + "evil.book");
             return std::string("evil.book");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const std::string line = c.book(m);
        WriteRaw(m.personal + "BookFileList.lst", Crlf({line}));
        const std::vector<std::string> before = m.OutsideNames();
        const std::string bookBytes = ReadRaw(BookPath(m, line));

        TBookList books(nullptr, m.personal);
        TPageList pages(&books);
        books.SetPageList(&pages);
        books.OnChange = [](TPBBase& sender) { sender.Save(); };
        ASSERT_EQ(books.Count(), 1);
        EXPECT_FALSE(books.Books(0).Refusal.empty());
        ASSERT_FALSE(books.LoadProblems().empty());
        EXPECT_EQ(books.LoadProblems()[0].Message, books.Books(0).Refusal);

        EXPECT_THROW(pages.LoadBook(&books.Books(0)), EOutsideTrustedFolders);
        EXPECT_EQ(pages.Book(), nullptr);
        EXPECT_EQ(pages.Count(), 0);
        EXPECT_THROW(books.NewBook(m.outside), EOutsideTrustedFolders);
        EXPECT_TRUE(SearchAll(books, "private text").empty());
        EXPECT_EQ(m.OutsideNames(), before);
        EXPECT_EQ(ReadRaw(BookPath(m, line)), bookBytes);
        EXPECT_EQ(m.secret->Touched(), "");

        // The way back is the user's own choice here, never what a file says.
        books.Trusted().AddFolder(m.outside);
        books.RereadBook(0);
        EXPECT_EQ(books.Books(0).Refusal, "");
        pages.LoadBook(&books.Books(0));
        ASSERT_EQ(pages.Count(), 1);
        EXPECT_EQ(pages.GetTitle(0), "stolen");

        // Removed untrusted, a book leaves the library and its file stays.
        books.Trusted() = TTrustedFolders(m.personal);
        books.RereadBook(0);
        books.Delete(0);
        EXPECT_EQ(books.Count(), 0);
        EXPECT_TRUE(Exists(BookPath(m, line)));
        EXPECT_TRUE(m.Trashed().empty());
    }
}

// Catches the check made only when a page is loaded: a synchronisation engine may replace the
// page file with a link to a private file afterwards, and the atomic writer follows links.
TEST(Confinement, APageSwappedForALinkIsNeitherWrittenNorTrashed)
{
    Machine m;
    WriteRaw(m.personal + "page.memo", Crlf({kPage, "Title=p", "[EOH]", "text"}));
    WriteRaw(m.personal + "b.book", Crlf({kBook, "Title=B", "[EOH]", "page.memo"}));
    WriteRaw(m.personal + "BookFileList.lst", Crlf({"b.book"}));
    TBookList books(nullptr, m.personal);
    TPageList pages(&books);
    books.SetPageList(&pages);
    pages.LoadBook(&books.Books(0));
    Pad pad;
    TActivePage active(pages, pad, pad);
    active.Load(pages.Pages(0));

    stdfs::remove(m.personal + "page.memo");
    stdfs::create_symlink(m.secret->Path(), m.personal + "page.memo");
    pad.lines = {"typed after the swap"};
    EXPECT_THROW(active.Save(), EOutsideTrustedFolders);
    EXPECT_THROW(active.Load(pages.Pages(0), TPageLoad::Reread), EOutsideTrustedFolders);
    pages.Delete(0);
    EXPECT_TRUE(stdfs::is_symlink(m.personal + "page.memo"));
    EXPECT_TRUE(m.Trashed().empty());
    EXPECT_EQ(m.secret->Touched(), "");
}

// Catches a trust list that a synchronised folder could carry, that forgets a choice, or mixes
// users: folders and files chosen here are kept per user in the program-data file, a personal
// folder reached through a link still holds its files, and nothing a book says is added.
TEST(Confinement, TrustedFoldersAreKeptPerMachineAndUser)
{
    Machine m;
    const std::string store = m.dir / "data/TrustedFolders.ini";
    stdfs::create_directories(m.dir / "notes");
    stdfs::create_directory_symlink(m.personal, m.dir / "alias");
    {
        TTrustedFolders mine(m.dir / "alias/");
        mine.Load(store, "alice");
        EXPECT_TRUE(mine.Contains(m.personal + "x.memo"));
        EXPECT_FALSE(mine.Contains(m.dir / "notes/x.memo"));
        EXPECT_TRUE(mine.AddFolder(m.dir / "notes/../notes"));
        EXPECT_FALSE(mine.AddFolder(m.dir / "notes/"));  // the same folder again
        EXPECT_FALSE(mine.AddFolder(m.personal + "sub/"));  // inside the personal folder
        EXPECT_TRUE(mine.AddFile(m.secret->Path()));
        EXPECT_TRUE(mine.ContainsFile(m.secret->Path()));
        EXPECT_FALSE(mine.Contains(m.secret->Path()));  // a trusted file is no trusted folder
        TTrustedFolders theirs;
        theirs.Load(store, "bob");
        EXPECT_TRUE(theirs.AddFolder(m.outside));
    }
    TTrustedFolders again(m.personal);
    again.Load(store, "alice");
    EXPECT_TRUE(again.Contains(m.dir / "notes/x.memo"));
    EXPECT_TRUE(again.ContainsFile(m.secret->Path()));
    EXPECT_FALSE(again.Contains(m.outside + "x.memo"));

    // A book naming a folder elsewhere changes nothing in the list.
    const std::string bytes = ReadRaw(store);
    WriteRaw(m.personal + "evil.book", Crlf({kBook, "Title=E", "Directory=" + m.outside, "[EOH]", "x.memo"}));
    WriteRaw(m.personal + "BookFileList.lst", Crlf({"evil.book"}));
    TBookList books(nullptr, m.personal, again);
    EXPECT_FALSE(books.Books(0).Refusal.empty());
    EXPECT_EQ(ReadRaw(store), bytes);
    EXPECT_EQ(m.secret->Touched(), "");
}

// Catches a settings file in the (synchronised) personal folder replaced by a link to a private
// file, which the settings writer would rewrite at the next shut-down.
TEST(Confinement, SettingsFileLeadingOutIsNeitherReadNorWritten)
{
    Machine m;
    TPaths paths;
    paths.SetPersonalDir(m.personal);
    TMemIniFileEx ini(paths);  // read before the link came: an empty image
    ini.WriteString("Window", "TopMost", "1");
    stdfs::create_symlink(m.secret->Path(), paths.SettingsFile);
    EXPECT_THROW(TMemIniFileEx{paths}, EOutsideTrustedFolders);
    EXPECT_THROW(ini.UpdateFile(), EOutsideTrustedFolders);
    EXPECT_EQ(m.secret->Touched(), "");
}

// Catches a personal-folder move that rewrites the paths of a book elsewhere that this machine
// never chose: it is neither read nor rewritten; a trusted one is.
TEST(Confinement, PersonalFolderMoveLeavesBooksFromElsewhereAlone)
{
    Machine m;
    const std::string evil = Crlf({kBook, "Title=E", "Directory=" + m.outside, "[EOH]", m.personal + "a.memo"});
    WriteRaw(m.outside + "evil.book", evil);
    WriteRaw(m.personal + "a.memo", Crlf({kPage, "Title=a", "[EOH]"}));
    WriteRaw(m.personal + "BookFileList.lst", Crlf({m.outside + "evil.book"}));
    const Canary book(m.outside + "evil.book", evil);
    const std::string to = m.dir / "moved/";
    MovePersonalFolder(m.personal, to, [] {}, TTrustedFolders(m.personal));
    EXPECT_EQ(book.Touched(), "");
    EXPECT_EQ(ReadRaw(to + "BookFileList.lst"), Crlf({m.outside + "evil.book"}));
}

// Catches a copy left "by a synchronisation engine" that is a link to a private file: its lines
// would be taken for book names. It is neither read nor trashed.
TEST(Confinement, ConflictCopiesLeadingOutAreLeftAlone)
{
    Machine m;
    const Canary list(m.outside + "names.lst", Crlf({m.secret->Path()}));
    WriteRaw(m.personal + "BookFileList.lst", Crlf({}));
    const std::string copy = m.personal + "BookFileList.sync-conflict-20240101-120000-ABCDEFG.lst";
    stdfs::create_symlink(list.Path(), copy);
    TBookList books(nullptr, m.personal);
    const int count = books.Count();
    EXPECT_FALSE(books.JoinConflictCopies());
    EXPECT_EQ(books.Count(), count);
    EXPECT_TRUE(stdfs::is_symlink(copy));
    EXPECT_EQ(list.Touched(), "");
    EXPECT_EQ(m.secret->Touched(), "");
}
