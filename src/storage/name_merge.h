#pragma once

#include "base/line_file.h"

#include <chrono>
#include <functional>
#include <map>

namespace kavio {

// Joins two changed copies of a list of names (a book's pages, the library's books) that both
// started from `base`: a name added on either side is kept, a name removed on one side is
// removed unless the other side added it. Our order leads; a name only the other side added
// comes before the name it comes before there, or last (where new pages and books go). Names
// are compared exactly. A side that changed nothing since `base` takes the other side's list as
// it is, order included.
Lines MergeNames(const Lines& base, const Lines& ours, const Lines& theirs);

// The names this side added to a list file and removed from it in its last few seconds of
// writes. The base of a join is what this side last wrote, but a version from another machine
// that arrives within seconds of that write was most likely made without it (a synchronisation
// engine takes a second or two to carry a file over): a name added here that it lacks was not
// removed there, and a name removed here that it still has was not added there.
class TRecentNames {
public:
    using TClock = std::chrono::steady_clock;

    // Records a write of `after` over `before` (the names as last written or read here).
    void Written(const Lines& before, const Lines& after, TClock::time_point now = TClock::now());
    // The base to join `theirs` against, given `written`, what this side last wrote: a name
    // added here lately that `theirs` lacks is left out of it (so the join keeps it as added
    // here) while `stillThere` says its file is there; a name removed here lately that `theirs`
    // still has is put in (so the join drops it as removed here).
    Lines BaseFor(const Lines& written, const Lines& theirs,
                  const std::function<bool(const std::string&)>& stillThere,
                  TClock::time_point now = TClock::now()) const;
    // How long after a write its changes count as possibly unseen elsewhere.
    void SetWindow(TClock::duration window) { m_window = window; }
    void Clear();

private:
    bool Recent(const std::map<std::string, TClock::time_point>& changes, const std::string& name,
                TClock::time_point now) const;

    TClock::duration m_window = std::chrono::seconds(10);
    std::map<std::string, TClock::time_point> m_added;
    std::map<std::string, TClock::time_point> m_removed;
};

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
