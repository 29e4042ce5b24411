#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Line differences between two versions of a page, as a diff tool shows them: the lines only the
// old text has (removed), the lines only the new text has (added) and the lines both share, in
// order. Texts are bytes; a line ends at CR LF, a lone CR or a lone LF, and a last line without
// a line end counts, as the page file readers split them.
namespace kavio::history {

// The lines of `text` without their line ends; views into `text`. An empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

enum class TDiffKind { Same, Removed, Added };

// `Count` lines that start at line `OldLine` of the old text and line `NewLine` of the new one.
// A Removed run covers old lines only (NewLine is where they stood in the new text), an Added
// run new lines only (OldLine is where they are inserted into the old text).
struct TDiffRun {
    TDiffKind Kind = TDiffKind::Same;
    size_t OldLine = 0;
    size_t NewLine = 0;
    size_t Count = 0;
    bool operator==(const TDiffRun&) const = default;
};

struct TLineDiff {
    // In text order; no run is empty, and no two neighbours have the same kind. Where lines were
    // replaced, the Removed run comes before the Added one.
    std::vector<TDiffRun> Runs;
    size_t Added = 0;
    size_t Removed = 0;
};

// The differences between `oldText` and `newText`. Shortest (fewest added plus removed lines)
// for ordinary edits; when the texts differ so much that the shortest would take long to find
// (thousands of lines reordered), a near-shortest one, so that pages of many thousands of lines
// are compared in milliseconds. Applying the runs to the old text always gives the new one.
TLineDiff DiffLines(std::string_view oldText, std::string_view newText);

}  // namespace kavio::history
