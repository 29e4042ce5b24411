#pragma once

#include <string>
#include <vector>

namespace kavio {

// Something an import or export could not do as asked, for the report the user reads at its
// end. Nothing here is fatal: the rest of the notes came or went all the same.
struct TExchangeProblem {
    enum class TKind {
        Unreadable,  // a file or folder that could not be read: none of its notes came
        Skipped,     // a file that holds no note of this kind, or one left out on purpose
        Altered,     // taken, but not exactly as it was (the message says what changed)
        NotWritten,  // a file or page that could not be written
    };

    std::string File;  // the file it concerns, as the file system spells it (UTF-8)
    TKind Kind = TKind::Unreadable;
    std::string Message;  // what happened and why, for the user (UTF-8)

    bool operator==(const TExchangeProblem&) const = default;
};

using TExchangeProblems = std::vector<TExchangeProblem>;

}  // namespace kavio
