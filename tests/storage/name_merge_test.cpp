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
