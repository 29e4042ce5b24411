#pragma once

#include <QObject>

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
//    marked on the page's row and can be taken into the book as pages.
class TOutsideChanges : public QObject {
    Q_OBJECT
public:
    explicit TOutsideChanges(TKavioForm& form);

    // The files to watch follow the open page and book.
    void Rewatch();
    // A write of the active page was refused because its file changed elsewhere: both versions
    // are kept (soon, outside the change notification that is being handled).
    void PageConflict();
    bool ConflictPending() const { return m_conflictPending; }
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

    TKavioForm& m_form;
    TFileWatch* m_watch;
    bool m_conflictPending = false;
    // The text typed here, the page's file name and title when the conflict was found.
    std::string m_conflictText;
    std::string m_conflictFile;
    std::string m_conflictTitle;
    bool m_bookQueued = false;
    bool m_libraryQueued = false;
    double m_sameTimeSeconds = 10.0;
};

}  // namespace kavio::qt
