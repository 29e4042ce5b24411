#pragma once

#include "base/shortcut_text.h"
#include "config/app_settings.h"
#include "config/trusted_folders.h"

#include <memory>
#include <string>
#include <vector>

namespace kavio {

class MainWindowPort;
class MemoPadPort;
class TActivePage;
class TBookList;
class TPageList;

// What becomes of a removed book's pages.
enum class TBookRemoval {
    DeletePages,           // the pages and their files go with the book (the files to the trash)
    MovePagesToFirstBook,  // the first book lists them; their files stay where they are
    KeepPages,             // they leave the library; their files stay
};

// What removing a page does to its file.
enum class TPageRemoval {
    Trash,       // the file goes to the trash (or is already gone)
    RecordOnly,  // the file lies outside the trusted folders: the book lets the page go, the file stays
};

// The outcome of moving a page to another book.
struct TPageMove {
    bool moved = false;  // false: nothing was to be done (no such page or book, or the open one)
    int selected = -1;   // the page of the open book to show now
    // Why the page file stayed where it was although it should have gone along (UTF-8); the
    // other book then lists it by its full path. Empty when it moved or had no need to.
    std::string fileNotMoved;
};

// What a change another program made to a watched file asks for.
enum class TOutsideChange {
    None,         // nothing: not a watched file, not changed since here, or gone
    JoinLibrary,  // the library list changed (or a copy was left beside it): read it back joined
    JoinBook,     // the open book's file changed (or a copy was left beside it): read it back joined
    ReloadPage,   // the active page's file changed and nothing typed here is at stake: read it again
    KeepBoth,     // the active page's file changed while text typed here is recent or unsaved:
                  // the version there stays in the file, the text here goes into a new page
};

// The notebook: the library, the open book's page list and the active page, with the commands
// that change them. The rules of pages and books live here; the window asks, shows what comes
// back and reports the errors thrown (EKavioError and its kinds, with the message to show).
// Every command leaves the files on disk and the records agreeing: a write that fails on the
// way is undone or thrown before anything was changed.
class TNotebook {
public:
    // Reads the library of `personalDir` (see TBookList), whose books may also lie in `trusted`.
    // The memo pad and the window are where the active page is shown; both must outlive this.
    TNotebook(const std::string& personalDir, TTrustedFolders trusted, MemoPadPort& memo,
              MainWindowPort& window);
    ~TNotebook();
    TNotebook(const TNotebook&) = delete;
    TNotebook& operator=(const TNotebook&) = delete;

    TBookList& Books() const { return *m_books; }
    TPageList& Pages() const { return *m_pages; }
    TActivePage& ActivePage() const { return *m_activePage; }

    // Writes the open book's file (the page order and the page it shows); nothing without one.
    void SaveOpenBook();

    // Pages of the open book, by index.
    // A new page holding `text` at the end of the book, titled `title` (the default title when
    // empty); its index.
    int NewPage(const std::string& text = {}, const std::string& title = {});
    // Whether removing the page trashes its file or only drops the record. Throws when the
    // file would have to go and no trash takes it here: the page and its file then stay.
    TPageRemoval PageRemoval(int index) const;
    // Removes the page (see PageRemoval); the page to show next.
    int RemovePage(int index);
    // Titles and priorities are records of the book; the page file takes them with the active
    // page's next save.
    void SetPageTitle(int index, const std::string& title);
    void SetPriority(int index, int priority);
    // Swaps the page with the one `step` rows away (the list wraps around); its new index.
    int MovePage(int index, int step);
    // Moves the page to the end of book `book`, its file into that book's folder when the page
    // lives in the open book's folder. A file that cannot be moved stays where it is and the
    // other book lists it by its full path (fileNotMoved says why). The other book lists the
    // page before this one lets it go, and a write that fails on the way undoes what came
    // before it: the page is never in no book. The open book never stays without a page.
    TPageMove MovePageToBook(int index, int book);
    // The title rule for page `index` whose text now begins with `firstLine`: with
    // tpFollowFirstLine, a page still titled `defaultTitle`, or titled after its first line as
    // it was at the last change, takes the new first line as title. Whether the title changed.
    bool FollowFirstLine(int index, const std::string& firstLine, TNewPageTitlePolicy policy,
                         const std::string& defaultTitle);

    // Books of the library, by index.
    // A new book in `directory` (the personal folder or a trusted folder); its index.
    int NewBook(const std::string& directory);
    // A new book in a folder the user chose on this machine: the folder becomes trusted first.
    int NewBookInChosenFolder(const std::string& directory);
    // Throws when book `index` cannot be removed: the first book never is, and a book whose file
    // would have to go where no trash takes it stays with its pages.
    void CheckBookRemoval(int index) const;
    // Removes book `index` with its pages as `removal` says; the book to show next. The pages
    // are the open book's: the book must be open (a book refused on this machine has none).
    // Pages moved to the first book keep their files where they are; a page whose file lies in
    // the removed book's own folder is listed there by its full path, so it stays readable.
    int RemoveBook(int index, TBookRemoval removal);
    // Swaps the book with the one `step` rows away among all but the first (which stays
    // first); its new index, or -1 when it cannot move.
    int MoveBook(int index, int step);
    // Titles and shortcuts are written to the book file with the open book's next save: that
    // of the open book at once.
    void SetBookTitle(int index, const std::string& title);
    void SetBookShortCut(int index, TShortCut shortcut);

    // Changes made by other programs.
    // The files whose changes matter: the library list, the open book's file and the active
    // page's file (those that exist as records).
    std::vector<std::string> WatchedFiles() const;
    // What the change of `path` asks for. `unsavedPage` is the page file whose text typed here
    // could not be written yet (empty when none); a change that comes within `sameTimeSeconds`
    // of a write here counts as made at the same time. A book file removed is not read back
    // (that would make it anew, empty): the library's change says whether the book went.
    TOutsideChange OutsideChange(const std::string& path, const std::string& unsavedPage,
                                 double sameTimeSeconds) const;
    // Whether the active page is being written here: within `sameTimeSeconds` of its last
    // write, or with text not yet saved (`unsavedText`). A removal of its book elsewhere did
    // not know of it, so the page must be kept.
    bool WritingActivePage(bool unsavedText, double sameTimeSeconds) const;

private:
    std::unique_ptr<TBookList> m_books;
    std::unique_ptr<TPageList> m_pages;
    std::unique_ptr<TActivePage> m_activePage;
    std::string m_lastFirstLine;  // the active text's first line at the last change
};

}  // namespace kavio
