#pragma once

#include <QObject>

#include <cstdint>
#include <string>

namespace kavio::qt {

class TFileWatch;
class TKavioForm;

// What the window does when another program — a synchronisation engine, an editor, a second
// machine through a shared folder — changes the files it has open. The open page, the open
// book and the library list are watched:
//  - the page, unchanged here since it was written, is read again in place (caret and scroll
//    kept as near as they can be); typing here after a change made there never writes over
//    it: the text typed here goes into a new page right after it, titled "…（競合）";
//  - the book and the library are read again, their lists joined with ours when both changed
//    (the lists do that on writing), keeping the selection where it still exists;
//  - copies that a synchronisation engine left beside a page ("name.sync-conflict-….memo") are
//    marked on the page's row and can be taken into the book as pages;
//  - a book removed elsewhere while one of its pages was being written here (within the same
//    few seconds, or with text not yet saved) leaves that page in the first book, with its text.
class TOutsideChanges : public QObject {
    Q_OBJECT
public:
    explicit TOutsideChanges(TKavioForm& form);

    // The files to watch follow the open page and book.
    void Rewatch();
    // When a new page is made for text typed here: at once, or soon (outside the memo pad's
    // change notification that is being handled, which must not see the pad switch pages).
    enum class TWhen { Now, Soon };
    // A write of the active page was refused because its file changed elsewhere: both versions
    // are kept. Now: a failure to make the new page is thrown.
    void PageConflict(TWhen when = TWhen::Soon);
    // The active page's file and its book's file are gone (the book was removed elsewhere): its
    // text becomes a page of the first book, which is opened with it.
    void KeepInFirstBook(TWhen when);
    bool ConflictPending() const { return m_pending != TPending::None; }
    // Does now what PageConflict or KeepInFirstBook left for soon (a failure is shown and the
    // text kept as unsaved).
    void FinishPending();
    // The lists joined a change from elsewhere on writing: read them back (soon).
    void BookJoined();
    void LibraryJoined();
    // Takes the selected page's synchronisation copies into the book, right after it.
    void OpenConflictFiles();

    TFileWatch& Watch() const { return *m_watch; }
    // How soon after a write here a version from elsewhere counts as made at the same time
    // (both are kept); longer than a synchronisation engine takes to bring a change over.
    // The same holds for the book and the library lists (see TRecentNames).
    void SetSameTimeSeconds(double seconds);

private:
    void fileChanged(const std::string& path);
    void reloadPageInPlace();
    void reloadBook();
    void reloadLibrary();
    void keepBothVersions();
    // The page that was being written here, as it was taken.
    struct TKeptPage {
        std::string Path;
        std::string Title;
        uint8_t Priority = 3;
        std::string Text;
    };
    TKeptPage ActivePageNow() const;
    TKeptPage ConflictPageNow() const;
    // Lists the page in the first book (a new page with its text when its file is gone too),
    // opens that book and selects it.
    void keepInFirstBook(const TKeptPage& page);
    void runPending();

    TKavioForm& m_form;
    TFileWatch* m_watch;
    enum class TPending { None, Conflict, FirstBook };
    TPending m_pending = TPending::None;
    TKeptPage m_kept;  // for TPending::FirstBook
    // The text typed here, the page's file name and title when the conflict was found.
    std::string m_conflictText;
    std::string m_conflictFile;
    std::string m_conflictTitle;
    bool m_bookQueued = false;
    bool m_libraryQueued = false;
    double m_sameTimeSeconds = 10.0;
};

}  // namespace kavio::qt
