#include "app/outside_changes.h"

#include "app/kavio_form.h"
#include "base/codepage.h"
#include "base/file_system.h"
#include "controls/index_list_box.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/file_watch.h"
#include "desktop/play_sound.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/name_merge.h"
#include "storage/page_details.h"
#include "storage/page_list.h"

#include <QTimer>

#include <algorithm>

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
    m_form.m_bookList->SetSameTimeSeconds(seconds);
    m_form.m_pageList->SetSameTimeSeconds(seconds);
}

void TOutsideChanges::Rewatch()
{
    std::vector<std::string> paths;
    if (m_form.m_bookList)
        paths.push_back(m_form.m_bookList->ListFileName());
    if (m_form.m_pageList && m_form.m_pageList->Book())
        paths.push_back(m_form.m_pageList->SyncedPath());
    if (m_form.m_activePage && m_form.m_activePage->Page)
        paths.push_back(m_form.m_pageList->GetFullPath(m_form.m_activePage->Page->FileName));
    m_watch->Watch(paths);
}

void TOutsideChanges::fileChanged(const std::string& path)
{
    if (m_form.m_destroyed || !m_form.m_bookList)
        return;
    // A folder's change reaches every watched file in it: a copy a synchronisation engine left
    // beside the book or the list comes this way too.
    if (path == m_form.m_bookList->ListFileName()) {
        if (m_form.m_bookList->ChangedOutside() || !ConflictCopies(path).empty())
            LibraryJoined();
        return;
    }
    TPageList& pages = *m_form.m_pageList;
    if (pages.Book() && path == pages.SyncedPath()) {
        if (pages.ChangedOutside() || !ConflictCopies(path).empty())
            BookJoined();
        return;
    }
    TActivePage& active = *m_form.m_activePage;
    if (!active.Page || path != pages.GetFullPath(active.Page->FileName) || m_conflictPending ||
        active.Loading || !active.ChangedOutside() || !fs::FileExists(path))
        return;
    // A version from elsewhere that comes soon after a write here was most likely made at the
    // same time, not on top of ours: a synchronisation engine may even have replaced ours with
    // it. Both are kept then; otherwise it is simply the newer page.
    if (active.SecondsSinceWrite() < m_sameTimeSeconds)
        PageConflict();
    else
        reloadPageInPlace();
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
    TPageData& page = *m_form.m_activePage->Page;
    m_form.m_activePage->Load(page, TPageLoad::Reread);
    // The other machine may have given the page another title or priority.
    TPageDetails details;
    const std::string path = m_form.m_pageList->GetFullPath(page.FileName);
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

void TOutsideChanges::PageConflict()
{
    if (m_conflictPending)
        return;
    TPageData* page = m_form.m_activePage->Page;
    if (!page)
        return;
    // Taken now: a book or library read back before the new page is made shows the page from
    // its file, and the text typed here would be gone from the pad.
    m_conflictPending = true;
    m_conflictText = m_form.MemoPad->TextCp();
    m_conflictFile = page->FileName;
    m_conflictTitle = page->Title;
    QTimer::singleShot(0, this, [this] { m_form.Safely([this] { keepBothVersions(); }); });
}

// The other version stays in the page file and is shown; what was typed here goes into a new
// page right after it.
void TOutsideChanges::keepBothVersions()
{
    m_conflictPending = false;
    const std::string text = std::exchange(m_conflictText, {});
    if (m_form.m_destroyed || !m_form.m_pageList->Book())
        return;
    TPageList& pages = *m_form.m_pageList;
    int index = -1;
    for (int i = 0; i < pages.Count() && index < 0; ++i)
        if (pages.GetFileName(i) == m_conflictFile)
            index = i;
    const std::string title = m_conflictTitle + cp932::FromUtf8("（競合）").bytes;
    m_form.m_playSound->Play("OnNewPage");
    m_form.m_playSound->SkipNext = true;
    // The new page comes after this one (last when the page left the book meanwhile); the page
    // list's notifications then show this page again, read from its file.
    pages.NewPage(text, index < 0 ? -1 : index + 1, title);
    m_form.m_playSound->SkipNext = false;
    m_form.HintLabel->setText(QStringLiteral("ほかのプログラムがこのページを書き換えたため、ここで入力した内容は「%1」に保存しました。")
                                  .arg(FromCp(title)));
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
    TPageList& pages = *m_form.m_pageList;
    TBookData* book = pages.Book();
    if (!book || m_form.m_destroyed)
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
    TBookList& books = *m_form.m_bookList;
    if (m_form.m_destroyed)
        return;
    const TBookData* open = m_form.m_pageList->Book();
    const std::string name = open ? open->FileName : std::string();
    m_form.m_reloadingLibrary = true;
    try {
        // Written first: joins this side's changes with the other's (see reloadBook).
        books.JoinConflictCopies();
        books.Save();
        books.Reload();
    } catch (...) {
        m_form.m_reloadingLibrary = false;
        throw;
    }
    int index = 0;
    for (int i = 0; i < books.Count(); ++i)
        if (books.GetFileName(i) == name)
            index = i;
    m_form.cBookList->SetItemIndex(std::min(index, books.Count() - 1));
    m_form.m_reloadingLibrary = false;
    // Opens the selected book unless it is the open one.
    m_form.cBookListChangeIndex();
    Rewatch();
}

void TOutsideChanges::OpenConflictFiles()
{
    const int index = m_form.SelectedPage();
    if (index < 0)
        return;
    TPageList& pages = *m_form.m_pageList;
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
