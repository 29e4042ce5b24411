#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavio::history {

// Why a version of a page was kept: the page rested after a change, or its text was about to be
// replaced wholesale (the version holds the text from before the change).
enum class TVersionReason {
    Rest,        // "rest": the page rested after a change
    ReplaceAll,  // "replace-all"
    Tool,        // "tool": a tool's output over the text
    Api,         // "api": a client's SetText
    Reload,      // "reload": the file was changed by another program and is read again
    Conflict,    // "conflict"
    Restore,     // "restore": an earlier version becomes the text
};

// The stored names above; a name this version does not know reads as "rest".
std::string_view ReasonName(TVersionReason reason);
TVersionReason ReasonFromName(std::string_view name);

// One kept version of a page, as the history lists it.
struct TVersionInfo {
    int64_t Id = 0;
    int64_t TimeMs = 0;  // when it was kept, milliseconds since 1970-01-01 UTC
    TVersionReason Reason = TVersionReason::Rest;
    uint64_t Size = 0;  // bytes of the page file
    // Lines added and removed against the version kept before it (the oldest: against nothing).
    uint64_t LinesAdded = 0;
    uint64_t LinesRemoved = 0;
    bool operator==(const TVersionInfo&) const = default;
};

// "+3 −1": the counts of a change as the history's list shows them ("±0" for none), in UTF-8 as
// the messages are.
std::string ChangeSummary(uint64_t added, uint64_t removed);

}  // namespace kavio::history
