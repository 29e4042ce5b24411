#pragma once

#include "config/trusted_folders.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kavio {

// A book to search: its place in the library, its title, its book file and the folder its bare
// page names resolve in (code-page bytes). With `Trusted`, a book file or page outside those
// folders is passed over unread.
struct TSearchBook {
    int Index = 0;
    std::string Title;
    std::string File;
    std::string Folder;
    std::shared_ptr<const TTrustedFolders> Trusted = nullptr;
};

// One hit: in a page's title (Line -1) or in a line of its text. Column and Length are bytes of
// the line; Context is the line (cut around the hit when it is long), with the hit at
// ContextColumn.
struct TSearchHit {
    int Book = 0;
    std::string BookTitle;
    std::string PageFile;  // the page's name as its book lists it
    std::string PageTitle;
    int Line = -1;
    int Column = 0;
    int Length = 0;
    std::string Context;
    int ContextColumn = 0;
};

// What to look for: code-page bytes, with or without the letter case of single-byte letters.
// A hit starts and ends at character boundaries: a one-byte needle never matches the second
// byte of a double-byte character.
struct TSearchQuery {
    std::string Needle;
    bool CaseSensitive = false;
};

// The hits in one page file's bytes: its title (a headed page's "Title=") and its text lines.
std::vector<TSearchHit> SearchPage(std::string_view bytes, const TSearchQuery& query);

// A search over every page of every book, on a thread of its own. Hits arrive page by page
// through `onHits`, in library order, and `onDone` comes last (with whether it was cancelled);
// both are called on the search's thread. Files that cannot be read are passed over. The
// object cancels the search and waits for its thread when it is destroyed.
class TLibrarySearch {
public:
    using HitsHandler = std::function<void(std::vector<TSearchHit> hits)>;
    using DoneHandler = std::function<void(bool cancelled)>;

    TLibrarySearch(std::vector<TSearchBook> books, TSearchQuery query, HitsHandler onHits, DoneHandler onDone);
    ~TLibrarySearch();
    TLibrarySearch(const TLibrarySearch&) = delete;
    TLibrarySearch& operator=(const TLibrarySearch&) = delete;

    void Cancel() { m_cancelled = true; }

private:
    void Run();

    std::vector<TSearchBook> m_books;
    TSearchQuery m_query;
    HitsHandler m_onHits;
    DoneHandler m_onDone;
    std::atomic<bool> m_cancelled{false};
    std::thread m_thread;
};

}  // namespace kavio
