#include "storage/active_page.h"

#include "base/codepage.h"
#include "base/file_system.h"
#include "base/trace.h"
#include "storage/page_details.h"
#include "storage/page_list.h"
#include "storage/reserved_files.h"

#include <string_view>

namespace kavio {
namespace {

constexpr std::string_view kClipPrefix = "clipfile:";
constexpr int kMaxMark = 15;

// Puts the marks of `details` on the first display rows of their lines. Entries whose line or
// mark is not a whole number, whose line lies beyond the text, or whose mark the editor cannot
// hold are skipped. As with GetRowMark, the first entry for a line gives its mark.
void ApplyRowMarks(const TPageDetails& details, MemoPadPort& memo)
{
    const int lineCount = memo.LineCount();
    for (const std::string& entry : details.RowMarks) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos)
            continue;
        const long line = ParseInteger(std::string_view(entry).substr(0, eq), -1);
        if (line < 0 || line >= lineCount)
            continue;
        const long mark = ParseInteger(GetKeyValue(details.RowMarks, std::to_string(line)), -1);
        if (mark < 0 || mark > kMaxMark)
            continue;
        memo.AddRowMark(memo.FirstRowOfLine(static_cast<int>(line)), static_cast<int>(mark));
    }
}

}  // namespace

TActivePage::TActivePage(const TPageList& pages, MemoPadPort& memo, MainWindowPort& window)
    : m_pages(pages), m_memo(memo), m_window(window)
{
}

void TActivePage::Load(TPageData& page, TPageLoad how)
{
    TraceSeparator();
    Trace("ページを読み込み(" + cp932::ToUtf8(page.Title) + ")");
    TimerStart("読み込み時間");

    Loading = true;
    m_memo.BeginUpdate();
    bool editorTouched = false;
    try {
        m_memo.RefreshStatus();
        const std::string path = m_pages.GetFullPath(page.FileName);
        std::vector<std::string> reserved = m_pages.ReservedFilePaths();
        CheckPageFile(m_pages, path);
        // The stamp is taken before the file is read: a change made meanwhile shows as a
        // different stamp the next time, never as a kept document that hides it.
        const std::string stamp = fs::FileStamp(path);
        TPageDetails details;
        if (!details.LoadHeader(path))
            throw EFileFormatError(HeaderNotClosedMessage(path));

        editorTouched = true;
        // The same file shown again unchanged (its book was read back) is still the one
        // written here a moment ago.
        if (stamp != m_stamp || path != m_stampPath)
            m_wasWritten = false;
        m_stamp = stamp;
        m_stampPath = path;
        m_checkedReserved = std::move(reserved);
        m_header = details.Header;
        m_kind = details.Kind;
        if (!m_memo.ShowDocument(path, how == TPageLoad::Remembered ? stamp : std::string())) {
            details.LoadFromFile(path);
            m_memo.Clear();
            m_memo.SetLines(details.Body);
            ApplyRowMarks(details, m_memo);
            m_memo.SetDocumentStamp(stamp);
        }
        m_clips.clear();
        m_window.ShowClipFiles(m_clips);
        m_window.ShowPageTitle(GetKeyValue(details.Header, "Title"));
        m_memo.SetModified(false);

        const std::string personal = m_pages.PersonalFolder();
        for (const std::string& colon : details.ColonLines) {
            if (!colon.starts_with(kClipPrefix))
                continue;
            const std::string name = colon.substr(kClipPrefix.size());
            m_clips.push_back(name.find(fs::kDelimiter) != std::string::npos ? name : personal + name);
        }
        m_window.ShowClipFiles(m_clips);
        m_window.UpdateClipListHeight();
        Page = &page;
    } catch (...) {
        // The editor may now hold part of this page: it must not be saved as the previous one.
        if (editorTouched)
            Page = nullptr;
        FinishLoad();
        throw;
    }
    FinishLoad();
    TimerStop("読み込み時間");
}

void TActivePage::FinishLoad()
{
    struct ClearLoading {
        bool& loading;
        ~ClearLoading() { loading = false; }
    } clearLoading{Loading};
    m_memo.EndUpdate();
    // Loading is still set here, so the controller's change handler writes nothing.
    m_memo.DoChange(this);
}

std::string TActivePage::StoredClipName(const std::string& path, const std::string& personal)
{
    // File names on this system are case-sensitive, so the folder is compared exactly: a bare
    // name is always resolved in the personal folder itself. A file in a sub-folder keeps its
    // full path, since a stored name with a delimiter is read back as a full path.
    if (path.size() > personal.size() && path.starts_with(personal)
        && path.find(fs::kDelimiter, personal.size()) == std::string::npos)
        return path.substr(personal.size());
    return path;
}

bool TActivePage::ChangedOutside() const
{
    return Page && fs::FileStamp(m_pages.GetFullPath(Page->FileName)) != m_stamp;
}

double TActivePage::SecondsSinceWrite() const
{
    if (!m_wasWritten)
        return 1e9;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_written).count();
}

bool TActivePage::FileExists() const
{
    return Page && fs::FileExists(m_pages.GetFullPath(Page->FileName));
}

void TActivePage::AddClipFile(const std::string& path)
{
    m_clips.push_back(path);
    m_window.ShowClipFiles(m_clips);
}

void TActivePage::RemoveClipFile(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_clips.size())
        return;
    m_clips.erase(m_clips.begin() + index);
    m_window.ShowClipFiles(m_clips);
}

void TActivePage::TakeHeader(const std::string& path, const std::string& current, TPageDetails& details)
{
    // The file as this page last left it: what it holds is known, and it was found to be
    // neither outside the trusted folders nor a reserved file, which the set of reserved files
    // (book files, the book list, the settings) still says.
    if (!current.empty() && current == m_stamp && path == m_stampPath) {
        std::vector<std::string> reserved = m_pages.ReservedFilePaths();
        if (reserved == m_checkedReserved) {
            details.Header = m_header;
            details.Kind = m_kind;
            return;
        }
    }
    std::vector<std::string> reserved = m_pages.ReservedFilePaths();
    CheckPageFile(m_pages, path);
    // Reading the present file's header keeps its other header lines and its kind; the body is
    // the editor's, so it is not read. A header that never ends throws here, before anything
    // is written.
    if (!details.LoadHeader(path))
        throw EFileFormatError(HeaderNotClosedMessage(path));
    // A file changed elsewhere since it was read here (a synchronised folder, another editor)
    // is never written over: the owner keeps both versions.
    if (!current.empty() && !m_stamp.empty() && current != m_stamp)
        throw EPageConflict("ページファイルがほかのプログラムによって変更されています: " + cp932::ToUtf8(path));
    m_checkedReserved = std::move(reserved);
}

TPageSaved TActivePage::Save(TMissingPageFile missing)
{
    if (!Page)
        return TPageSaved::Written;
    Trace("ディスク書き込み(" + cp932::ToUtf8(Page->Title) + ")");
    TimerStart("書き込み時間");

    const std::string path = m_pages.GetFullPath(Page->FileName);
    // The stamp is taken before the header is examined, so a change in between is found too.
    // Another Kavio writing in the same folder holds the folder's lock for its check and write
    // as this one does, so its write lands either before this check (and is found) or after
    // this write (and finds this one).
    const fs::FolderLock lock(fs::ExtractFilePath(path));
    const std::string current = fs::FileStamp(path);
    TPageDetails details;
    TakeHeader(path, current, details);
    if (details.Kind == fkMissing) {
        if (missing == TMissingPageFile::Keep)
            return TPageSaved::Missing;
        details.Kind = fkHeaded;
    }

    if (!details.Header.empty() && details.Header.front() != kPageMarker)
        details.Header.clear();
    if (details.Header.empty())
        details.Header.emplace_back(kPageMarker);
    SetKeyValue(details.Header, "Title", Page->Title);
    SetKeyValue(details.Header, "Priority", std::to_string(Page->Priority));

    details.ColonLines.clear();
    const std::string personal = m_pages.PersonalFolder();
    for (const std::string& clip : m_clips)
        details.ColonLines.push_back(std::string(kClipPrefix) + StoredClipName(clip, personal));

    details.RowMarks.clear();
    constexpr uint16_t kStoredMarks = (1u << kMarkSuspended) | (1u << kMarkFinished);
    for (int line = m_memo.NextMarkedLine(0, kStoredMarks); line >= 0;
         line = m_memo.NextMarkedLine(line + 1, kStoredMarks)) {
        const uint16_t marks = m_memo.RowMarkSet(m_memo.FirstRowOfLine(line));
        if (marks & (1u << kMarkSuspended))
            details.SetRowMark(line, kMarkSuspended);
        else if (marks & (1u << kMarkFinished))
            details.SetRowMark(line, kMarkFinished);
    }

    details.SaveToFile(path, m_memo.GetLines());
    m_stamp = fs::FileStamp(path);
    m_stampPath = path;
    m_header = details.Kind == fkHeaded ? details.HeaderAsWritten() : details.Header;
    m_kind = details.Kind;
    m_written = std::chrono::steady_clock::now();
    m_wasWritten = true;
    m_memo.SetDocumentStamp(m_stamp);
    m_memo.SetModified(false);
    TimerStop("書き込み時間");
    return TPageSaved::Written;
}

}  // namespace kavio
