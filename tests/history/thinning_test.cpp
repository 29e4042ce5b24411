#include "history/thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

using namespace kavio::history;

namespace {

// "YYYY-MM-DD HH:MM" (UTC) in milliseconds since 1970.
int64_t At(const std::string& text)
{
    std::tm tm{};
    if (!strptime(text.c_str(), "%Y-%m-%d %H:%M", &tm))
        ADD_FAILURE() << "bad time " << text;
    return int64_t(timegm(&tm)) * 1000;
}

}  // namespace

// Catches versions thrown away too early or kept too long as they age: a table of versions of
// one page, each marked kept or not, thinned on Wednesday 2026-03-11 12:30 UTC.
TEST(Thinning, AgesDecideWhatIsKept)
{
    struct Version {
        const char* time;
        bool beforeChange;
        bool kept;
    };
    struct Case {
        const char* what;
        int64_t utcOffsetSeconds;
        std::vector<Version> versions;
    };
    const int64_t now = At("2026-03-11 12:30");
    const Case cases[] = {
        {"the last hour keeps every version", 0,
         {{"2026-03-11 12:30", false, true}, {"2026-03-11 12:29", false, true}, {"2026-03-11 12:00", false, true},
          {"2026-03-11 11:31", false, true}}},
        {"an hour's versions: older than an hour thinned to the newest", 0,
         {{"2026-03-11 11:10", false, false}, {"2026-03-11 11:25", false, true}, {"2026-03-11 11:35", false, true}}},
        {"one an hour for a day", 0,
         {{"2026-03-11 09:10", false, false}, {"2026-03-11 09:50", false, true}, {"2026-03-11 10:05", false, true},
          {"2026-03-10 13:00", false, true}}},
        {"the text from before a wholesale change stays beside the newest", 0,
         {{"2026-03-11 09:05", true, false}, {"2026-03-11 09:10", true, true}, {"2026-03-11 09:50", false, true}}},
        {"a newest that came before a change is both", 0,
         {{"2026-03-11 09:10", true, false}, {"2026-03-11 09:50", true, true}}},
        {"one a day for a month", 0,
         {{"2026-03-09 08:00", false, false}, {"2026-03-09 20:00", false, true}, {"2026-03-10 01:00", false, false},
          {"2026-03-10 11:00", false, true}, {"2026-02-10 12:00", true, true}}},
        {"one a week, Monday to Sunday, after a month", 0,
         {{"2026-01-05 10:00", false, false}, {"2026-01-07 10:00", false, false}, {"2026-01-11 23:00", false, true},
          {"2026-01-12 00:10", false, true}, {"2019-06-02 10:00", false, true}, {"2019-06-03 10:00", false, false},
          {"2019-06-05 10:00", false, true}}},
        {"days are the local clock's (UTC+9)", 9 * 3600,
         {{"2026-03-08 14:00", false, true}, {"2026-03-08 16:00", false, true}}},
        {"the same two in UTC fall on one day", 0,
         {{"2026-03-08 14:00", false, false}, {"2026-03-08 16:00", false, true}}},
        {"a version from the future (a clock set back) is new", 0,
         {{"2026-03-11 13:00", false, true}, {"2026-03-11 12:59", false, true}}},
    };
    for (const Case& c : cases) {
        std::vector<TThinningEntry> entries;
        std::vector<int64_t> expected;
        int64_t id = 0;
        for (const Version& v : c.versions) {
            entries.push_back({++id, At(v.time), v.beforeChange});
            if (!v.kept)
                expected.push_back(id);
        }
        // The order versions come in does not matter.
        std::reverse(entries.begin(), entries.end());
        std::vector<int64_t> thinned = VersionsToThin(entries, now, c.utcOffsetSeconds);
        std::sort(thinned.begin(), thinned.end());
        EXPECT_EQ(thinned, expected) << c.what;
    }
}

// Catches periods counted back from now instead of fixed in time, which eat one version after
// another as they slide: two days of a version every ten minutes, thinned every hour for two
// months, leave one per hour, per day, per week as they age, never fewer.
TEST(Thinning, RepeatedThinningKeepsOnePerPeriod)
{
    const int64_t start = At("2026-01-01 00:00");
    std::vector<TThinningEntry> versions;
    int64_t id = 0;
    for (int64_t t = start; t < start + 2 * kDayMs; t += 10 * 60 * 1000)
        versions.push_back({++id, t, false});
    for (int64_t now = start + 2 * kDayMs; now <= start + 60 * kDayMs; now += kHourMs) {
        const std::vector<int64_t> thinned = VersionsToThin(versions, now, 0);
        std::erase_if(versions, [&](const TThinningEntry& v) {
            return std::find(thinned.begin(), thinned.end(), v.Id) != thinned.end();
        });
        // Half a day after the last version: its last twelve hours one each, the rest of its day
        // one, the first day one.
        if (now == start + 2 * kDayMs + 12 * kHourMs) {
            EXPECT_EQ(versions.size(), 14u);
        }
        // A week on: one for each day.
        if (now == start + 9 * kDayMs) {
            EXPECT_EQ(versions.size(), 2u);
        }
    }
    // Sixty days on, both days lie in one week (Thursday 1 and Friday 2 January 2026): one left.
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].TimeMs, start + 2 * kDayMs - 10 * 60 * 1000);
}
