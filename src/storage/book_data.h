#pragma once

#include "base/shortcut_text.h"
#include "storage/page_data.h"

#include <cstdint>
#include <string>

namespace kavio {

// A book of the library.
class TBookData : public TPBDataBase {
public:
    // The book's own folder as it was given, or "" for a book of the personal folder.
    std::string Directory;
    // The page to select when the book is opened; read with the library, not updated by writes.
    int32_t LastIndex = 0;
    TShortCut ShortCut = 0;
    // The book file could not be read when the library was (an I/O error): its title, folder,
    // last index and shortcut above are defaults, not the file's. The page list takes them from
    // the file when it reads the book, so that writing the book never drops them.
    bool HeaderUnread = false;
    // Why this machine does not open the book: its file or its folder lies outside the trusted
    // folders (TTrustedFolders). Found when the library is read, not kept in any file; empty when
    // the book may be opened.
    std::string Refusal;
};

// The folder where the book's pages are created and bare page names resolve: its Directory with a
// trailing "/", or the personal folder when it has none.
std::string GetBookDirectory(const TBookData& book, const std::string& personalDir);

// The Refusal of a book file `bookFile` whose folder `folder` lies outside the trusted folders
// (code-page bytes).
std::string BookFolderOutsideMessage(const std::string& bookFile, const std::string& folder);

}  // namespace kavio
