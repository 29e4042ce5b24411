#pragma once

#include <string>

namespace kavio::history {

// Which page a version belongs to. Versions of pages of different personal folders never mix:
// each personal folder is a library of its own, named by where the file system finally finds
// it. A page inside its personal folder is named relative to it, so that its history follows
// when the folder moves (THistoryStore::MoveLibrary); a page elsewhere (in a book's own folder)
// by its full path. Both in the file system's spelling (UTF-8).
struct TPageKey {
    std::string Library;
    std::string Page;
    bool operator==(const TPageKey&) const = default;
};

// The library of a personal folder (a code-page path): every link, ".", ".." and doubled "/"
// resolved, no trailing "/". A folder that does not exist (yet) is resolved as far as it exists.
// Throws EKavioError for a path the code page cannot carry.
std::string LibraryKey(const std::string& personalFolder);

// The key of the page file at `pagePath` (a code-page path) of the library in `personalFolder`.
// The page file itself is not followed when it is a link: the page is the name in its folder.
// Throws as LibraryKey does.
TPageKey PageKeyFor(const std::string& personalFolder, const std::string& pagePath);

}  // namespace kavio::history
