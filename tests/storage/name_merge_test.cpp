#include "storage/name_merge.h"

#include <gtest/gtest.h>

using namespace kavio;

// Catches a change of either side lost in the join: a page added on another machine, one removed
// there, one removed here, both sides adding, and order.
TEST(NameMerge, KeepsWhatEitherSideDid)
{
    struct Case {
        const char* what;
        Lines base, ours, theirs, merged;
    };
    const Case cases[] = {
        {"nothing changed", {"a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}},
        {"only theirs changed", {"a", "b"}, {"a", "b"}, {"a", "c", "b"}, {"a", "c", "b"}},
        {"added on both sides", {"a"}, {"a", "x"}, {"a", "y"}, {"a", "x", "y"}},
        {"added first over there", {"a"}, {"a", "x"}, {"y", "a"}, {"y", "a", "x"}},
        {"removed over there", {"a", "b", "c"}, {"a", "b", "c", "x"}, {"a", "c"}, {"a", "c", "x"}},
        {"removed here", {"a", "b"}, {"a"}, {"a", "b", "y"}, {"a", "y"}},
        {"removed on both sides", {"a", "b"}, {"a"}, {"a"}, {"a"}},
        {"our order leads", {"a", "b", "c"}, {"c", "b", "a"}, {"a", "b", "c", "d"}, {"c", "b", "a", "d"}},
        {"added here, also there", {"a"}, {"a", "x"}, {"a", "x"}, {"a", "x"}},
        {"empty base", {}, {"x"}, {"y"}, {"x", "y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeNames(c.base, c.ours, c.theirs), c.merged) << c.what;
}

// Catches a change made here being taken back by a version from another machine that was made
// at the same moment without it: a book created on both machines at once dropped one of the two,
// and a book removed here came back. A version that arrives long after the write, or a name
// whose file is gone, is taken as seen and changed there.
TEST(NameMerge, ChangesMadeHereLatelyAreNotTakenAsUndoneThere)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::chrono::seconds since;  // from this side's write to the join
        bool fileThere;              // whether the file of "x" is there
        Lines theirs, merged;
    };
    // Here "x" was added and "c" removed: written {a, x} over {a, c}.
    const Case cases[] = {
        {"made at once over there", 1s, true, {"a", "c", "y"}, {"a", "x", "y"}},
        {"made long after ours", 30s, true, {"a", "y"}, {"a", "y"}},
        {"ours removed there, its file gone", 1s, false, {"a", "y"}, {"a", "y"}},
        {"unchanged over there", 1s, true, {"a", "c"}, {"a", "x"}},
        {"removed here long ago, still there", 30s, true, {"a", "c", "y"}, {"a", "c", "y"}},
    };
    const auto written = TRecentNames::TClock::now();
    for (const Case& c : cases) {
        TRecentNames recent;
        recent.Written({"a", "c"}, {"a", "x"}, written);
        const Lines base = recent.BaseFor({"a", "x"}, c.theirs,
                                          [&c](const std::string& name) { return name != "x" || c.fileThere; },
                                          written + c.since);
        EXPECT_EQ(MergeNames(base, {"a", "x"}, c.theirs), c.merged) << c.what;
    }
}
