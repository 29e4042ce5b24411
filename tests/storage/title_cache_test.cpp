#include "storage/title_cache.h"
#include "storage_support.h"

#include "base/file_system.h"
#include "storage/page_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace kavio;
using namespace kavio::test;

namespace {

const std::string kPage = "; Kavio Page File";
const std::string kBook = "; Kavio Book File";

// What a loaded book shows: each row's file, title and priority, and the problems reported.
struct Shown {
    std::vector<std::string> rows;
    std::vector<std::string> problems;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out)
{
    for (const std::string& row : shown.rows)
        *out << "\n  " << row;
    for (const std::string& problem : shown.problems)
        *out << "\n  problem: " << problem;
}

class TitleCacheTest : public testing::Test {
public:
    TitleCacheTest()
    {
        book.FileName = dir / "b.book";
        book.Directory = dir.path();
        book.Title = "Book";
        cached.SetTitleCacheFolder(cacheDir.path());
    }

    void WritePage(const std::string& name, const std::string& title, const std::string& priority = "3")
    {
        WriteRaw(dir / name, Crlf({kPage, "Title=" + title, "Priority=" + priority, "[EOH]", "body"}));
    }
    void WriteBook(std::initializer_list<std::string> pages)
    {
        std::string bytes = Crlf({kBook, "Title=Book", "[EOH]"});
        for (const std::string& page : pages)
            bytes += page + "\r\n";
        WriteRaw(book.FileName, bytes);
    }
    // Pages written a while ago: the cache trusts only stamps that have settled.
    void AgeFiles()
    {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.is_regular_file())
                Age(entry.path());
    }
    static void Age(const std::string& path)
    {
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }

    // Loads with the test's folder trusted, as the personal folder is.
    Shown Load(TPageList& list, TBookData& book)
    {
        list.Trusted().AddFolder(dir.path());
        list.LoadBook(&book);
        Shown shown;
        for (int i = 0; i < list.Count(); ++i)
            shown.rows.push_back(list.GetFileName(i) + " | " + list.GetTitle(i) + " | " +
                                 std::to_string(list.GetPriority(i)));
        for (const TLoadProblem& problem : list.LoadProblems())
            shown.problems.push_back(problem.FileName);
        return shown;
    }
    // The book as a list without a cache reads it: every header from its page file.
    Shown Uncached()
    {
        TPageList plain;
        return Load(plain, book);
    }
    std::string CacheFile() const { return TTitleCache::FilePath(cacheDir.path(), book.FileName); }

    TempDir dir;
    TempDir cacheDir;
    TBookData book;
    TPageList cached;
};

}  // namespace

// Catches titles and priorities taken from a cache that no longer matches the pages: whatever
// changed on disk since the last load, a load with the cache shows what reading every header
// shows, problems included, and the personal folder gets no file of the cache.
TEST_F(TitleCacheTest, LoadShowsWhatTheHeadersSay)
{
    struct Case {
        const char* change;
        std::function<void(TitleCacheTest&)> apply;
    };
    const Case cases[] = {
        {"nothing", [](TitleCacheTest&) {}},
        {"a page rewritten in place with a title of the same length",
         [](TitleCacheTest& t) { t.WritePage("a.memo", "X", "1"); }},
        {"a page replaced by a file of another title",
         [](TitleCacheTest& t) {
             WriteRaw(t.dir / "new.tmp", Crlf({kPage, "Title=Another", "Priority=5", "[EOH]"}));
             std::filesystem::rename(t.dir / "new.tmp", t.dir / "b.memo");
         }},
        {"a page cut before its end of header",
         [](TitleCacheTest& t) { WriteRaw(t.dir / "c.memo", Crlf({kPage, "Title=C", "no end"})); }},
        {"a page removed", [](TitleCacheTest& t) { std::filesystem::remove(t.dir / "a.memo"); }},
        {"a page added and the order changed",
         [](TitleCacheTest& t) {
             t.WritePage("d.memo", "D", "2");
             t.WriteBook({"c.memo", "d.memo", "a.memo", "b.memo"});
         }},
        {"a page made plain text",
         [](TitleCacheTest& t) { WriteRaw(t.dir / "b.memo", Crlf({"Title=not a header"})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        WritePage("a.memo", "A", "1");
        WritePage("b.memo", "B", "2");
        WritePage("c.memo", "C", "4");
        WriteBook({"a.memo", "b.memo", "c.memo"});
        AgeFiles();
        std::filesystem::remove(CacheFile());
        const auto personalBefore = std::distance(std::filesystem::directory_iterator(dir.path()), {});
        Load(cached, book);
        ASSERT_TRUE(Exists(CacheFile()));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), personalBefore);

        c.apply(*this);
        EXPECT_EQ(Load(cached, book), Uncached());
        // And once more, from the cache this load wrote.
        EXPECT_EQ(Load(cached, book), Uncached());
    }
}

// Catches a cache that is written but never used: a page's bytes are changed behind a stamp
// kept as it was (same file, size and time), and its row still shows what the cache holds.
TEST_F(TitleCacheTest, UnchangedStampsAreNotReadAgain)
{
    WritePage("a.memo", "A", "1");
    WriteBook({"a.memo"});
    AgeFiles();
    Load(cached, book);
    const auto time = std::filesystem::last_write_time(dir / "a.memo");
    WritePage("a.memo", "Z", "5");
    std::filesystem::last_write_time(dir / "a.memo", time);

    EXPECT_EQ(Load(cached, book).rows, (std::vector<std::string>{"a.memo | A | 1"}));
    EXPECT_EQ(Uncached().rows, (std::vector<std::string>{"a.memo | Z | 5"}));
}

// Catches a change lost to coarse file times: a page rewritten with the same size within the
// same tick keeps its stamp, so a page that changed just before it was read is not cached.
TEST_F(TitleCacheTest, PagesChangedJustBeforeTheLoadAreReadAgain)
{
    WritePage("a.memo", "A", "1");
    WriteBook({"a.memo"});
    const auto time = std::filesystem::last_write_time(dir / "a.memo");
    Load(cached, book);
    WritePage("a.memo", "Z", "5");
    std::filesystem::last_write_time(dir / "a.memo", time);

    EXPECT_EQ(Load(cached, book).rows, (std::vector<std::string>{"a.memo | Z | 5"}));
}

// Catches a damaged cache file, or one written for another book, taken at its word: the load
// reads the headers and writes a cache that serves the next load.
TEST_F(TitleCacheTest, DamagedOrForeignCacheFilesAreIgnored)
{
    WritePage("a.memo", "A", "1");
    WritePage("b.memo", "B", "2");
    WriteBook({"a.memo", "b.memo"});
    AgeFiles();
    Load(cached, book);
    const std::string good = ReadRaw(CacheFile());
    ASSERT_FALSE(good.empty());

    TBookData other = book;
    other.FileName = dir / "other.book";
    WriteRaw(other.FileName, Crlf({kBook, "Title=Other", "[EOH]", "b.memo", "a.memo"}));
    Age(other.FileName);
    TPageList otherList;
    otherList.SetTitleCacheFolder(cacheDir.path());
    Load(otherList, other);
    const std::string foreign = ReadRaw(TTitleCache::FilePath(cacheDir.path(), other.FileName));

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"a line end missing", good.substr(0, good.size() - 1)},
        {"noise", "\xff\xfe garbage\n12:34 9999999999999999999:x\n"},
        {"another book's", foreign},
        {"a length past the end", good + "1:2:3:4.5 3 999:a.memo 1:x 1:y\n"},
    };
    // Both pages retitled: nothing of the cache read before may serve them.
    WritePage("a.memo", "A2", "3");
    WritePage("b.memo", "B2", "4");
    AgeFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(CacheFile(), c.bytes);
        EXPECT_EQ(Load(cached, book), Uncached());
        // The cache written instead serves both pages.
        const TTitleCache rewritten(cacheDir.path(), book.FileName);
        for (const std::string& page : {dir / "a.memo", dir / "b.memo"})
            EXPECT_NE(rewritten.Find(99, page, fs::FileStamp(page)), nullptr) << page;
    }
}

// Catches a page served from the cache without the check that keeps book, list and settings
// files from being shown and written as pages: the file became the settings file (a hard link,
// which keeps its stamp) after its title was cached.
TEST_F(TitleCacheTest, ReservedFilesAreRefusedAlsoFromTheCache)
{
    WritePage("a.memo", "A", "1");
    WriteBook({"a.memo"});
    AgeFiles();
    // The test's folder is the personal folder, whose "Kavio.ini" is the settings file.
    TPageList personal(nullptr, dir.path());
    personal.SetTitleCacheFolder(cacheDir.path());
    Load(personal, book);
    std::filesystem::create_hard_link(dir / "a.memo", dir / "Kavio.ini");

    const Shown shown = Load(personal, book);
    EXPECT_EQ(shown.rows, (std::vector<std::string>{"a.memo |  | 3"}));
    EXPECT_EQ(shown.problems, (std::vector<std::string>{dir / "a.memo"}));
}

// Catches a page served from the cache although its folder is no longer trusted here: its row
// shows the file's name and a problem, as a page from elsewhere always does.
TEST_F(TitleCacheTest, PagesFromElsewhereAreRefusedAlsoFromTheCache)
{
    TempDir elsewhere;
    const std::string page = elsewhere / "p.memo";
    WriteRaw(page, Crlf({kPage, "Title=P", "Priority=1", "[EOH]"}));
    Age(page);
    WriteBook({page});
    AgeFiles();
    cached.Trusted().AddFolder(elsewhere.path());
    ASSERT_EQ(Load(cached, book).rows, (std::vector<std::string>{page + " | P | 1"}));

    TPageList untrusting;
    untrusting.SetTitleCacheFolder(cacheDir.path());
    const Shown shown = Load(untrusting, book);
    EXPECT_EQ(shown.rows, (std::vector<std::string>{page + " | p.memo | 3"}));
    EXPECT_EQ(shown.problems, (std::vector<std::string>{page}));
}

// Catches a cache written where it was not asked for: a list without a cache folder writes none.
TEST_F(TitleCacheTest, NoFolderNoCache)
{
    WritePage("a.memo", "A", "1");
    WriteBook({"a.memo"});
    AgeFiles();
    TPageList plain;
    Load(plain, book);
    EXPECT_TRUE(std::filesystem::is_empty(cacheDir.path()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}
