#include "history/history_keeper.h"

#include "history/sqlite_connection.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

using namespace kavio;
using namespace kavio::history;
using kavio::test::ReadRaw;
using kavio::test::SmallDisk;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

namespace stdfs = std::filesystem;
using TKind = THistoryProblem::TKind;

const TPageKey kPage{"/home/u/Documents/Kavio", "3f2a1.memo"};

// Times a little before now: the keeper thins by the clock, and all of these stay.
int64_t SecondsAgo(int seconds)
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() - seconds * 1000;
}

std::string Incompressible(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::vector<TKind> Kinds(const std::vector<THistoryProblem>& problems)
{
    std::vector<TKind> kinds;
    for (const THistoryProblem& p : problems)
        kinds.push_back(p.Kind);
    return kinds;
}

size_t VersionCount(THistoryKeeper& keeper)
{
    return keeper.Versions(kPage).size();
}

// A request as the keeper queues it; its size names it in the tests (sizes 100 + n).
TQueuedRequest Queued(std::optional<std::string> page, size_t size, bool beforeChange)
{
    TQueuedRequest request;
    if (page)
        request.Page = TPageKey{"/lib", *page};
    request.Bytes = size;
    request.BeforeChange = beforeChange;
    return request;
}

}  // namespace

// Catches versions that a query does not see because they are still queued, and versions lost
// when the program ends right after keeping them.
TEST(HistoryKeeper, QueriesSeeWhatWasQueuedAndTheEndWritesTheRest)
{
    TempDir dir;
    const std::string folder = dir / "state/kavio";
    {
        THistoryKeeper keeper(folder);
        keeper.Keep(kPage, "one", TVersionReason::Rest, SecondsAgo(59));
        keeper.Keep(kPage, "two", TVersionReason::Tool, SecondsAgo(58));
        const std::vector<TVersionInfo> versions = keeper.Versions(kPage, std::string("two"));
        ASSERT_EQ(versions.size(), 1u);
        EXPECT_EQ(keeper.VersionBytes(kPage, versions[0].Id), "one");
        keeper.Keep(kPage, "three", TVersionReason::Rest);
    }
    THistoryStore store(folder);
    const std::vector<TVersionInfo> versions = store.Versions(kPage);
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(store.VersionBytes(kPage, versions[0].Id), "three");
}

// Catches a history that cannot be opened stopping the caller, reporting at every keystroke, or
// never trying again once the cause is gone.
TEST(HistoryKeeper, AStoreThatCannotBeOpenedIsReportedOnceAndTriedAgain)
{
    TempDir dir;
    WriteRaw(dir / "state", "a file where the folder should be");
    THistoryKeeper keeper(dir / "state/kavio");
    keeper.Keep(kPage, "one", TVersionReason::Rest, SecondsAgo(59));
    keeper.Keep(kPage, "two", TVersionReason::Rest, SecondsAgo(58));
    keeper.Flush();
    EXPECT_TRUE(keeper.HasProblems());
    const std::vector<THistoryProblem> problems = keeper.TakeProblems();
    ASSERT_EQ(Kinds(problems), std::vector<TKind>{TKind::Unavailable});
    EXPECT_NE(problems[0].Message.find(dir / "state/kavio"), std::string::npos) << problems[0].Message;
    EXPECT_FALSE(keeper.HasProblems());
    EXPECT_THROW(keeper.Versions(kPage), EHistoryError);
    keeper.Keep(kPage, "three", TVersionReason::Rest, SecondsAgo(57));
    keeper.Flush();
    EXPECT_TRUE(keeper.TakeProblems().empty());

    stdfs::remove(dir / "state");
    keeper.Keep(kPage, "four", TVersionReason::Rest, SecondsAgo(56));
    EXPECT_EQ(VersionCount(keeper), 1u);
    EXPECT_TRUE(keeper.TakeProblems().empty());
}

// Catches a damaged store that stops the history for good: found when the store is opened, or
// only when a damaged text is read while the program runs, it is set aside (reported once) and
// keeping goes on in a new store.
TEST(HistoryKeeper, ADamagedStoreIsSetAsideAndKeepingGoesOn)
{
    TempDir dir;
    const std::string folder = dir / "state";
    stdfs::create_directories(folder);
    WriteRaw(folder + "/history.db", "no store at all");
    {
        THistoryKeeper keeper(folder);
        keeper.Keep(kPage, "kept", TVersionReason::Rest, SecondsAgo(59));
        EXPECT_EQ(VersionCount(keeper), 1u);
        EXPECT_EQ(Kinds(keeper.TakeProblems()), std::vector<TKind>{TKind::SetAside});
    }

    // A text's data runs over pages of its own in the file; one of them is overwritten while the
    // program runs, so that only reading that version finds the damage.
    const std::string big = Incompressible(60000, 5);
    {
        THistoryStore store(folder);
        store.Keep(kPage, big, TVersionReason::Rest, SecondsAgo(58));
    }
    THistoryKeeper keeper(folder);
    const std::vector<TVersionInfo> versions = keeper.Versions(kPage);
    ASSERT_EQ(versions.size(), 2u);
    std::string file = ReadRaw(folder + "/history.db");
    const size_t at = file.find(big.substr(30000, 1000));
    ASSERT_NE(at, std::string::npos);
    const size_t page = at / 4096 * 4096;
    for (size_t i = page; i < page + 4096; ++i)
        file[i] = static_cast<char>(0xEE);
    {
        std::FILE* f = std::fopen((folder + "/history.db").c_str(), "r+b");
        ASSERT_TRUE(f);
        std::fseek(f, static_cast<long>(page), SEEK_SET);
        std::fwrite(file.data() + page, 1, 4096, f);
        std::fclose(f);
    }
    (void)keeper.TakeProblems();
    EXPECT_EQ(keeper.VersionBytes(kPage, versions[0].Id), std::nullopt);
    const std::vector<THistoryProblem> problems = keeper.TakeProblems();
    ASSERT_EQ(Kinds(problems), std::vector<TKind>{TKind::SetAside});
    keeper.Keep(kPage, "after", TVersionReason::Rest, SecondsAgo(57));
    EXPECT_EQ(VersionCount(keeper), 1u);
    EXPECT_TRUE(keeper.TakeProblems().empty());
    size_t setAside = 0;
    for (const auto& entry : stdfs::directory_iterator(folder))
        setAside += entry.path().filename().string().starts_with("history.db.damaged-") ? 1 : 0;
    EXPECT_EQ(setAside, 2u);
}

// Catches a full disk that stops the program or damages the store: the versions that do not fit
// are reported once, those kept before stay, and keeping resumes when there is room again.
TEST(HistoryKeeper, AFullDiskIsReportedAndKeepingResumes)
{
    SmallDisk disk(std::string(), "4m");
    if (!disk.Skipped().empty())
        GTEST_SKIP() << disk.Skipped();
    THistoryKeeper keeper(disk.Root() + "state");
    keeper.Keep(kPage, "before", TVersionReason::Rest, SecondsAgo(59));
    EXPECT_EQ(VersionCount(keeper), 1u);

    disk.Fill();
    keeper.Keep(kPage, Incompressible(300000, 1), TVersionReason::Rest, SecondsAgo(58));
    keeper.Keep(kPage, Incompressible(300000, 2), TVersionReason::ReplaceAll, SecondsAgo(57));
    keeper.Flush();
    EXPECT_EQ(Kinds(keeper.TakeProblems()), std::vector<TKind>{TKind::NotKept});

    disk.FreeAll();
    keeper.Keep(kPage, Incompressible(300000, 3), TVersionReason::Rest, SecondsAgo(56));
    const std::vector<TVersionInfo> versions = keeper.Versions(kPage);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(keeper.VersionBytes(kPage, versions[1].Id), "before");
    EXPECT_TRUE(keeper.TakeProblems().empty());

    // Full again after it worked: reported again.
    disk.Fill();
    keeper.Keep(kPage, Incompressible(300000, 4), TVersionReason::Rest, SecondsAgo(55));
    keeper.Flush();
    EXPECT_EQ(Kinds(keeper.TakeProblems()), std::vector<TKind>{TKind::NotKept});
}

// Catches a store held by another program (a second copy, a look with sqlite3) that blocks the
// worker for good or loses the store: the version is reported as not kept after a short wait,
// and the next one is kept once the other program lets go.
TEST(HistoryKeeper, ALockedStoreIsReportedAndKeepingResumes)
{
    TempDir dir;
    THistoryKeeper keeper(dir / "state");
    keeper.Keep(kPage, "one", TVersionReason::Rest, SecondsAgo(59));
    keeper.Flush();
    {
        TSqliteConnection other(dir / "state/history.db");
        other.Execute("BEGIN EXCLUSIVE");
        keeper.Keep(kPage, "two", TVersionReason::Rest, SecondsAgo(58));
        keeper.Flush();
        EXPECT_EQ(Kinds(keeper.TakeProblems()), std::vector<TKind>{TKind::NotKept});
        other.Execute("COMMIT");
    }
    keeper.Keep(kPage, "three", TVersionReason::Rest, SecondsAgo(57));
    EXPECT_EQ(VersionCount(keeper), 2u);
    EXPECT_TRUE(keeper.TakeProblems().empty());
}

// Catches a queue that grows without bound while a script sets a large page's text many times
// a second, and one that makes room by dropping what holds the user's text from before a slip.
TEST(RequestQueue, MakesRoomByDroppingMomentaryVersions)
{
    struct Entry {
        const char* page;  // nullptr: a request that is no version
        bool beforeChange;
    };
    struct Case {
        const char* what;
        std::vector<Entry> waiting;
        Entry pushed;
        size_t roomFor;                   // versions the bound holds
        std::vector<size_t> leftWaiting;  // indices into waiting + pushed
    };
    const Case cases[] = {
        {"fits", {{"A", false}, {"B", false}}, {"A", false}, 3, {0, 1, 2}},
        {"a rest between two of the same page goes",
         {{"A", false}, {"B", false}, {"A", false}, {"A", false}}, {"A", false}, 4, {0, 1, 3, 4}},
        {"a script's texts go, the text before its first change stays",
         {{"A", false}, {"A", true}, {"A", true}, {"A", true}}, {"A", true}, 4, {0, 1, 3, 4}},
        {"then other pages' rests, never their texts before a change",
         {{"B", true}, {"B", false}, {nullptr, false}, {"A", false}}, {"A", false}, 3, {0, 2, 3, 4}},
        {"nothing may go: the bound gives way", {{"B", true}, {"C", true}}, {"A", false}, 2, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        // Versions of 100 + n bytes: any `roomFor` of them fit, one more does not.
        TRequestQueue queue(c.roomFor * 100 + 50);
        std::vector<Entry> all = c.waiting;
        all.push_back(c.pushed);
        for (size_t n = 0; n < all.size(); ++n) {
            const Entry& e = all[n];
            queue.Push(Queued(e.page ? std::optional<std::string>(e.page) : std::nullopt, e.page ? 100 + n : 0,
                              e.beforeChange));
        }
        std::vector<size_t> left;
        size_t bytes = 0;
        for (const TQueuedRequest& r : queue.Waiting()) {
            left.push_back(r.Page ? r.Bytes - 100 : 2);  // the one non-version is always entry 2
            bytes += r.Bytes;
        }
        EXPECT_EQ(left, c.leftWaiting) << c.what;
        EXPECT_EQ(queue.Bytes(), bytes) << c.what;
        while (!queue.Empty())
            queue.Pop();
        EXPECT_EQ(queue.Bytes(), 0u) << c.what;
    }
}
