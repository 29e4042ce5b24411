#include "storage/library_search.h"

#include "base/codepage.h"
#include "storage_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <tuple>

using namespace kavio;
using namespace kavio::test;

namespace {

std::string Page(const std::string& title, std::initializer_list<std::string> lines)
{
    std::string bytes = "; Kavio Page File\r\nTitle=" + title + "\r\n[EOH]\r\n";
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// (line, column) of each hit.
std::vector<std::pair<int, int>> Places(const std::vector<TSearchHit>& hits)
{
    std::vector<std::pair<int, int>> places;
    for (const TSearchHit& hit : hits)
        places.emplace_back(hit.Line, hit.Column);
    return places;
}

}  // namespace

// Catches a one-byte needle found in the second byte of a double-byte character ("ソ" is 83 5C,
// "ポ" 83 7C, "ア" 83 41), letter case folded inside double-byte characters, and titles that are
// not searched.
TEST(LibrarySearch, HitsInAPage)
{
    const std::string page = Page("Kavio " + "メモ"_sj, {"kavio and KAVIO", "ソ\\ ポ|"_sj, "アA"_sj, "plain"});
    struct Case {
        std::string needle;
        bool caseSensitive;
        std::vector<std::pair<int, int>> places;
    };
    const Case cases[] = {
        {"kavio", true, {{0, 0}}},
        {"kavio", false, {{-1, 0}, {0, 0}, {0, 10}}},
        {"\\", true, {{1, 2}}},
        {"|", true, {{1, 6}}},
        {"a", false, {{-1, 1}, {0, 1}, {0, 6}, {0, 11}, {2, 2}, {3, 2}}},
        {"メモ"_sj, true, {{-1, 6}}},
        {"ソ"_sj, true, {{1, 0}}},
        {"absent", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Places(SearchPage(page, {c.needle, c.caseSensitive})), c.places) << c.needle;
    const std::vector<TSearchHit> hits = SearchPage(page, {"plain", true});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].PageTitle, "Kavio " + "メモ"_sj);
    EXPECT_EQ(hits[0].Context, "plain");
    // A file that is no headed page is searched as text; one whose header never ends is not.
    EXPECT_EQ(Places(SearchPage("just text\r\nwith kavio", {"kavio", true})), (std::vector<std::pair<int, int>>{{1, 5}}));
    EXPECT_TRUE(SearchPage("; Kavio Page File\r\nTitle=kavio\r\n", {"kavio", true}).empty());
}

// Hits arrive book by book in library order, page by page; a book listing pages in another
// folder and an unreadable page are handled; the search ends with onDone.
TEST(LibrarySearch, SearchesEveryBookInOrder)
{
    TempDir dir;
    const std::string personal = dir.path();
    std::filesystem::create_directory(dir / "other");
    WriteRaw(dir / "a.book", Crlf({"; Kavio Book File", "Title=A", "[EOH]", "a1.memo", "missing.memo", "a2.memo"}));
    WriteRaw(dir / "b.book", Crlf({"; Kavio Book File", "Title=B", "[EOH]", dir / "other/b1.memo"}));
    WriteRaw(dir / "a1.memo", Page("one", {"needle here"}));
    WriteRaw(dir / "a2.memo", Page("two", {"no", "needle", "needle"}));
    WriteRaw(dir / "other/b1.memo", Page("needle title", {"x"}));

    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::tuple<int, std::string, int>> seen;
    bool finished = false;
    bool wasCancelled = true;
    {
        TLibrarySearch search(
            {{0, "A", dir / "a.book", personal}, {1, "B", dir / "b.book", personal}}, {"needle", true},
            [&](std::vector<TSearchHit> hits) {
                std::lock_guard lock(mutex);
                for (const TSearchHit& hit : hits)
                    seen.emplace_back(hit.Book, hit.PageFile, hit.Line);
            },
            [&](bool cancelled) {
                std::lock_guard lock(mutex);
                finished = true;
                wasCancelled = cancelled;
                done.notify_all();
            });
        std::unique_lock lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }));
    }
    EXPECT_FALSE(wasCancelled);
    const std::vector<std::tuple<int, std::string, int>> expected = {
        {0, "a1.memo", 0}, {0, "a2.memo", 1}, {0, "a2.memo", 2}, {1, dir / "other/b1.memo", -1}};
    EXPECT_EQ(seen, expected);
}
