/*
 * Holds the book list, the open book's page list and the active page, and carries out the user's
 * commands on books and pages on top of them. Most commands return the index to select next,
 * passed through WrapIndex. Removing a page or book first checks that a trash is available for a
 * trusted file that exists. Moving a page to another book also moves its file and undoes both the
 * file move and the list changes when a later step throws. OutsideChange sorts file-watch
 * notifications into the joins and reloads the caller performs.
 */
#include "storage/notebook.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "base/wrap_index.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/name_merge.h"
#include "storage/page_list.h"

namespace kavio {
namespace {

std::string NoTrashMessage(const std::string& what, const std::string& path)
{
    return "この場所で使えるゴミ箱がないため、" + what + "を削除できません。" + what +
           "とファイルはそのまま残ります。\n" + cp932::ToUtf8(path);
}

// Best effort: the error that stopped a move is the one the user needs, not this one's.
void RenameBack(const std::string& movedTo, const std::string& oldPath)
{
    try {
        if (!movedTo.empty())
            fs::RenameFile(movedTo, oldPath);
    } catch (const std::exception&) {
    }
}

}  // namespace

// m_pages is built from m_books and m_activePage from m_pages, so they must be constructed in that
// order.
TNotebook::TNotebook(const std::string& personalDir, TTrustedFolders trusted, MemoPadPort& memo,
                     MainWindowPort& window)
    : m_books(std::make_unique<TBookList>(nullptr, personalDir, std::move(trusted))),
      m_pages(std::make_unique<TPageList>(m_books.get())),
      m_activePage(std::make_unique<TActivePage>(*m_pages, memo, window))
{
    // The book list learns of the page list only once that list exists, closing the link between
    // them.
    m_books->SetPageList(m_pages.get());
}

TNotebook::~TNotebook() = default;

void TNotebook::SaveOpenBook()
{
    if (m_pages->Book())
        m_pages->Save();
}

int TNotebook::NewPage(const std::string& text, const std::string& title)
{
    return m_pages->NewPage(text, -1, title);
}

TPageRemoval TNotebook::PageRemoval(int index) const
{
    // A page file outside the trusted folders is never touched and only its entry goes. A trusted
    // file that exists but has no trash is refused before anything is removed; a missing one still
    // answers Trash.
    const std::string path = m_pages->GetFullPathOf(index);
    if (!m_pages->Trusted().Contains(path))
        return TPageRemoval::RecordOnly;
    // Deleting means the trash or nothing.
    if (fs::PathExists(path) && !fs::TrashAvailable(path))
        throw EKavioError(NoTrashMessage("ページ", path));
    return TPageRemoval::Trash;
}

int TNotebook::RemovePage(int index)
{
    m_pages->Delete(index);
    // The selection stays at the same index, clamped to the new last page: removing index 4 of 5
    // pages selects 3.
    return WrapIndex(index, 0, m_pages->Count() - 1, WrapMode::Clamp);
}

void TNotebook::SetPageTitle(int index, const std::string& title)
{
    m_pages->SetTitle(index, title);
}

void TNotebook::SetPriority(int index, int priority)
{
    m_pages->Pages(index).Priority = static_cast<uint8_t>(priority);
}

int TNotebook::MovePage(int index, int step)
{
    // index+step goes through WrapIndex in Wrap mode over 0..Count-1, and the two pages then swap
    // places rather than the pages between them shifting.
    const int target = WrapIndex(index + step, 0, m_pages->Count() - 1, WrapMode::Wrap);
    m_pages->Exchange(index, target);
    return target;
}

TPageMove TNotebook::MovePageToBook(int index, int book)
{
    TBookData* open = m_pages->Book();
    // Bad indices, no open book or the open book as target give a default TPageMove and change
    // nothing.
    if (index < 0 || index >= m_pages->Count() || !open || book < 0 || book >= m_books->Count())
        return {};
    TBookData& target = m_books->Books(book);
    if (&target == open)
        return {};
    // The target book is loaded into a page list of its own, while the open book stays loaded in
    // m_pages.
    TPageList other(m_books.get());
    other.LoadBook(&target);
    const std::string personal = m_books->PersonalFolder();
    const std::string targetFolder = GetBookDirectory(target, personal);
    const std::string oldPath = m_pages->GetFullPathOf(index);
    auto page = std::make_unique<TPageData>(m_pages->Pages(index));
    TPageMove result;
    std::string movedTo;
    // A page file from elsewhere is never moved: the other book lists it where it is.
    if (targetFolder != GetBookDirectory(*open, personal) && page->FileName.find(fs::kDelimiter) == std::string::npos &&
        m_pages->Trusted().Contains(oldPath)) {
        const std::string newPath = targetFolder + page->FileName;
        try {
            // An existing file of that name at the target is not overwritten: the error lands in
            // fileNotMoved and the page keeps its old full path, so the target book lists it where
            // it is.
            if (fs::FileExists(newPath))
                throw EKavioError("移動先に同じ名前のファイルがあります。\n" + cp932::ToUtf8(newPath));
            // With no file at the old path nothing is renamed and movedTo stays empty; the bare
            // name is kept, so the target looks for it in its own folder.
            if (fs::FileExists(oldPath)) {
                fs::RenameFile(oldPath, newPath);
                movedTo = newPath;
            }
        } catch (const std::exception& e) {
            result.fileNotMoved = e.what();
            page->FileName = oldPath;
        }
    }
    // If adding to or saving the target fails, the file is renamed back and the error passed on,
    // with the open book still unchanged.
    try {
        other.AddPage(std::move(page));
        other.Save();
    } catch (...) {
        RenameBack(movedTo, oldPath);
        throw;
    }
    try {
        m_pages->ExtractPage(index);
    } catch (...) {
        // Undo, best effort: the target's last page is taken out again and the target saved, then
        // the file renamed back, before the original error is rethrown.
        try {
            other.ExtractPage(other.Count() - 1);
            other.Save();
        } catch (const std::exception&) {
        }
        RenameBack(movedTo, oldPath);
        throw;
    }
    // A book left empty gets a new page, so Count is at least 1 for the clamp below.
    if (m_pages->Count() == 0)
        m_pages->AddNew();
    result.moved = true;
    result.selected = WrapIndex(index, 0, m_pages->Count() - 1, WrapMode::Clamp);
    return result;
}

bool TNotebook::FollowFirstLine(int index, const std::string& firstLine, TNewPageTitlePolicy policy,
                                const std::string& defaultTitle)
{
    bool changed = false;
    if (policy == TNewPageTitlePolicy::tpFollowFirstLine && index >= 0 && index < m_pages->Count()) {
        const std::string& title = m_pages->GetTitle(index);
        // The title follows only while the user has not changed it. Example: with default "Memo",
        // typing "Sh" sets the title to "Sh"; then "Shop" replaces it, since "Sh" was the last
        // first line; after a rename to "List", it no longer follows. An empty first line never
        // clears a title.
        if ((title == defaultTitle || title == m_lastFirstLine) && !firstLine.empty() && title != firstLine) {
            m_pages->SetTitle(index, firstLine);
            changed = true;
        }
    }
    // Recorded even when the policy is off or the index invalid, so the next call compares against
    // the latest first line.
    m_lastFirstLine = firstLine;
    return changed;
}

int TNotebook::NewBook(const std::string& directory)
{
    return m_books->NewBook(directory);
}

int TNotebook::NewBookInChosenFolder(const std::string& directory)
{
    // The folder is trusted before the book is made in it, so its files count as trusted from the
    // start.
    const std::string folder = fs::IncludeTrailingDelimiter(directory);
    m_books->Trusted().AddFolder(folder);
    return m_books->NewBook(folder);
}

void TNotebook::CheckBookRemoval(int index) const
{
    // Book 0 can never be removed; a trusted, existing book file without a trash is refused before
    // any page is touched.
    if (index == 0)
        throw EKavioError("'" + cp932::ToUtf8(m_books->GetTitle(0)) + "'は削除できません");
    const std::string bookFile = m_books->GetFullPathOf(index);
    if (m_books->Trusted().Contains(bookFile) && fs::PathExists(bookFile) && !fs::TrashAvailable(bookFile))
        throw EKavioError(NoTrashMessage("ブック", bookFile));
}

int TNotebook::RemoveBook(int index, TBookRemoval removal)
{
    CheckBookRemoval(index);
    TBookData& book = m_books->Books(index);
    // A book with a Refusal is dropped from the list without its pages being touched, whether it
    // is open or not.
    const bool refused = !book.Refusal.empty();
    // The pages taken along are the open book's: never those of another book.
    if (!refused && m_pages->Book() != &book)
        throw EKavioError("削除するブックが開いていません: " + cp932::ToUtf8(book.Title));
    if (!refused && removal == TBookRemoval::DeletePages) {
        while (m_pages->Count() > 0)
            m_pages->Delete(0);
    } else if (!refused && removal == TBookRemoval::MovePagesToFirstBook) {
        TPageList first(m_books.get());
        first.LoadBook(&m_books->Books(0));
        // Each page's stored name is recomputed for the first book from its full path; the first
        // book is saved once, after all are moved. Any other removal value leaves the pages as
        // they are.
        while (m_pages->Count() > 0) {
            const std::string path = m_pages->GetFullPathOf(0);
            std::unique_ptr<TPageData> page = m_pages->ExtractPage(0);
            page->FileName = first.GetStoredName(path);
            first.AddPage(std::move(page));
        }
        first.Save();
    }
    m_books->Delete(index);
    return WrapIndex(index, 0, m_books->Count() - 1, WrapMode::Clamp);
}

int TNotebook::MoveBook(int index, int step)
{
    const int count = m_books->Count();
    if (index <= 0 || index >= count || count < 2)
        return -1;
    // Book 0 stays first: the target wraps within 1..count-1 and the two books swap places; -1
    // means nothing moved.
    const int target = WrapIndex(index + step, 1, count - 1, WrapMode::Wrap);
    m_books->Exchange(index, target);
    return target;
}

void TNotebook::SetBookTitle(int index, const std::string& title)
{
    m_books->SetTitle(index, title);
    // Only when the changed book is the open one is its page list saved at once.
    if (m_pages->Book() == &m_books->Books(index))
        SaveOpenBook();
}

void TNotebook::SetBookShortCut(int index, TShortCut shortcut)
{
    TBookData& book = m_books->Books(index);
    book.ShortCut = shortcut;
    if (m_pages->Book() == &book)
        SaveOpenBook();
}

std::vector<std::string> TNotebook::WatchedFiles() const
{
    // The library list is always watched; the open book's synced file and the active page's file
    // only while they are loaded.
    std::vector<std::string> paths{m_books->ListFileName()};
    if (m_pages->Book())
        paths.push_back(m_pages->SyncedPath());
    if (m_activePage->Page)
        paths.push_back(m_pages->GetFullPath(m_activePage->Page->FileName));
    return paths;
}

TOutsideChange TNotebook::OutsideChange(const std::string& path, const std::string& unsavedPage,
                                        double sameTimeSeconds) const
{
    // A folder's change reaches every watched file in it: a copy a synchronisation engine left
    // beside the book or the list comes this way too.
    if (path == m_books->ListFileName())
        return m_books->ChangedOutside() || !ConflictCopies(path).empty() ? TOutsideChange::JoinLibrary
                                                                          : TOutsideChange::None;
    // A book file that has vanished is not joined.
    if (m_pages->Book() && path == m_pages->SyncedPath()) {
        if (!fs::FileExists(path))
            return TOutsideChange::None;
        return m_pages->ChangedOutside() || !ConflictCopies(path).empty() ? TOutsideChange::JoinBook
                                                                          : TOutsideChange::None;
    }
    const TActivePage& active = *m_activePage;
    // Example: with sameTimeSeconds 5, a change 2 s after our last write gives KeepBoth and one 8
    // s after gives ReloadPage, unless unsavedPage names this file.
    if (!active.Page || path != m_pages->GetFullPath(active.Page->FileName) || active.Loading ||
        !active.ChangedOutside() || !fs::FileExists(path))
        return TOutsideChange::None;
    // A version from elsewhere that comes soon after a write here was most likely made at the
    // same time, not on top of ours: a synchronisation engine may even have replaced ours with
    // it. Both are kept then, as they are when text typed here is not saved yet; otherwise it
    // is simply the newer page.
    if (active.SecondsSinceWrite() < sameTimeSeconds || unsavedPage == path)
        return TOutsideChange::KeepBoth;
    return TOutsideChange::ReloadPage;
}

bool TNotebook::WritingActivePage(bool unsavedText, double sameTimeSeconds) const
{
    const TActivePage& active = *m_activePage;
    // True while the open book's active page is not loading and was written within sameTimeSeconds
    // or holds unsaved text.
    return m_pages->Book() && active.Page && !active.Loading &&
           (active.SecondsSinceWrite() < sameTimeSeconds || unsavedText);
}

}  // namespace kavio
