#include "storage/page_list.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "base/trace.h"
#include "config/file_naming.h"
#include "storage/book_details.h"
#include "storage/book_list.h"
#include "config/ini_file.h"
#include "storage/page_details.h"
#include "storage/name_merge.h"
#include "storage/reserved_files.h"
#include "storage/title_cache.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>
#include <stdexcept>

namespace kavio {
namespace {

[[noreturn]] void ThrowNoBook()
{
    throw EKavioError("ブックが開かれていません。");
}

uint8_t ReadPriority(const Lines& header)
{
    return static_cast<uint8_t>(ParseInteger(GetKeyValue(header, "Priority"), 3) & 0xFF);
}

}  // namespace

TPageList::TPageList(TBookList* bookList, std::string personalDir)
    : m_bookList(bookList), m_ownPersonalDir(std::move(personalDir))
{
}

std::string TPageList::PersonalFolder() const
{
    if (m_bookList)
        return m_bookList->PersonalFolder();
    return m_ownPersonalDir.empty() ? std::string() : fs::IncludeTrailingDelimiter(m_ownPersonalDir);
}

std::string TPageList::BookDirectory() const
{
    if (!m_book)
        ThrowNoBook();
    return GetBookDirectory(*m_book, PersonalFolder());
}

std::string TPageList::BookFilePath(const TBookData& book) const
{
    if (m_bookList)
        return m_bookList->GetFullPath(book.FileName);
    if (book.FileName.find(fs::kDelimiter) != std::string::npos)
        return book.FileName;
    return PersonalFolder() + book.FileName;
}

TTrustedFolders& TPageList::Trusted() const
{
    if (m_bookList)
        return m_bookList->Trusted();
    const std::string personal = PersonalFolder();
    if (m_ownTrusted.PersonalFolder() != personal)
        m_ownTrusted.SetPersonalFolder(personal);
    return m_ownTrusted;
}

std::string TPageList::GetFullPath(const std::string& name) const
{
    if (name.find(fs::kDelimiter) != std::string::npos)
        return name;
    return BookDirectory() + name;
}

std::string TPageList::GetStoredName(const std::string& path) const
{
    if (fs::ExtractFilePath(path) == BookDirectory())
        return fs::ExtractFileName(path);
    return path;
}

int TPageList::Add(std::unique_ptr<TPBDataBase> record)
{
    if (!dynamic_cast<TPageData*>(record.get()))
        throw std::invalid_argument("TPageList holds page records only");
    return TPBBase::Add(std::move(record));
}

std::unique_ptr<TPageData> TPageList::ExtractPage(int index)
{
    return std::unique_ptr<TPageData>(static_cast<TPageData*>(Extract(index).release()));
}

void TPageList::LoadBook(TBookData* book)
{
    TraceSeparator();
    if (OnBookChanging) {
        TPageListEvent handler = OnBookChanging;
        handler(*this);
    }
    TraceFmt("ブックを読み込み(%s)", book->Title.c_str());
    TimerStart("ブック読み込み時間");
    m_book = book;
    try {
        LoadFromFile(BookFilePath(*book));
        if (AutoCreate && Count() == 0)
            AddNew();
    } catch (...) {
        TimerStop("ブック読み込み時間");
        throw;
    }
    TimerStop("ブック読み込み時間");
    if (OnBookChanged) {
        TPageListEvent handler = OnBookChanged;
        handler(*this);
    }
}

namespace {

// What a page's header gives its row; a problem leaves the title empty and the priority 3. With a
// title cache, the page file's stamp (taken before its header is read, so that a change made
// meanwhile leaves the entry stale) and identity, for the cache's next entry.
struct THeaderRead {
    std::string Title;
    int Priority = 3;
    std::string Problem;
    std::string Stamp;
    std::string Identity;
};

void ReadPageHeaders(const std::vector<std::string>& paths, const TReservedFiles& reserved,
                     const TTrustedFolders& trusted, const TTitleCache* cache, std::vector<THeaderRead>& out,
                     size_t begin, size_t end)
{
    TPageDetails page;
    TTrustedFolders::TBatch inside(trusted);
    for (size_t i = begin; i < end; ++i) {
        const std::string& fullPath = paths[i];
        try {
            // A page from elsewhere is not even opened; its file's name stands for its title, so
            // that its row shows which it is.
            if (!inside.Contains(fullPath)) {
                out[i].Title = fs::ExtractFileName(fullPath);
                out[i].Priority = 3;
                out[i].Problem = TTrustedFolders::OutsideMessage(fullPath);
                continue;
            }
            if (cache) {
                out[i].Stamp = fs::FileStamp(fullPath);
                if (const TTitleCache::TEntry* entry = cache->Find(i, fullPath, out[i].Stamp)) {
                    if (reserved.Contains(fullPath, entry->Identity))
                        throw EKavioError(ReservedPageMessage(fullPath));
                    out[i].Title = entry->Title;
                    out[i].Priority = entry->Priority;
                    out[i].Identity = entry->Identity;
                    continue;
                }
            }
            // The header is read first (reading is harmless) so the file's identity comes from
            // the file opened, not from a second look at the path.
            const bool complete = page.LoadHeader(fullPath, &out[i].Identity);
            if (reserved.Contains(fullPath, out[i].Identity))
                throw EKavioError(ReservedPageMessage(fullPath));
            out[i].Title = GetKeyValue(page.Header, "Title");
            out[i].Priority = ReadPriority(page.Header);
            if (!complete)
                out[i].Problem = HeaderNotClosedMessage(fullPath);
        } catch (const std::exception& e) {
            out[i].Title.clear();
            out[i].Priority = 3;
            out[i].Problem = e.what();
        }
    }
}

// The headers of a large book are read by two threads: each page is a file of its own, and the
// time goes into opening and reading them one by one.
std::vector<THeaderRead> ReadPageHeaders(const std::vector<std::string>& paths, const TReservedFiles& reserved,
                                         const TTrustedFolders& trusted, const TTitleCache* cache)
{
    constexpr size_t kPagesForAThread = 256;
    std::vector<THeaderRead> out(paths.size());
    const size_t half = paths.size() / 2;
    if (paths.size() < 2 * kPagesForAThread || std::thread::hardware_concurrency() < 2) {
        ReadPageHeaders(paths, reserved, trusted, cache, out, 0, paths.size());
        return out;
    }
    std::thread second;
    try {
        second = std::thread([&] { ReadPageHeaders(paths, reserved, trusted, cache, out, half, paths.size()); });
    } catch (const std::system_error&) {
        ReadPageHeaders(paths, reserved, trusted, cache, out, half, paths.size());  // no thread to be had
    }
    ReadPageHeaders(paths, reserved, trusted, cache, out, 0, half);
    if (second.joinable())
        second.join();
    return out;
}

// The next cache: every page read without a problem from a file that is there. A page whose
// file could not be read, or only in part, is read again at every load, so its problem is
// reported every time.
void UpdateTitleCache(TTitleCache& cache, const std::vector<std::string>& paths,
                      const std::vector<THeaderRead>& headers)
{
    std::vector<TTitleCache::TEntry> entries;
    entries.reserve(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const THeaderRead& read = headers[i];
        if (read.Problem.empty() && !read.Stamp.empty() && !read.Identity.empty())
            entries.push_back({paths[i], read.Stamp, read.Identity, read.Title, read.Priority});
    }
    cache.Assign(std::move(entries));
    cache.Save();
}

}  // namespace

void TPageList::LoadFromFile(const std::string& path)
{
    m_loadProblems.clear();
    BeginUpdate();
    try {
        TBookDetails book;
        // Taken before reading: a change made meanwhile is found by the next write.
        TTrustedFolders& trusted = Trusted();
        trusted.Refresh();
        std::string stamp;
        std::string bytes;
        try {
            // Neither a book file from elsewhere nor a book whose folder lies elsewhere is read.
            trusted.Check(path);
            if (m_book && !m_book->Directory.empty() &&
                !trusted.Contains(fs::IncludeTrailingDelimiter(m_book->Directory)))
                throw EOutsideTrustedFolders(BookFolderOutsideMessage(path, m_book->Directory));
            stamp = fs::FileStamp(path);
            bytes = ListFileBytes(path);
            book.LoadFromFile(path);
            if (m_book && m_book->HeaderUnread && book.Kind == fkHeaded)
                TakeHeader(book, path);
        } catch (...) {
            // Without its page names the book must not stay open: writing it now would replace
            // its book file with a list of the wrong pages, or of none.
            ClearItems();
            m_book = nullptr;
            throw;
        }
        m_syncedPath = path;
        m_syncedStamp = stamp;
        m_syncedBytes = bytes;
        m_syncedNames = book.Body;
        m_outsideChangePending = false;
        const TReservedFiles reserved(*this);
        std::vector<std::string> paths;
        paths.reserve(book.Body.size());
        for (const std::string& line : book.Body)
            paths.push_back(GetFullPath(line));
        std::optional<TTitleCache> cache;
        if (!m_titleCacheFolder.empty())
            cache.emplace(m_titleCacheFolder, path);
        const std::vector<THeaderRead> headers =
            ReadPageHeaders(paths, reserved, trusted, cache ? &*cache : nullptr);
        if (cache)
            UpdateTitleCache(*cache, paths, headers);
        ClearItems();
        m_items.reserve(book.Body.size());
        for (size_t i = 0; i < book.Body.size(); ++i) {
            auto record = std::make_unique<TPageData>();
            record->Priority = headers[i].Priority;
            record->Title = headers[i].Title;
            if (!headers[i].Problem.empty())
                m_loadProblems.push_back({paths[i], headers[i].Problem});
            record->FileName = std::move(book.Body[i]);
            Add(std::move(record));
        }
        FindConflictFiles();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// The library could not read this book's header: the record takes it from the book file just
// read, before its folder resolves the pages and before anything writes the book.
void TPageList::TakeHeader(const TBookDetails& book, const std::string& path)
{
    const std::string directory = GetKeyValue(book.Header, "Directory");
    if (!directory.empty() && !Trusted().Contains(fs::IncludeTrailingDelimiter(directory))) {
        m_book->Refusal = BookFolderOutsideMessage(path, directory);
        throw EOutsideTrustedFolders(m_book->Refusal);
    }
    m_book->Title = GetKeyValue(book.Header, "Title");
    m_book->Directory = directory;
    m_book->LastIndex = static_cast<int32_t>(ParseInteger(GetKeyValue(book.Header, "LastIndex"), 0));
    m_book->ShortCut = TextToShortCut(GetKeyValue(book.Header, "ShortCut"));
    m_book->HeaderUnread = false;
}

// A synchronisation program keeps both versions of a file changed on two machines at once as
// "name.sync-conflict-DATE-TIME-DEVICE.ext" beside it.
void TPageList::FindConflictFiles()
{
    std::vector<std::string> folders;
    for (const auto& item : m_items) {
        const std::string folder = fs::ExtractFilePath(GetFullPath(item->FileName));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end() && Trusted().Contains(folder))
            folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        std::vector<std::string> names;
        try {
            names = fs::ListFiles(folder, "*.sync-conflict-*");
        } catch (const std::exception&) {
            continue;
        }
        for (const std::string& name : names) {
            const size_t mark = name.find(".sync-conflict-");
            const size_t dot = name.rfind('.');
            const std::string page = name.substr(0, mark) + (dot > mark ? name.substr(dot) : std::string());
            for (int i = 0; i < Count(); ++i) {
                if (GetFullPathOf(i) == folder + page)
                    Pages(i).ConflictFiles.push_back(GetStoredName(folder + name));
            }
        }
    }
}

bool TPageList::ChangedOutside() const
{
    return m_book && !m_syncedPath.empty() && ListFileChanged(m_syncedPath, m_syncedStamp, m_syncedBytes);
}

bool TPageList::JoinConflictCopies()
{
    if (!m_book || m_syncedPath.empty())
        return false;
    return JoinConflictCopiesOf(
        m_syncedPath,
        [this](const std::string& copy) {
            // A copy that is a link to a file elsewhere is not read (and stays where it is).
            Trusted().Check(copy);
            return TBookDetails(copy).Body;
        },
        [](const std::string& name) {
            auto record = std::make_unique<TPageData>();
            record->FileName = name;
            record->Priority = 3;
            return record;
        });
}

void TPageList::SaveToFile(const std::string& path)
{
    if (!m_book)
        ThrowNoBook();
    Trusted().Check(path);
    TraceFmt("ディスク書き込み(%s)", m_book->Title.c_str());
    TimerStart("ブック書き込み時間");
    int index = m_book->LastIndex;
    if (OnNeedPageIndex) {
        TNeedPageIndexEvent handler = OnNeedPageIndex;
        handler(*this, index);
    }
    TBookDetails details;
    details.Header.emplace_back(kBookMarker);
    SetKeyValue(details.Header, "Title", m_book->Title);
    SetKeyValue(details.Header, "Directory", m_book->Directory);
    SetKeyValue(details.Header, "LastIndex", std::to_string(index));
    SetKeyValue(details.Header, "ShortCut", ShortCutToText(m_book->ShortCut));
    details.Body.reserve(m_items.size());
    for (const auto& item : m_items)
        details.Body.push_back(item->FileName);
    const Lines ours = details.Body;
    // A book file changed elsewhere since it was read here (a synchronised folder): both lists
    // are joined, so no page added or removed there is lost by this write.
    const bool synced = path == m_syncedPath;
    bool joined = false;
    {
        // Held from the comparison to the new stamp: see TActivePage::Save.
        const fs::FolderLock lock(fs::ExtractFilePath(path));
        if (synced) {
            const std::string stamp = fs::FileStamp(path);
            if (!stamp.empty() && (m_outsideChangePending || stamp != m_syncedStamp)) {
                try {
                    const Lines theirs = TBookDetails(path).Body;
                    const Lines merged = MergeNames(JoinBase(m_syncedNames, theirs), details.Body, theirs);
                    joined = merged != details.Body;
                    details.Body = merged;
                } catch (const std::exception&) {
                    // A book file that cannot be read is replaced by the list as it is here.
                }
            }
        }
        details.SaveToFile(path);
        if (synced) {
            m_recentNames.Written(m_syncedNames, ours);
            m_syncedStamp = fs::FileStamp(path);
            m_syncedBytes = ListFileBytes(path);
            m_outsideChangePending = m_outsideChangePending || joined;
            // Until the book is read back, the names from before stay the base of the next join.
            if (!m_outsideChangePending)
                m_syncedNames = details.Body;
        }
    }
    TimerStop("ブック書き込み時間");
    if (joined && OnOutsideChange) {
        TPageListEvent handler = OnOutsideChange;
        handler(*this);
    }
}

void TPageList::Save()
{
    if (m_book)
        SaveToFile(GetFullPath(m_book->FileName));
}

std::vector<std::string> TPageList::ReservedFilePaths() const
{
    std::vector<std::string> paths;
    const std::string personal = PersonalFolder();
    if (m_bookList) {
        paths.reserve(static_cast<size_t>(m_bookList->Count()) + 5);
        for (int i = 0; i < m_bookList->Count(); ++i)
            paths.push_back(m_bookList->GetFullPathOf(i));
        paths.push_back(m_bookList->ListFileName());
    }
    if (m_book && !m_book->FileName.empty()) {
        paths.push_back(BookFilePath(*m_book));
        paths.push_back(GetFullPath(m_book->FileName));
    }
    if (!personal.empty()) {
        paths.push_back(personal + "BookFileList.lst");
        paths.push_back(personal + "Kavio.ini");
    }
    if (!DefaultIniFile.empty())
        paths.push_back(DefaultIniFile);
    return paths;
}

void TPageList::Delete(int index)
{
    CheckIndex(index);
    const std::string path = GetFullPathOf(index);
    if (!Trusted().Contains(path) || TReservedFiles(*this).Contains(path)) {
        Extract(index);
        return;
    }
    TPBBase::Delete(index);
}

int TPageList::InsertPage(int at, std::unique_ptr<TPageData> page)
{
    const int index = at < 0 || at > Count() ? Count() : at;
    m_items.insert(m_items.begin() + index, std::move(page));
    try {
        Save();
    } catch (...) {
        m_items.erase(m_items.begin() + index);
        throw;
    }
    DoChangeCount();
    DoChange();
    return index;
}

int TPageList::NewPage(const std::string& text, int at, const std::string& givenTitle)
{
    Trusted().Check(BookDirectory());
    const std::string path = MakeRandomFileName(BookDirectory(), "mem", ".memo");
    TPageDetails details;
    std::string title = givenTitle.empty() ? "名称未設定"_sj : givenTitle;
    if (givenTitle.empty() && OnNeedDefaultTitle) {
        TNeedDefaultTitleEvent handler = OnNeedDefaultTitle;
        handler(*this, title);
    }
    auto record = std::make_unique<TPageData>();
    record->FileName = GetStoredName(path);
    record->Title = title;
    record->Priority = 3;
    details.Header.emplace_back(kPageMarker);
    SetKeyValue(details.Header, "Title", title);
    SetKeyValue(details.Header, "Priority", "3");
    details.Body = SplitLines(text);

    // Both files are written before any handler hears of the page: a handler that selects it
    // finds its file, and a failed write (a full disk) leaves nothing behind.
    details.SaveToFile(path);
    const int index = at < 0 || at > Count() ? Count() : at;
    m_items.insert(m_items.begin() + index, std::move(record));
    try {
        Save();
    } catch (...) {
        m_items.erase(m_items.begin() + index);
        try {
            fs::RemoveFile(path);
        } catch (const EKavioError&) {
            // The write's error is the one the user needs; a stray page file lists in no book.
        }
        throw;
    }
    TraceFmt("%s 追加", m_items[index]->FileName.c_str());
    DoChangeCount();
    DoChange();
    return index;
}

}  // namespace kavio
