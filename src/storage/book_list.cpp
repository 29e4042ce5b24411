#include "storage/book_list.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "base/trace.h"
#include "base/line_file.h"
#include "config/file_naming.h"
#include "storage/book_details.h"
#include "storage/name_merge.h"
#include "storage/page_list.h"

#include <algorithm>
#include <stdexcept>

namespace kavio {

TBookList::TBookList(TPageList* pageList, const std::string& personalDir, TTrustedFolders trusted)
    : m_pageList(pageList),
      m_personalDir(fs::IncludeTrailingDelimiter(personalDir)),
      m_defaultTitle("名称未設定"_sj),
      m_trusted(std::move(trusted))
{
    m_trusted.SetPersonalFolder(m_personalDir);
    LoadFromFile(ListFileName());
    // No handler is assigned yet: the first book is written now, the list file when the owner
    // first saves the list, once it is ready for everything that start-up brings.
    if (AutoCreate && Count() == 0)
        CreateBook(m_personalDir, ListWrite::lwLater);
}

std::string TBookList::ListFileName() const
{
    return m_personalDir + "BookFileList.lst";
}

void TBookList::Relocate(const std::string& personalDir)
{
    // The open book's record is freed by the reload; its pages go with it, so that nothing
    // asks for a page of a book that is not open.
    if (m_pageList)
        m_pageList->CloseBook();
    m_personalDir = fs::IncludeTrailingDelimiter(personalDir);
    m_recentNames.Clear();
    m_trusted.SetPersonalFolder(m_personalDir);
    LoadFromFile(ListFileName());
}

namespace {

// The names of the list file; the system never writes blank lines, they name no book.
Lines ListNames(const std::string& path)
{
    Lines lines;
    if (fs::FileExists(path))
        lines = ReadLines(path, kMaxListFileSize);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}

}  // namespace

std::unique_ptr<TBookData> TBookList::ReadBook(std::string name, TTrustedFolders::TBatch* batch)
{
    auto book = std::make_unique<TBookData>();
    const std::string fullPath = GetFullPath(name);
    // A book file from elsewhere is never read; its name stands for its title.
    if (!(batch ? batch->Contains(fullPath) : m_trusted.Contains(fullPath))) {
        book->Title = fs::ExtractFileName(fs::ExcludeTrailingDelimiter(fullPath));
        book->Refusal = TTrustedFolders::OutsideMessage(fullPath);
        m_loadProblems.push_back({fullPath, book->Refusal});
        book->FileName = std::move(name);
        return book;
    }
    try {
        TBookDetails details;
        const bool complete = details.LoadHeader(fullPath);
        book->Title = GetKeyValue(details.Header, "Title");
        book->Directory = GetKeyValue(details.Header, "Directory");
        book->LastIndex = static_cast<int32_t>(ParseInteger(GetKeyValue(details.Header, "LastIndex"), 0));
        book->ShortCut = TextToShortCut(GetKeyValue(details.Header, "ShortCut"));
        if (!complete)
            m_loadProblems.push_back({fullPath, HeaderNotClosedMessage(fullPath)});
    } catch (const std::exception& e) {
        m_loadProblems.push_back({fullPath, e.what()});
        book->HeaderUnread = true;
    }
    // The folder its pages are read from and made in.
    if (!book->Directory.empty() && !m_trusted.Contains(fs::IncludeTrailingDelimiter(book->Directory))) {
        book->Refusal = BookFolderOutsideMessage(fullPath, book->Directory);
        m_loadProblems.push_back({fullPath, book->Refusal});
    }
    book->FileName = std::move(name);
    return book;
}

void TBookList::RereadBook(int index)
{
    CheckIndex(index);
    m_trusted.Refresh();
    const size_t problems = m_loadProblems.size();
    std::unique_ptr<TBookData> book = ReadBook(GetFileName(index));
    m_loadProblems.resize(problems);
    auto& record = static_cast<TBookData&>(*m_items[static_cast<size_t>(index)]);
    record.Title = book->Title;
    record.Directory = book->Directory;
    record.LastIndex = book->LastIndex;
    record.ShortCut = book->ShortCut;
    record.Refusal = book->Refusal;
    record.HeaderUnread = book->HeaderUnread;
    DoChange();
}

void TBookList::LoadFromFile(const std::string& path)
{
    m_loadProblems.clear();
    m_trusted.Refresh();
    BeginUpdate();
    try {
        m_trusted.Check(path);
        const std::string stamp = fs::FileStamp(path);
        const std::string bytes = ListFileBytes(path);
        Lines names = ListNames(path);
        if (path == ListFileName()) {
            m_syncedStamp = stamp;
            m_syncedBytes = bytes;
            m_syncedNames = names;
            m_outsideChangePending = false;
        }
        ClearItems();
        m_items.reserve(names.size());
        TTrustedFolders::TBatch batch(m_trusted);
        for (std::string& name : names)
            AddBook(ReadBook(std::move(name), &batch));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TBookList::Reload()
{
    const std::string path = ListFileName();
    m_trusted.Refresh();
    m_trusted.Check(path);
    const std::string stamp = fs::FileStamp(path);
    const std::string bytes = ListFileBytes(path);
    const Lines names = ListNames(path);
    m_loadProblems.clear();
    std::vector<std::unique_ptr<TPBDataBase>> books;
    books.reserve(names.size());
    for (const std::string& name : names) {
        auto kept = std::find_if(m_items.begin(), m_items.end(),
                                 [&name](const auto& item) { return item && item->FileName == name; });
        if (kept != m_items.end())
            books.push_back(std::move(*kept));
        else
            books.push_back(ReadBook(name));
    }
    // What was not taken over left the library.
    for (const auto& left : m_items)
        if (left && m_pageList && m_pageList->Book() == left.get())
            m_pageList->SetBook(nullptr);
    m_items = std::move(books);
    m_syncedStamp = stamp;
    m_syncedBytes = bytes;
    m_syncedNames = names;
    m_outsideChangePending = false;
    DoChangeCount();
    DoChange();
}

bool TBookList::JoinConflictCopies()
{
    return JoinConflictCopiesOf(
        ListFileName(),
        [this](const std::string& copy) {
            // A copy that is a link to a file elsewhere is not read (and stays where it is).
            m_trusted.Check(copy);
            return ListNames(copy);
        },
        [this](const std::string& name) { return ReadBook(name); });
}

bool TBookList::ChangedOutside() const
{
    return ListFileChanged(ListFileName(), m_syncedStamp, m_syncedBytes);
}

void TBookList::SaveToFile(const std::string& path)
{
    m_trusted.Check(path);
    Lines lines;
    lines.reserve(m_items.size());
    for (const auto& item : m_items)
        lines.push_back(item->FileName);
    const Lines ours = lines;
    // A list changed elsewhere since it was read here is joined with ours (see TPageList).
    const bool synced = path == ListFileName();
    bool joined = false;
    {
        // Held from the comparison to the new stamp: see TActivePage::Save.
        const fs::FolderLock lock(fs::ExtractFilePath(path));
        if (synced) {
            const std::string stamp = fs::FileStamp(path);
            if (!stamp.empty() && (m_outsideChangePending || stamp != m_syncedStamp)) {
                try {
                    const Lines theirs = ListNames(path);
                    const Lines merged = MergeNames(JoinBase(m_syncedNames, theirs), lines, theirs);
                    joined = merged != lines;
                    lines = merged;
                } catch (const std::exception&) {
                    // A list that cannot be read is replaced by the list as it is here.
                }
            }
        }
        // Unchanged, the list is not written again (see TBookDetails::SaveToFile).
        fs::WriteFileAtomicIfChanged(path, JoinLines(lines));
        if (synced) {
            m_recentNames.Written(m_syncedNames, ours);
            m_syncedStamp = fs::FileStamp(path);
            m_syncedBytes = ListFileBytes(path);
            m_outsideChangePending = m_outsideChangePending || joined;
            if (!m_outsideChangePending)
                m_syncedNames = lines;
        }
    }
    if (joined && OnOutsideChange) {
        TNotifyEvent handler = OnOutsideChange;
        handler(*this);
    }
}

int TBookList::Add(std::unique_ptr<TPBDataBase> record)
{
    if (!dynamic_cast<TBookData*>(record.get()))
        throw std::invalid_argument("TBookList holds book records only");
    return TPBBase::Add(std::move(record));
}

std::unique_ptr<TBookData> TBookList::ExtractBook(int index)
{
    return std::unique_ptr<TBookData>(static_cast<TBookData*>(Extract(index).release()));
}

std::string TBookList::GetFullPath(const std::string& name) const
{
    if (name.find(fs::kDelimiter) != std::string::npos)
        return name;
    return m_personalDir + name;
}

std::string TBookList::GetStoredName(const std::string& path) const
{
    if (fs::ExtractFilePath(path) == m_personalDir)
        return fs::ExtractFileName(path);
    return path;
}

void TBookList::Save()
{
    SaveToFile(ListFileName());
}

void TBookList::Delete(int index)
{
    CheckIndex(index);
    if (!Books(index).Refusal.empty() || !m_trusted.Contains(GetFullPathOf(index))) {
        Extract(index);
        return;
    }
    TPBBase::Delete(index);
}

void TBookList::RecordRemoved()
{
    if (m_pageList)
        m_pageList->SetBook(nullptr);
}

int TBookList::NewBook(const std::string& directory)
{
    return CreateBook(directory, ListWrite::lwNow);
}

int TBookList::CreateBook(const std::string& directory, ListWrite list)
{
    m_trusted.Check(directory);
    const std::string path = MakeRandomFileName(directory, "mem", ".book");
    TBookDetails details;
    details.Header.emplace_back(kBookMarker);
    SetKeyValue(details.Header, "Title", m_defaultTitle);
    SetKeyValue(details.Header, "Directory", directory);
    SetKeyValue(details.Header, "LastIndex", "0");

    auto book = std::make_unique<TBookData>();
    book->FileName = GetStoredName(path);
    book->Title = m_defaultTitle;
    book->Directory = directory == m_personalDir ? std::string() : directory;
    book->LastIndex = 0;
    book->ShortCut = 0;
    // The book file and then the list naming it are written before any handler hears of the
    // book: a failed write (a full disk) leaves the list, "BookFileList.lst" and the folder as
    // they were.
    details.SaveToFile(path);
    m_items.push_back(std::move(book));
    try {
        if (list == ListWrite::lwNow)
            Save();
    } catch (...) {
        m_items.pop_back();
        try {
            fs::RemoveFile(path);
        } catch (const EKavioError&) {
            // The write's error is the one the user needs; a stray book file is in no library.
        }
        throw;
    }
    TraceFmt("%s 追加", m_items.back()->FileName.c_str());
    const int index = Count() - 1;
    DoChangeCount();
    DoChange();
    return index;
}

}  // namespace kavio
