#pragma once

#include "base/line_file.h"

namespace kavio {

// Joins two changed copies of a list of names (a book's pages, the library's books) that both
// started from `base`: a name added on either side is kept, a name removed on one side is
// removed unless the other side added it. Our order leads; a name only the other side added
// comes before the name it comes before there, or last (where new pages and books go). Names
// are compared exactly.
Lines MergeNames(const Lines& base, const Lines& ours, const Lines& theirs);

}  // namespace kavio
