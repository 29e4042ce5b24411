#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kavio {
class TBookData;
class TNotebook;
class TPlaySound;
}  // namespace kavio

namespace kavio::qt {

class TFileWatch;
class TUnsavedText;

// What the changes from elsewhere need of the window: to show the notebook's lists and the
// page again, and to say what happened.
class OutsideChangesView {
public:
    virtual ~OutsideChangesView() = default;
    // Runs `fn` as the program's top-level handler does (an error is shown, the program goes on).
    virtual void Safely(const std::function<void()>& fn) = 0;
    // The window has shut down: nothing is shown or written any more.
    virtual bool Destroyed() const = 0;
    // The memo pad's text, in the page file's code page.
    virtual std::string PadText() const = 0;
    // Runs `reread`, which shows the page again, keeping the caret and the scroll position as
    // near as they can be.
    virtual void KeepPadPlace(const std::function<void()>& reread) = 0;
    // The page list is drawn again (a title or priority changed).
    virtual void RepaintPageList() = 0;
    virtual int SelectedPage() const = 0;
    virtual void SelectPage(int index) = 0;
    // Selects book `index` in the book list (a book opens by it only outside a reading of the
    // library), and opens the selected book unless it is the open one.
    virtual void SelectBook(int index) = 0;
    virtual void OpenSelectedBook() = 0;
    // Shows `book` in the page list, read again.
    virtual void ShowBook(TBookData& book) = 0;
    // While the library is read again no book is opened by the book list's notifications.
    virtual void SetReloadingLibrary(bool reloading) = 0;
    virtual void ShowHint(const QString& text) = 0;
    virtual void ShowError(const QString& message) = 0;
    virtual TPlaySound& Sounds() = 0;
};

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
    // The notebook and the unsaved-text keeper must outlive this.
    TOutsideChanges(TNotebook& notebook, TUnsavedText& unsaved, std::unique_ptr<OutsideChangesView> view,
                    QObject* parent);
    ~TOutsideChanges() override;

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

    TNotebook& m_notebook;
    TUnsavedText& m_unsaved;
    std::unique_ptr<OutsideChangesView> m_view;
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
