#pragma once

#include "base/line_file.h"

namespace kavio {

// Joins two changed copies of a list of names (a book's pages, the library's books) that both
// started from `base`: a name added on either side is kept, a name removed on one side is
// removed unless the other side added it. Our order leads; a name only the other side added
// comes before the name it comes before there, or last (where new pages and books go). Names
// are compared exactly.
Lines MergeNames(const Lines& base, const Lines& ours, const Lines& theirs);

// The copies of `path` that a synchronisation engine left beside it when two machines changed
// it at once ("BookFileList.sync-conflict-20261212-101500-ABCDEFG.lst"), as full paths. Such a
// copy of a book or of the library list is the version that lost: what it lists and we do not
// is joined back by the owner, so that no page or book goes out of sight.
std::vector<std::string> ConflictCopies(const std::string& path);

// A list file's bytes, empty when it cannot be read: what a list last read or wrote, to tell
// a real change made elsewhere from a file only written anew with the same bytes.
std::string ListFileBytes(const std::string& path);

// Whether the list file at `path` changed since `stamp` and `bytes` were taken; a new stamp with
// the same bytes is taken up into `stamp`.
bool ListFileChanged(const std::string& path, std::string& stamp, const std::string& bytes);

}  // namespace kavio
