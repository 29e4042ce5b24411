#pragma once

#include "base/line_file.h"
#include "config/trusted_folders.h"
#include "storage/book_data.h"
#include "storage/pb_base.h"

#include <memory>
#include <string>

namespace kavio {

class TPageList;

// "BookFileList.lst" names one book a line: thousands of books fit. Every book is a file whose
// header is read at start, and every page opened checks against all of them.
inline constexpr uint64_t kMaxListFileSize = uint64_t(256) << 10;

// The library: every book, in the order of "BookFileList.lst" in the personal folder. Book
// names are stored bare for book files directly in the personal folder, as full paths otherwise.
class TBookList : public TPBBase {
public:
    // Loads the library of `personalDir` and, when it is empty, creates a first book. A list file
    // that exists but cannot be read is thrown, before anything is created or written.
    // `trusted`: the folders besides `personalDir` whose files the library may name (its
    // personal folder is set to `personalDir`).
    TBookList(TPageList* pageList, const std::string& personalDir, TTrustedFolders trusted = TTrustedFolders());

    TPageList* PageList() const { return m_pageList; }
    void SetPageList(TPageList* pageList) { m_pageList = pageList; }
    // The personal folder this library lives in, with a trailing "/".
    const std::string& PersonalFolder() const { return m_personalDir; }
    // The title of books made from now on (a setting): "名称未設定" until it is set.
    void SetDefaultTitle(std::string title) { m_defaultTitle = std::move(title); }
    // The folders whose files the library, its books and their pages may name on this machine;
    // a book outside them is listed with its Refusal and never opened, written or trashed.
    TTrustedFolders& Trusted() { return m_trusted; }
    const TTrustedFolders& Trusted() const { return m_trusted; }
    // Reads the book's header again (after its folder became trusted): its title, folder, last
    // index, shortcut and refusal. Raises OnChange.
    void RereadBook(int index);
    // PersonalFolder() + "BookFileList.lst".
    std::string ListFileName() const;
    // The personal folder moved to `personalDir`: the page list is left without a book or pages, and the
    // list and every book's header are read again from there (the events are raised as for
    // LoadFromFile). Nothing is created or written.
    void Relocate(const std::string& personalDir);

    // Creates a book file in `directory` (the personal folder or a trusted folder, ending with "/"; any
    // other is refused with EOutsideTrustedFolders),
    // appends its record and writes the list file naming it; returns the new index. Both files
    // are written before any event: when either write fails, the book file is removed again, the
    // record dropped, no event raised and the error thrown.
    int NewBook(const std::string& directory);
    int AddBook(std::unique_ptr<TBookData> book) { return Add(std::move(book)); }
    std::unique_ptr<TBookData> ExtractBook(int index);
    TBookData& Books(int index) const { return static_cast<TBookData&>(Items(index)); }

    // Reads the list file and each book file's header. A book file that is missing, plain,
    // unreadable or without "[EOH]" still gets a record, so its line survives the next write;
    // the last two are listed in LoadProblems(). So is a book whose file or folder lies outside
    // the trusted folders: its file is not read (its title is its file name) and it carries its
    // Refusal.
    void LoadFromFile(const std::string& path) override;
    void SaveToFile(const std::string& path) override;
    int Add(std::unique_ptr<TPBDataBase> record) override;
    int AddNew() override { return NewBook(m_personalDir); }
    // A book refused on this machine (its Refusal, or a file outside the trusted folders) loses
    // only its record; its file stays.
    void Delete(int index) override;
    std::string GetFullPath(const std::string& name) const override;
    std::string GetStoredName(const std::string& path) const override;
    void Save() override;

    // A write of the list file found it changed by another program and joined both lists
    // (MergeNames): the owner reads the library again (Reload) to see the books from there.
    TNotifyEvent OnOutsideChange;
    // Whether the list file was changed by another program since it was last read or written.
    bool ChangedOutside() const;
    // Books that copies of the list file left by a synchronisation engine list and the library
    // does not, whose files are there, are added (see TPageList::JoinConflictCopies).
    bool JoinConflictCopies();
    // Reads the list file again. Books still listed keep their records (the open book stays
    // open), new ones are read, the others leave the library (a page list whose book left is
    // left without a book). Raises OnChangeCount and OnChange.
    void Reload();

protected:
    // A book that leaves the library leaves the page list without a book, before any event, so
    // no handler sees the page list pointing at a freed record.
    void RecordRemoved() override;

private:
    enum class ListWrite { lwNow, lwLater };
    // NewBook; with lwLater the list file is not written (the constructor's first book).
    int CreateBook(const std::string& directory, ListWrite list);

    std::unique_ptr<TBookData> ReadBook(std::string name, TTrustedFolders::TBatch* batch = nullptr);

    TPageList* m_pageList = nullptr;
    std::string m_personalDir;
    std::string m_defaultTitle;
    TTrustedFolders m_trusted;
    // The list file as it was last read or written here (see TPageList).
    mutable std::string m_syncedStamp;
    std::string m_syncedBytes;
    Lines m_syncedNames;
    bool m_outsideChangePending = false;
};

}  // namespace kavio
