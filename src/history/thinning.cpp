#include "history/thinning.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace kavio::history {
namespace {

// 1970-01-01 was a Thursday: weeks counted from the Monday before it.
constexpr int64_t kMondayBeforeEpochMs = 3 * kDayMs;

int64_t FloorDiv(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The span a version of this age belongs to (0: all kept) and its period there.
int64_t PeriodOfAge(int64_t ageMs)
{
    if (ageMs < kHourMs)
        return 0;
    if (ageMs < kDayMs)
        return kHourMs;
    if (ageMs < kMonthMs)
        return kDayMs;
    return kWeekMs;
}

}  // namespace

std::vector<int64_t> VersionsToThin(std::vector<TThinningEntry> versions, int64_t nowMs, int64_t utcOffsetSeconds)
{
    // Newest first, so that the first version met in a period is the one kept.
    std::sort(versions.begin(), versions.end(), [](const TThinningEntry& a, const TThinningEntry& b) {
        return std::tie(a.TimeMs, a.Id) > std::tie(b.TimeMs, b.Id);
    });
    const int64_t offsetMs = utcOffsetSeconds * 1000;
    std::set<std::tuple<int64_t, int64_t, bool>> taken;  // period, its number, before a change
    std::vector<int64_t> thinned;
    for (const TThinningEntry& version : versions) {
        const int64_t period = PeriodOfAge(nowMs - version.TimeMs);
        if (period == 0)
            continue;
        const int64_t local = version.TimeMs + offsetMs + (period == kWeekMs ? kMondayBeforeEpochMs : 0);
        const auto slot = std::make_tuple(period, FloorDiv(local, period), false);
        const bool newestOfPeriod = taken.insert(slot).second;
        bool newestBeforeChange = false;
        if (version.BeforeChange)
            newestBeforeChange = taken.insert({period, std::get<1>(slot), true}).second;
        if (!newestOfPeriod && !newestBeforeChange)
            thinned.push_back(version.Id);
    }
    return thinned;
}

}  // namespace kavio::history
