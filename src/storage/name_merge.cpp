#include "storage/name_merge.h"

#include <algorithm>
#include <set>

namespace kavio {

Lines MergeNames(const Lines& base, const Lines& ours, const Lines& theirs)
{
    const std::set<std::string> inBase(base.begin(), base.end());
    const std::set<std::string> inOurs(ours.begin(), ours.end());
    const std::set<std::string> inTheirs(theirs.begin(), theirs.end());

    Lines merged;
    std::set<std::string> taken;
    for (const std::string& name : ours) {
        // Removed over there, and not one we added here.
        if (inBase.count(name) && !inTheirs.count(name))
            continue;
        if (taken.insert(name).second)
            merged.push_back(name);
    }
    for (size_t i = 0; i < theirs.size(); ++i) {
        const std::string& name = theirs[i];
        // Added over there (a name we removed here stays removed).
        if (inBase.count(name) || taken.count(name))
            continue;
        // Before the name it comes before there; at the end when none of those is here.
        auto at = merged.end();
        for (size_t j = i + 1; j < theirs.size(); ++j) {
            auto next = std::find(merged.begin(), merged.end(), theirs[j]);
            if (next != merged.end()) {
                at = next;
                break;
            }
        }
        merged.insert(at, name);
        taken.insert(name);
    }
    return merged;
}

}  // namespace kavio
