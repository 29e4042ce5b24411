#pragma once

#include "exchange/imported_notes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavio {

class TBookList;
class TPageList;

// Text of an imported page as its page file holds it.
struct TStoredText {
    std::string Bytes;
    std::vector<char32_t> Lost;  // characters that could not be kept, in order
};

// How imported text (UTF-8) is stored. Pages are code-page files: a character the code page
// cannot hold becomes "?" and is listed in Lost, so that the import can say which page lost what.
// Together with AddImportedPage, the one place to change when pages can be stored as UTF-8.
TStoredText StoreImportedText(std::string_view utf8);

// Adds the page at the end of the open book of `pages` (through TPageList::NewPage: page file,
// then book file); returns the characters its title and text could not keep. Throws what
// NewPage throws; then nothing of the page is left.
std::vector<char32_t> AddImportedPage(TPageList& pages, const TImportedPage& page);

struct TImportOptions {
    // The most books a library and pages a book hold (the commands stop there too).
    int MaxBooks = 32767;
    int MaxPagesPerBook = 32767;
    // Called after each page with the pages done and the pages in all, so that a window can show
    // how far it is (every page is two files flushed to disk: a thousand notes take seconds);
    // false stops the import there, as if the user had cancelled it.
    std::function<bool(size_t done, size_t total)> Progress;
};

struct TImportWriteReport {
    int Books = 0;                 // books made
    int Pages = 0;                 // pages made
    std::vector<int> BookIndexes;  // where the new books are in the library, in order
    // What the import could not read (as it came), then what could not be written or kept.
    TExchangeProblems Problems;
    // Why the writing stopped before its end (a full disk, the library full, cancelled); "" when
    // it did not.
    std::string Stopped;
};

// Makes a new book in the personal folder of `books` for every book of `result` that has pages,
// titled as it came, with its pages in order: through TBookList::NewBook and TPageList::NewPage,
// so each file is written whole and atomically and the lists' events are raised as for the
// commands (the main window's list shows each book as it comes). No existing book or page is
// touched. A page that lost characters is listed (StoreImportedText). When a write fails, the
// books and pages made until then stay (the book being filled perhaps without a page), and the
// report says where and why it stopped.
TImportWriteReport WriteImport(const TImportResult& result, TBookList& books, const TImportOptions& options = {});

// The characters as a short text for the report: each once, in the order met, at most `most`.
std::string DescribeCharacters(const std::vector<char32_t>& characters, size_t most = 20);

}  // namespace kavio
