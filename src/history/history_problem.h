#pragma once

#include <string>

namespace kavio::history {

// Something the history could not do, for the user to read once. The page files are never
// touched by the history: whatever happens here, the pages themselves are saved.
struct THistoryProblem {
    enum class TKind {
        Unavailable,  // the store cannot be opened (folder not writable, disk full, locked, newer)
        NotKept,      // a version or record could not be written
        SetAside,     // the store was damaged: it was moved aside and a new one started
    };
    TKind Kind = TKind::NotKept;
    std::string Message;  // UTF-8
    bool operator==(const THistoryProblem&) const = default;
};

}  // namespace kavio::history
