#pragma once

#include <cstdint>
#include <vector>

// Which versions of a page are kept as they grow older: every version of the last hour, then one
// an hour for a day, one a day for a month (30 days) and one a week after that. Hours, days and
// weeks are those of the local clock (a week begins on Monday), fixed in time rather than counted
// back from now, so that a version kept for its hour stays kept until it reaches the next span.
//
// In each hour, day or week the newest version is kept, and also the newest of those kept just
// before the text was replaced wholesale (a replace-all, a tool, the API, a reload, a conflict, a
// restore): that one holds what the user had before the slip, which the newest may no longer.
namespace kavio::history {

constexpr int64_t kHourMs = int64_t(3600) * 1000;
constexpr int64_t kDayMs = 24 * kHourMs;
constexpr int64_t kWeekMs = 7 * kDayMs;
constexpr int64_t kMonthMs = 30 * kDayMs;

struct TThinningEntry {
    int64_t Id = 0;
    int64_t TimeMs = 0;          // milliseconds since 1970-01-01 UTC
    bool BeforeChange = false;   // kept just before a wholesale change
};

// The ids of the versions of one page that are no longer kept at `nowMs`. `utcOffsetSeconds` is
// the local clock's offset from UTC (east positive). Versions from the future (a clock set back)
// count as new.
std::vector<int64_t> VersionsToThin(std::vector<TThinningEntry> versions, int64_t nowMs, int64_t utcOffsetSeconds);

}  // namespace kavio::history
