#include "app/outside_changes.h"

#include "app/unsaved_text.h"
#include "base/codepage.h"
#include "base/file_system.h"
#include "desktop/file_watch.h"
#include "desktop/play_sound.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/notebook.h"
#include "storage/page_details.h"
#include "storage/page_list.h"

#include <QTimer>

#include <algorithm>
#include <optional>

namespace kavio::qt {
TOutsideChanges::TOutsideChanges(TNotebook& notebook, TUnsavedText& unsaved,
                                 std::unique_ptr<OutsideChangesView> view, QObject* parent)
    : QObject(parent), m_notebook(notebook), m_unsaved(unsaved), m_view(std::move(view)),
      m_watch(new TFileWatch(this))
{
    connect(m_watch, &TFileWatch::changed, this, [this](const std::string& path) {
        m_view->Safely([this, &path] { fileChanged(path); });
    });
}

TOutsideChanges::~TOutsideChanges() = default;

void TOutsideChanges::SetSameTimeSeconds(double seconds)
{
    m_sameTimeSeconds = seconds;
    m_notebook.Books().SetSameTimeSeconds(seconds);
    m_notebook.Pages().SetSameTimeSeconds(seconds);
}

void TOutsideChanges::Rewatch()
{
    m_watch->Watch(m_notebook.WatchedFiles());
}

void TOutsideChanges::fileChanged(const std::string& path)
{
    if (m_view->Destroyed())
        return;
    switch (m_notebook.OutsideChange(path, m_unsaved.PagePath(), m_sameTimeSeconds)) {
    case TOutsideChange::None:
        break;
    case TOutsideChange::JoinLibrary:
        LibraryJoined();
        break;
    case TOutsideChange::JoinBook:
        BookJoined();
        break;
    case TOutsideChange::ReloadPage:
        // A conflict being handled shows the page from its file when it is done.
        if (!ConflictPending())
            reloadPageInPlace();
        break;
    case TOutsideChange::KeepBoth:
        PageConflict();
        break;
    }
}

// Every change here was written at once, so the file holds all of it: the other program's
// version replaces it, with the caret and the scroll position kept as near as they can be.
void TOutsideChanges::reloadPageInPlace()
{
    m_view->KeepPadPlace([this] {
        TPageData& page = *m_notebook.ActivePage().Page;
        m_notebook.ActivePage().Load(page, TPageLoad::Reread);
        // The other machine may have given the page another title or priority.
        TPageDetails details;
        const std::string path = m_notebook.Pages().GetFullPath(page.FileName);
        if (details.LoadHeader(path) && details.Kind == fkHeaded) {
            const std::string title = GetKeyValue(details.Header, "Title");
            page.Priority = static_cast<uint8_t>(ParseInteger(GetKeyValue(details.Header, "Priority"), page.Priority) & 0xFF);
            if (!title.empty())
                page.Title = title;
            m_view->RepaintPageList();
        }
    });
    m_view->ShowHint(QStringLiteral("ほかのプログラムによる変更を読み込みました。"));
    Rewatch();
}

TOutsideChanges::TKeptPage TOutsideChanges::ActivePageNow() const
{
    const TPageData& page = *m_notebook.ActivePage().Page;
    return {m_notebook.Pages().GetFullPath(page.FileName), page.Title, page.Priority, m_view->PadText()};
}

TOutsideChanges::TKeptPage TOutsideChanges::ConflictPageNow() const
{
    const TPageList& pages = m_notebook.Pages();
    return {pages.Book() ? pages.GetFullPath(m_conflictFile) : std::string(), m_conflictTitle, 3, m_conflictText};
}

void TOutsideChanges::PageConflict(TWhen when)
{
    if (ConflictPending())
        return;
    TPageData* page = m_notebook.ActivePage().Page;
    if (!page)
        return;
    // Taken now: a book or library read back before the new page is made shows the page from
    // its file, and the text typed here would be gone from the pad.
    m_pending = TPending::Conflict;
    m_conflictText = m_view->PadText();
    m_conflictFile = page->FileName;
    m_conflictTitle = page->Title;
    if (when == TWhen::Now)
        keepBothVersions();
    else
        QTimer::singleShot(0, this, [this] { runPending(); });
}

void TOutsideChanges::KeepInFirstBook(TWhen when)
{
    if (ConflictPending() || !m_notebook.ActivePage().Page)
        return;
    m_pending = TPending::FirstBook;
    m_kept = ActivePageNow();
    if (when == TWhen::Now) {
        m_pending = TPending::None;
        keepInFirstBook(std::exchange(m_kept, {}));
    } else {
        QTimer::singleShot(0, this, [this] { runPending(); });
    }
}

// What waited for the pad's change notification to end. A failure leaves the text with
// TUnsavedText: the pad still shows it, as no page was made.
void TOutsideChanges::FinishPending()
{
    if (ConflictPending())
        runPending();
}

void TOutsideChanges::runPending()
{
    const TPending pending = m_pending;
    const TKeptPage kept = pending == TPending::FirstBook ? std::exchange(m_kept, {})
                                                          : ConflictPageNow();
    try {
        if (pending == TPending::Conflict) {
            keepBothVersions();
        } else if (pending == TPending::FirstBook) {
            m_pending = TPending::None;
            keepInFirstBook(kept);
        }
    } catch (const std::exception& e) {
        m_pending = TPending::None;
        if (!m_view->Destroyed() && !kept.Path.empty())
            m_unsaved.Failed(kept.Path, kept.Title, kept.Priority, QString::fromUtf8(e.what()));
        m_view->ShowError(QString::fromUtf8(e.what()));
    }
}

// The other version stays in the page file and is shown; what was typed here goes into a new
// page right after it.
void TOutsideChanges::keepBothVersions()
{
    m_pending = TPending::None;
    const std::string text = std::exchange(m_conflictText, {});
    if (m_view->Destroyed() || !m_notebook.Pages().Book())
        return;
    TPageList& pages = m_notebook.Pages();
    int index = -1;
    for (int i = 0; i < pages.Count() && index < 0; ++i)
        if (pages.GetFileName(i) == m_conflictFile)
            index = i;
    const std::string title = m_conflictTitle + cp932::FromUtf8("（競合）").bytes;
    m_view->Sounds().Play(TSoundEventId::NewPage);
    m_view->Sounds().SkipNext = true;
    // The new page comes after this one (last when the page left the book meanwhile); the page
    // list's notifications then show this page again, read from its file.
    try {
        pages.NewPage(text, index < 0 ? -1 : index + 1, title);
    } catch (...) {
        m_view->Sounds().SkipNext = false;
        throw;
    }
    m_view->Sounds().SkipNext = false;
    m_unsaved.Saved();
    m_view->ShowHint(QStringLiteral("ほかのプログラムがこのページを書き換えたため、ここで入力した内容は「%1」に保存しました。")
                                  .arg(FromCp(title)));
    Rewatch();
}

void TOutsideChanges::keepInFirstBook(const TKeptPage& page)
{
    TBookList& books = m_notebook.Books();
    TPageList& open = m_notebook.Pages();
    if (m_view->Destroyed() || books.Count() == 0)
        return;
    TBookData& first = books.Books(0);
    std::unique_ptr<TPageList> other;
    TPageList* list = &open;
    if (open.Book() != &first) {
        other = std::make_unique<TPageList>(&books);
        other->LoadBook(&first);
        list = other.get();
    }
    int index = -1;
    if (fs::FileExists(page.Path)) {
        for (int i = 0; i < list->Count() && index < 0; ++i)
            if (list->GetFullPathOf(i) == page.Path)
                index = i;
        if (index < 0) {
            auto record = std::make_unique<TPageData>();
            record->FileName = list->GetStoredName(page.Path);
            record->Title = page.Title;
            record->Priority = page.Priority;
            index = list->InsertPage(-1, std::move(record));
        }
    } else {
        index = list->NewPage(page.Text, -1, page.Title);
    }
    if (other) {
        other.reset();
        // The removed book is let go: opening the first book must not write its file anew.
        open.SetBook(nullptr);
    }
    if (m_unsaved.PagePath() == page.Path)
        m_unsaved.Saved();
    m_view->SelectBook(0);
    m_view->OpenSelectedBook();
    m_view->SelectPage(index);
    m_view->ShowHint(QStringLiteral("ブックがほかで削除されたため、書き込み中のページを「%1」ブックに残しました。")
                                  .arg(FromCp(first.Title)));
    Rewatch();
}

void TOutsideChanges::BookJoined()
{
    if (m_bookQueued)
        return;
    m_bookQueued = true;
    QTimer::singleShot(0, this, [this] { m_view->Safely([this] { reloadBook(); }); });
}

void TOutsideChanges::LibraryJoined()
{
    if (m_libraryQueued)
        return;
    m_libraryQueued = true;
    QTimer::singleShot(0, this, [this] { m_view->Safely([this] { reloadLibrary(); }); });
}

// The book is read again — written first, which joins what changed here with what changed there
// (an engine may have replaced our write with the other side's) — and the page that was
// selected stays selected where it still is.
void TOutsideChanges::reloadBook()
{
    m_bookQueued = false;
    TPageList& pages = m_notebook.Pages();
    TBookData* book = pages.Book();
    if (!book || m_view->Destroyed())
        return;
    const int selected = m_view->SelectedPage();
    const std::string name = selected >= 0 ? pages.GetFileName(selected) : std::string();
    pages.JoinConflictCopies();
    m_view->ShowBook(*book);
    for (int i = 0; i < pages.Count(); ++i)
        if (pages.GetFileName(i) == name)
            m_view->SelectPage(i);
    Rewatch();
}

void TOutsideChanges::reloadLibrary()
{
    m_libraryQueued = false;
    TBookList& books = m_notebook.Books();
    if (m_view->Destroyed())
        return;
    const TBookData* open = m_notebook.Pages().Book();
    const std::string name = open ? open->FileName : std::string();
    // A page written here within the same few seconds (or with text not saved yet) was written
    // without the other side knowing: if its book was removed there, the page stays, in the
    // first book.
    std::optional<TKeptPage> writing;
    if (m_notebook.WritingActivePage(m_unsaved.Pending(), m_sameTimeSeconds))
        writing = ActivePageNow();
    m_view->SetReloadingLibrary(true);
    try {
        // Written first: joins this side's changes with the other's (see reloadBook).
        books.JoinConflictCopies();
        books.Save();
        books.Reload();
    } catch (...) {
        m_view->SetReloadingLibrary(false);
        throw;
    }
    if (writing && open && !m_notebook.Pages().Book()) {
        m_view->SetReloadingLibrary(false);
        keepInFirstBook(*writing);
        return;
    }
    int index = 0;
    for (int i = 0; i < books.Count(); ++i)
        if (books.GetFileName(i) == name)
            index = i;
    m_view->SelectBook(std::min(index, books.Count() - 1));
    m_view->SetReloadingLibrary(false);
    // Opens the selected book unless it is the open one.
    m_view->OpenSelectedBook();
    Rewatch();
}

void TOutsideChanges::OpenConflictFiles()
{
    const int index = m_view->SelectedPage();
    if (index < 0)
        return;
    TPageList& pages = m_notebook.Pages();
    TPageData& page = pages.Pages(index);
    const std::vector<std::string> files = std::exchange(page.ConflictFiles, {});
    const std::string title = page.Title + cp932::FromUtf8("（競合ファイル）").bytes;
    const uint8_t priority = page.Priority;
    int at = index + 1;
    for (const std::string& file : files) {
        auto record = std::make_unique<TPageData>();
        record->FileName = file;
        record->Title = title;
        record->Priority = priority;
        pages.InsertPage(at++, std::move(record));
    }
    if (!files.empty())
        m_view->SelectPage(index + 1);
}

}  // namespace kavio::qt
