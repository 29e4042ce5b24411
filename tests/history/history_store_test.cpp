#include "history/history_store.h"

#include "history/line_diff.h"
#include "history/sqlite_connection.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace kavio;
using namespace kavio::history;
using namespace std::string_literals;
using kavio::test::Exists;
using kavio::test::ReadRaw;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

namespace stdfs = std::filesystem;

const TPageKey kPage{"/home/u/Documents/Kavio", "3f2a1.memo"};
constexpr int64_t kNow = 1773232200000;  // Wednesday 2026-03-11 12:30 UTC
constexpr int64_t kMinute = 60 * 1000;

// A page file in the code page, as Kavio writes it.
std::string Page(const std::string& body)
{
    return "; Kavio Page File\r\nTitle=\x83\x81\x83\x82\r\nPriority=3\r\n[EOH]\r\n" + body;
}

// Bytes zlib cannot make smaller: stored as they are, so their stored size is their size.
std::string Incompressible(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

TDeletedItem Deleted(TDeletedKind kind, const std::string& title, const std::string& path, TTrashedFile trashed,
                     int64_t timeMs)
{
    TDeletedItem item;
    item.Kind = kind;
    item.Title = title;
    item.Path = path;
    item.Trashed = std::move(trashed);
    item.TimeMs = timeMs;
    return item;
}

// A file in a trash of the test's own: "<dir>/Trash/files/<name>" with its info file.
TTrashedFile InTestTrash(const TempDir& dir, const std::string& name, const std::string& original)
{
    stdfs::create_directories(dir / "Trash/files");
    stdfs::create_directories(dir / "Trash/info");
    WriteRaw(dir / ("Trash/files/" + name), name);
    WriteRaw(dir / ("Trash/info/" + name + ".trashinfo"),
             "[Trash Info]\nPath=" + original + "\nDeletionDate=2026-03-11T12:30:00\n");
    return {dir / ("Trash/files/" + name), dir / ("Trash/info/" + name + ".trashinfo"), original};
}

std::vector<int64_t> Ids(const std::vector<TVersionInfo>& versions)
{
    std::vector<int64_t> ids;
    for (const TVersionInfo& v : versions)
        ids.push_back(v.Id);
    return ids;
}

std::vector<std::string> Texts(THistoryStore& store, const TPageKey& page)
{
    std::vector<std::string> texts;
    for (const TVersionInfo& v : store.Versions(page))
        texts.push_back(store.VersionBytes(page, v.Id).value_or("(missing)"));
    return texts;
}

}  // namespace

// Catches a version that comes back other than it was kept (a code page converted, a NUL cutting
// it short, a UTF-8 page re-encoded), a wrong order, reason or count, and a store that forgets
// across a restart.
TEST(HistoryStore, KeepsPagesByteForByteNewestFirst)
{
    TempDir dir;
    const std::string folder = dir / "state/kavio";
    const std::string v1 = Page("\x83\x5C\x81\x5B\r\nline two\r\n");
    const std::string v2 = Page("\x83\x5C\x81\x5B\r\nnew a\r\nnew b\r\nnew c\r\n");
    const std::string v3 = "; Kavio Page File\r\nEncoding=UTF-8\r\nTitle=\xC3\xA9\xE2\x82\xAC\xED\x95\x9C\xF0\x9F\x98\x80\r\n"
                           "[EOH]\r\nNUL\0here\r\n\x81\xFF\r\n"s;
    std::vector<TVersionInfo> listed;
    {
        THistoryStore store(folder);
        EXPECT_TRUE(store.Keep(kPage, v1, TVersionReason::Rest, kNow - 3 * kMinute));
        EXPECT_TRUE(store.Keep(kPage, v2, TVersionReason::ReplaceAll, kNow - 2 * kMinute));
        EXPECT_TRUE(store.Keep(kPage, v3, TVersionReason::Api, kNow - kMinute));
        listed = store.Versions(kPage);
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(Texts(store, kPage), (std::vector<std::string>{v3, v2, v1}));
        EXPECT_EQ(store.VersionBytes(kPage, 999), std::nullopt);
        EXPECT_EQ(store.VersionBytes({kPage.Library, "other.memo"}, listed[0].Id), std::nullopt);
    }
    EXPECT_EQ(listed[0].Reason, TVersionReason::Api);
    EXPECT_EQ(listed[1].Reason, TVersionReason::ReplaceAll);
    EXPECT_EQ(listed[2].Reason, TVersionReason::Rest);
    EXPECT_EQ(listed[0].TimeMs, kNow - kMinute);
    EXPECT_EQ(listed[0].Size, v3.size());
    // Against the version before: v1 is all new (six lines), v2 replaced one line by three.
    EXPECT_EQ(ChangeSummary(listed[2].LinesAdded, listed[2].LinesRemoved), "+6");
    EXPECT_EQ(ChangeSummary(listed[1].LinesAdded, listed[1].LinesRemoved), "+3 \xE2\x88\x92" "1");

    THistoryStore reopened(folder);
    EXPECT_EQ(reopened.Versions(kPage), listed);
    EXPECT_EQ(Texts(reopened, kPage), (std::vector<std::string>{v3, v2, v1}));
}

// Catches a text stored again for every version that holds it, a version added for a text that
// did not change, and a version from before a wholesale change that is not marked as such when
// the text had just been kept at rest (thinning would then let it go).
TEST(HistoryStore, IdenticalTextsAreStoredOnce)
{
    TempDir dir;
    THistoryStore store(dir / "state");
    const std::string a = Incompressible(4000, 1), b = Incompressible(3000, 2);
    EXPECT_TRUE(store.Keep(kPage, a, TVersionReason::Rest, kNow - 5 * kMinute));
    EXPECT_EQ(store.StoredBytes(), 4000u);
    EXPECT_FALSE(store.Keep(kPage, a, TVersionReason::Rest, kNow - 4 * kMinute));
    EXPECT_FALSE(store.Keep(kPage, a, TVersionReason::Reload, kNow - 3 * kMinute));
    std::vector<TVersionInfo> versions = store.Versions(kPage);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].Reason, TVersionReason::Reload);
    EXPECT_EQ(versions[0].TimeMs, kNow - 3 * kMinute);

    EXPECT_TRUE(store.Keep(kPage, b, TVersionReason::Rest, kNow - 2 * kMinute));
    EXPECT_TRUE(store.Keep(kPage, a, TVersionReason::Restore, kNow - kMinute));
    // Another page with the same text shares it too.
    EXPECT_TRUE(store.Keep({kPage.Library, "other.memo"}, b, TVersionReason::Rest, kNow));
    EXPECT_EQ(store.Versions(kPage).size(), 3u);
    EXPECT_EQ(store.StoredBytes(), 7000u);

    // Left out when asked: the versions that hold the present text.
    versions = store.Versions(kPage, std::string_view(a));
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(store.VersionBytes(kPage, versions[0].Id), b);
}

// Catches pages of two personal folders mixed by their equal file names, and one personal folder
// split in two by another spelling of its path.
TEST(HistoryStore, PagesOfDifferentPersonalFoldersNeverMix)
{
    TempDir dir;
    stdfs::create_directories(dir / "one/Kavio");
    stdfs::create_directories(dir / "two/Kavio");
    stdfs::create_directories(dir / "books");
    stdfs::create_directory_symlink(dir / "one/Kavio", dir / "link");
    const TPageKey one = PageKeyFor(dir / "one/Kavio/", dir / "one/Kavio/p.memo");
    const TPageKey two = PageKeyFor(dir / "two/Kavio/", dir / "two/Kavio/p.memo");
    EXPECT_EQ(one.Page, "p.memo");
    EXPECT_EQ(two.Page, "p.memo");
    EXPECT_NE(one.Library, two.Library);
    // Other spellings of the same folder and page.
    EXPECT_EQ(PageKeyFor(dir / "link/", dir / "link/p.memo"), one);
    EXPECT_EQ(PageKeyFor(dir / "two/../one/Kavio", dir / "one/./Kavio//p.memo"), one);
    EXPECT_EQ(LibraryKey(dir / "one/Kavio/"), one.Library);
    // A page in a book's own folder is named by its full path; one in a sub-folder relatively.
    EXPECT_EQ(PageKeyFor(dir / "one/Kavio/", dir / "books/q.memo").Page,
              stdfs::canonical(dir / "books").string() + "/q.memo");
    EXPECT_EQ(PageKeyFor(dir / "one/Kavio/", dir / "one/Kavio/sub/r.memo").Page, "sub/r.memo");

    THistoryStore store(dir / "state");
    store.Keep(one, Page("one\r\n"), TVersionReason::Rest, kNow - 2);
    store.Keep(two, Page("two\r\n"), TVersionReason::Rest, kNow - 1);
    EXPECT_EQ(Texts(store, one), (std::vector<std::string>{Page("one\r\n")}));
    EXPECT_EQ(Texts(store, two), (std::vector<std::string>{Page("two\r\n")}));
}

// Catches a history left behind when the personal folder or a page file moves, and versions
// joined from two histories that keep counts against versions no longer before them.
TEST(HistoryStore, HistoryFollowsAMovedFolderOrPage)
{
    TempDir dir;
    THistoryStore store(dir / "state");
    const TPageKey old{"/old/Kavio", "p.memo"}, moved{"/new/Kavio", "p.memo"};
    store.Keep(old, "a\r\n", TVersionReason::Rest, kNow - 4 * kMinute);
    store.Keep(old, "a\r\nb\r\n", TVersionReason::Rest, kNow - 2 * kMinute);
    store.RecordDeleted("/old/Kavio", Deleted(TDeletedKind::Page, "gone", "/old/Kavio/x.memo",
                                              InTestTrash(dir, "x.memo", "/old/Kavio/x.memo"), kNow));

    store.MoveLibrary("/old/Kavio", "/new/Kavio");
    EXPECT_TRUE(store.Versions(old).empty());
    EXPECT_EQ(Texts(store, moved), (std::vector<std::string>{"a\r\nb\r\n", "a\r\n"}));
    EXPECT_EQ(store.DeletedItems("/new/Kavio").size(), 1u);

    // Into a folder that has a history of its own: both are joined, in time order.
    const TPageKey back{"/old/Kavio", "p.memo"};
    store.Keep(back, "a\r\nb\r\nc\r\nd\r\n", TVersionReason::Rest, kNow - 3 * kMinute);
    store.MoveLibrary("/new/Kavio", "/old/Kavio");
    const std::vector<TVersionInfo> joined = store.Versions(back);
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(store.VersionBytes(back, joined[1].Id), "a\r\nb\r\nc\r\nd\r\n");
    // Counted again: "a" → "a b c d" is +3, then "a b c d" → "a b" is −2.
    EXPECT_EQ(std::make_pair(joined[1].LinesAdded, joined[1].LinesRemoved), std::make_pair(uint64_t(3), uint64_t(0)));
    EXPECT_EQ(std::make_pair(joined[0].LinesAdded, joined[0].LinesRemoved), std::make_pair(uint64_t(0), uint64_t(2)));

    const TPageKey renamed{"/old/Kavio", "renamed.memo"};
    store.MovePage(back, renamed);
    EXPECT_TRUE(store.Versions(back).empty());
    EXPECT_EQ(Ids(store.Versions(renamed)), Ids(joined));
}

// Catches thinning that leaves the texts of removed versions behind, or counts a version against
// one that is gone.
TEST(HistoryStore, ThinningRemovesVersionsWithTheirTexts)
{
    TempDir dir;
    const std::string a = "a\r\n" + Incompressible(500, 1), ab = a + "\r\nb", abc = ab + "\r\nc";
    THistoryStore store(dir / "state");
    // Three in one hour three hours ago: only the newest of them stays.
    store.Keep(kPage, a, TVersionReason::Rest, kNow - 180 * kMinute);
    store.Keep(kPage, ab, TVersionReason::Rest, kNow - 179 * kMinute);
    store.Keep(kPage, abc, TVersionReason::Rest, kNow - 178 * kMinute);
    store.Keep(kPage, "now", TVersionReason::Rest, kNow);
    store.Thin(kNow, 0);
    EXPECT_EQ(Texts(store, kPage), (std::vector<std::string>{"now", abc}));
    const std::vector<TVersionInfo> versions = store.Versions(kPage);
    EXPECT_EQ(versions[1].LinesAdded, SplitLines(abc).size());

    THistoryStore fresh(dir / "fresh");
    fresh.Keep(kPage, abc, TVersionReason::Rest, kNow - 178 * kMinute);
    fresh.Keep(kPage, "now", TVersionReason::Rest, kNow);
    EXPECT_EQ(store.StoredBytes(), fresh.StoredBytes());
}

// Catches a size bound that removes new versions before old ones, frees a text another version
// still holds, stops short of the bound or removes more than it takes, and a file that keeps the
// room of what was removed.
TEST(HistoryStore, TheSizeBoundRemovesTheOldestFirst)
{
    TempDir dir;
    const size_t size = 100000;
    const std::string t1 = Incompressible(size, 1), t2 = Incompressible(size, 2), t3 = Incompressible(size, 3),
                      t4 = Incompressible(size, 4);
    const TPageKey other{kPage.Library, "other.memo"};
    {
        THistoryStore store(dir / "state");
        store.Keep(kPage, t1, TVersionReason::Rest, kNow - 5 * kMinute);
        store.Keep(kPage, t2, TVersionReason::Rest, kNow - 4 * kMinute);
        store.Keep(other, t1, TVersionReason::Rest, kNow - 3 * kMinute);
        store.Keep(other, t3, TVersionReason::Rest, kNow - 2 * kMinute);
        store.Keep(kPage, t4, TVersionReason::Rest, kNow - kMinute);
        EXPECT_EQ(store.StoredBytes(), 4 * size);
        store.SetSizeBound(5 * size / 2);
        store.Thin(kNow, 0);
        // The oldest (t1) frees nothing while the other page holds t1; then t2 goes, then the
        // other page's t1: two texts left, under the bound.
        EXPECT_EQ(store.StoredBytes(), 2 * size);
        EXPECT_EQ(Texts(store, kPage), (std::vector<std::string>{t4}));
        EXPECT_EQ(Texts(store, other), (std::vector<std::string>{t3}));
    }
    EXPECT_LT(stdfs::file_size(dir / "state/history.db"), 3 * size);
    THistoryStore reopened(dir / "state", 5 * size / 2);
    EXPECT_EQ(reopened.StoredBytes(), 2 * size);
}

// Catches a damaged store that stops the history for good or is thrown away: whatever is found
// in the store's place is moved aside byte for byte and a working store started.
TEST(HistoryStore, ADamagedFileIsSetAsideAndANewOneStarted)
{
    TempDir dir;
    // A real store with something in it, to damage.
    {
        THistoryStore store(dir / "good");
        for (int i = 0; i < 20; ++i)
            store.Keep(kPage, Incompressible(3000, i), TVersionReason::Rest, kNow - 30 * kMinute + i);
    }
    const std::string good = ReadRaw(dir / "good/history.db");
    ASSERT_GT(good.size(), 16384u);
    std::string damagedInside = good;
    for (size_t i = 4096; i < damagedInside.size(); ++i)
        damagedInside[i] = static_cast<char>(i * 7);
    {
        TSqliteConnection other(dir / "other.db");
        other.Execute("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')");
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a database", "this is no store\n" + Incompressible(5000, 9)},
        {"the pages after the first overwritten", damagedInside},
        {"a database of something else", ReadRaw(dir / "other.db")},
    };
    for (const Case& c : cases) {
        const std::string folder = dir / ("state-" + std::to_string(&c - cases));
        stdfs::create_directories(folder);
        WriteRaw(folder + "/history.db", c.bytes);
        THistoryStore store(folder);
        ASSERT_FALSE(store.SetAsidePath().empty()) << c.what;
        EXPECT_TRUE(store.SetAsidePath().starts_with(folder + "/history.db.damaged-")) << c.what;
        EXPECT_EQ(ReadRaw(store.SetAsidePath()), c.bytes) << c.what;
        EXPECT_TRUE(store.Keep(kPage, "kept", TVersionReason::Rest, kNow)) << c.what;
        EXPECT_EQ(Texts(store, kPage), (std::vector<std::string>{"kept"})) << c.what;
    }
}

// Catches a store of a newer Kavio taken for a damaged one and moved away: it is refused and
// left exactly as it was.
TEST(HistoryStore, AStoreOfANewerKavioIsLeftAlone)
{
    TempDir dir;
    { THistoryStore store(dir / "state"); }
    {
        TSqliteConnection db(dir / "state/history.db");
        db.Execute("PRAGMA user_version = 99");
    }
    const std::string before = ReadRaw(dir / "state/history.db");
    EXPECT_THROW(THistoryStore store(dir / "state"), EHistoryError);
    EXPECT_EQ(ReadRaw(dir / "state/history.db"), before);
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir / "state"), stdfs::directory_iterator()), 1);
}

// Catches deleted pages and books listed in the wrong order, a book without its pages, records
// of another library, and records kept for files the trash no longer holds (emptied, or the name
// given to another file since).
TEST(HistoryStore, DeletedItemsAreListedWhileTheTrashHoldsThem)
{
    TempDir dir;
    THistoryStore store(dir / "state");
    const std::string library = "/home/u/Documents/Kavio";
    const auto trashed = [&](const std::string& name) { return InTestTrash(dir, name, library + "/" + name); };
    TDeletedItem page = Deleted(TDeletedKind::Page, "page", library + "/p.memo", trashed("p.memo"), kNow - kMinute);
    page.BookTitle = "book";
    page.BookFile = "b.book";
    TDeletedItem book = Deleted(TDeletedKind::Book, "book", library + "/b.book", trashed("b.book"), kNow);
    book.Pages = {Deleted(TDeletedKind::Page, "one", library + "/b1.memo", trashed("b1.memo"), kNow),
                  Deleted(TDeletedKind::Page, "two", library + "/b2.memo", trashed("b2.memo"), kNow)};
    const int64_t pageId = store.RecordDeleted(library, page);
    const int64_t bookId = store.RecordDeleted(library, book);
    const TDeletedItem other = Deleted(TDeletedKind::Page, "elsewhere", "/other/Kavio/e.memo",
                                       InTestTrash(dir, "e.memo", "/other/Kavio/e.memo"), kNow);
    store.RecordDeleted("/other/Kavio", other);

    std::vector<TDeletedItem> items = store.DeletedItems(library);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Id, bookId);
    EXPECT_EQ(items[1].Id, pageId);
    TDeletedItem expectedBook = book, expectedPage = page;
    expectedBook.Id = bookId;
    expectedPage.Id = pageId;
    expectedBook.Pages[0].Id = items[0].Pages.at(0).Id;
    expectedBook.Pages[1].Id = items[0].Pages.at(1).Id;
    EXPECT_EQ(items[0], expectedBook);
    EXPECT_EQ(items[1], expectedPage);

    // The page's name in the trash now belongs to another file deleted from elsewhere: no longer
    // offered, and the record goes for good.
    InTestTrash(dir, "p.memo", "/somewhere/else/p.memo");
    ASSERT_EQ(store.DeletedItems(library).size(), 1u);
    InTestTrash(dir, "p.memo", library + "/p.memo");
    EXPECT_EQ(store.DeletedItems(library).size(), 1u);
    // A book of which only some pages are left in the trash is still offered; emptied, it goes.
    stdfs::remove(dir / "Trash/files/b.book");
    stdfs::remove(dir / "Trash/files/b1.memo");
    ASSERT_EQ(store.DeletedItems(library).size(), 1u);
    stdfs::remove(dir / "Trash/files/b2.memo");
    EXPECT_TRUE(store.DeletedItems(library).empty());

    EXPECT_EQ(store.DeletedItems("/other/Kavio").size(), 1u);
    store.ForgetDeleted(store.DeletedItems("/other/Kavio").at(0).Id);
    EXPECT_TRUE(store.DeletedItems("/other/Kavio").empty());
}
