#include "app/outside_changes.h"

#include "app/kavio_form.h"
#include "app/unsaved_text.h"
#include "base/codepage.h"
#include "base/file_system.h"
#include "controls/index_list_box.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/file_watch.h"
#include "desktop/play_sound.h"
#include "qt/error_box.h"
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
TOutsideChanges::TOutsideChanges(TKavioForm& form)
    : QObject(&form), m_form(form), m_watch(new TFileWatch(this))
{
    connect(m_watch, &TFileWatch::changed, this, [this](const std::string& path) {
        m_form.Safely([this, &path] { fileChanged(path); });
    });
}

void TOutsideChanges::SetSameTimeSeconds(double seconds)
{
    m_sameTimeSeconds = seconds;
    m_form.BookList().SetSameTimeSeconds(seconds);
    m_form.PageList().SetSameTimeSeconds(seconds);
}

void TOutsideChanges::Rewatch()
{
    m_watch->Watch(m_form.HasNotebook() ? m_form.Notebook().WatchedFiles() : std::vector<std::string>());
}

void TOutsideChanges::fileChanged(const std::string& path)
{
    if (m_form.Destroyed() || !m_form.HasNotebook())
        return;
    switch (m_form.Notebook().OutsideChange(path, m_form.UnsavedText().PagePath(), m_sameTimeSeconds)) {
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
    TEditorExMain& pad = *m_form.MemoPad;
    int line = 0;
    int index = 0;
    pad.getCursorPosition(&line, &index);
    const int first = pad.firstVisibleLine();
    TPageData& page = *m_form.ActivePage().Page;
    m_form.ActivePage().Load(page, TPageLoad::Reread);
    // The other machine may have given the page another title or priority.
    TPageDetails details;
    const std::string path = m_form.PageList().GetFullPath(page.FileName);
    if (details.LoadHeader(path) && details.Kind == fkHeaded) {
        const std::string title = GetKeyValue(details.Header, "Title");
        page.Priority = static_cast<uint8_t>(ParseInteger(GetKeyValue(details.Header, "Priority"), page.Priority) & 0xFF);
        if (!title.empty())
            page.Title = title;
        m_form.cPageList->viewport()->update();
    }
    pad.setFirstVisibleLine(first);
    const int lines = std::max(1, pad.lines());
    line = std::min(line, lines - 1);
    pad.setCursorPosition(line, std::min(index, pad.lineLength(line)));
    m_form.HintLabel->setText(QStringLiteral("ほかのプログラムによる変更を読み込みました。"));
    Rewatch();
}

TOutsideChanges::TKeptPage TOutsideChanges::ActivePageNow() const
{
    const TPageData& page = *m_form.ActivePage().Page;
    return {m_form.PageList().GetFullPath(page.FileName), page.Title, page.Priority, m_form.MemoPad->TextCp()};
}

TOutsideChanges::TKeptPage TOutsideChanges::ConflictPageNow() const
{
    const TPageList& pages = m_form.PageList();
    return {pages.Book() ? pages.GetFullPath(m_conflictFile) : std::string(), m_conflictTitle, 3, m_conflictText};
}

void TOutsideChanges::PageConflict(TWhen when)
{
    if (ConflictPending())
        return;
    TPageData* page = m_form.ActivePage().Page;
    if (!page)
        return;
    // Taken now: a book or library read back before the new page is made shows the page from
    // its file, and the text typed here would be gone from the pad.
    m_pending = TPending::Conflict;
    m_conflictText = m_form.MemoPad->TextCp();
    m_conflictFile = page->FileName;
    m_conflictTitle = page->Title;
    if (when == TWhen::Now)
        keepBothVersions();
    else
        QTimer::singleShot(0, this, [this] { runPending(); });
}

void TOutsideChanges::KeepInFirstBook(TWhen when)
{
    if (ConflictPending() || !m_form.ActivePage().Page)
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
        if (!m_form.Destroyed() && !kept.Path.empty())
            m_form.UnsavedText().Failed(kept.Path, kept.Title, kept.Priority, QString::fromUtf8(e.what()));
        ShowErrorBox(QString::fromUtf8(e.what()), &m_form);
    }
}

// The other version stays in the page file and is shown; what was typed here goes into a new
// page right after it.
void TOutsideChanges::keepBothVersions()
{
    m_pending = TPending::None;
    const std::string text = std::exchange(m_conflictText, {});
    if (m_form.Destroyed() || !m_form.PageList().Book())
        return;
    TPageList& pages = m_form.PageList();
    int index = -1;
    for (int i = 0; i < pages.Count() && index < 0; ++i)
        if (pages.GetFileName(i) == m_conflictFile)
            index = i;
    const std::string title = m_conflictTitle + cp932::FromUtf8("（競合）").bytes;
    m_form.PlaySound().Play(TSoundEventId::NewPage);
    m_form.PlaySound().SkipNext = true;
    // The new page comes after this one (last when the page left the book meanwhile); the page
    // list's notifications then show this page again, read from its file.
    try {
        pages.NewPage(text, index < 0 ? -1 : index + 1, title);
    } catch (...) {
        m_form.PlaySound().SkipNext = false;
        throw;
    }
    m_form.PlaySound().SkipNext = false;
    m_form.UnsavedText().Saved();
    m_form.HintLabel->setText(QStringLiteral("ほかのプログラムがこのページを書き換えたため、ここで入力した内容は「%1」に保存しました。")
                                  .arg(FromCp(title)));
    Rewatch();
}

void TOutsideChanges::keepInFirstBook(const TKeptPage& page)
{
    TBookList& books = m_form.BookList();
    TPageList& open = m_form.PageList();
    if (m_form.Destroyed() || books.Count() == 0)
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
    if (m_form.UnsavedText().PagePath() == page.Path)
        m_form.UnsavedText().Saved();
    m_form.cBookList->SetItemIndex(0);
    m_form.cBookListChangeIndex();
    m_form.cPageList->SetItemIndex(index);
    m_form.HintLabel->setText(QStringLiteral("ブックがほかで削除されたため、書き込み中のページを「%1」ブックに残しました。")
                                  .arg(FromCp(first.Title)));
    Rewatch();
}

void TOutsideChanges::BookJoined()
{
    if (m_bookQueued)
        return;
    m_bookQueued = true;
    QTimer::singleShot(0, this, [this] { m_form.Safely([this] { reloadBook(); }); });
}

void TOutsideChanges::LibraryJoined()
{
    if (m_libraryQueued)
        return;
    m_libraryQueued = true;
    QTimer::singleShot(0, this, [this] { m_form.Safely([this] { reloadLibrary(); }); });
}

// The book is read again — written first, which joins what changed here with what changed there
// (an engine may have replaced our write with the other side's) — and the page that was
// selected stays selected where it still is.
void TOutsideChanges::reloadBook()
{
    m_bookQueued = false;
    TPageList& pages = m_form.PageList();
    TBookData* book = pages.Book();
    if (!book || m_form.Destroyed())
        return;
    const int selected = m_form.SelectedPage();
    const std::string name = selected >= 0 ? pages.GetFileName(selected) : std::string();
    pages.JoinConflictCopies();
    m_form.LoadBookInPageList(*book);
    for (int i = 0; i < pages.Count(); ++i)
        if (pages.GetFileName(i) == name)
            m_form.cPageList->SetItemIndex(i);
    Rewatch();
}

void TOutsideChanges::reloadLibrary()
{
    m_libraryQueued = false;
    TBookList& books = m_form.BookList();
    if (m_form.Destroyed())
        return;
    const TBookData* open = m_form.PageList().Book();
    const std::string name = open ? open->FileName : std::string();
    // A page written here within the same few seconds (or with text not saved yet) was written
    // without the other side knowing: if its book was removed there, the page stays, in the
    // first book.
    std::optional<TKeptPage> writing;
    if (m_form.Notebook().WritingActivePage(m_form.UnsavedText().Pending(), m_sameTimeSeconds))
        writing = ActivePageNow();
    m_form.SetReloadingLibrary(true);
    try {
        // Written first: joins this side's changes with the other's (see reloadBook).
        books.JoinConflictCopies();
        books.Save();
        books.Reload();
    } catch (...) {
        m_form.SetReloadingLibrary(false);
        throw;
    }
    if (writing && open && !m_form.PageList().Book()) {
        m_form.SetReloadingLibrary(false);
        keepInFirstBook(*writing);
        return;
    }
    int index = 0;
    for (int i = 0; i < books.Count(); ++i)
        if (books.GetFileName(i) == name)
            index = i;
    m_form.cBookList->SetItemIndex(std::min(index, books.Count() - 1));
    m_form.SetReloadingLibrary(false);
    // Opens the selected book unless it is the open one.
    m_form.cBookListChangeIndex();
    Rewatch();
}

void TOutsideChanges::OpenConflictFiles()
{
    const int index = m_form.SelectedPage();
    if (index < 0)
        return;
    TPageList& pages = m_form.PageList();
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
        m_form.cPageList->SetItemIndex(index + 1);
}

}  // namespace kavio::qt
