#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavio::history {

// A file in the desktop's trash (the freedesktop trash): the file itself, the info file that
// says where it came from, and that place. File-system paths (UTF-8). The trash may give the same
// name to another file once this one is gone: the info file's place tells them apart.
struct TTrashedFile {
    std::string File;      // ".../Trash/files/<name>"
    std::string Info;      // ".../Trash/info/<name>.trashinfo"
    std::string Original;  // the absolute path it was deleted from, as the info file gives it
    bool operator==(const TTrashedFile&) const = default;
};

enum class TDeletedKind { Page, Book };

// A page or book that Kavio moved to the trash, as the store records it so that it can be put
// back later. A book's pages deleted with it are its Pages.
struct TDeletedItem {
    int64_t Id = 0;  // given by the store
    TDeletedKind Kind = TDeletedKind::Page;
    std::string Title;     // the page's or the book's title (code-page bytes)
    std::string BookTitle; // a page: the title of the book it was in
    std::string BookFile;  // a page: the stored name of its book's file in the library
    std::string Path;      // where the file was (a code-page path, as the notebook names it)
    TTrashedFile Trashed;
    int64_t TimeMs = 0;    // when it was deleted, milliseconds since 1970-01-01 UTC
    std::vector<TDeletedItem> Pages;
    bool operator==(const TDeletedItem&) const = default;
};

}  // namespace kavio::history
