#pragma once

#include "base/line_file.h"
#include "config/trusted_folders.h"
#include "storage/book_data.h"
#include "storage/pb_base.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavio {

class TBookDetails;
class TBookList;

// The pages of the open book, in the order of its book file. Page names are stored bare when the
// page file lies in the book's folder, as full paths otherwise.
class TPageList : public TPBBase {
public:
    using TPageListEvent = std::function<void(TPageList& sender)>;
    using TNeedPageIndexEvent = std::function<void(TPageList& sender, int& index)>;
    using TNeedDefaultTitleEvent = std::function<void(TPageList& sender, std::string& title)>;

    // `personalDir`: the personal folder of a page list without a book list (a book list gives
    // its own).
    explicit TPageList(TBookList* bookList = nullptr, std::string personalDir = {});

    TPageListEvent OnBookChanging;  // before another book is loaded: the owner saves the open one
    TPageListEvent OnBookChanged;   // after a book was loaded
    TNeedPageIndexEvent OnNeedPageIndex;        // the page index to record in the book file
    TNeedDefaultTitleEvent OnNeedDefaultTitle;  // the title of a new page
    // A write of the book file found it changed by another program and joined both lists
    // (MergeNames): the owner reads the book again (without writing it first) to see the pages
    // that came from there.
    TPageListEvent OnOutsideChange;

    TBookList* BookList() const { return m_bookList; }
    // The personal folder with a trailing "/" (the book list's when there is one); "" for none.
    std::string PersonalFolder() const;
    void SetBookList(TBookList* bookList) { m_bookList = bookList; }
    // The open book (owned by the book list), or null.
    TBookData* Book() const { return m_book; }
    void SetBook(TBookData* book) { m_book = book; }
    // No book open and no page records, nothing written: for a library read again from another
    // folder, whose old records are about to be freed.
    void CloseBook()
    {
        m_book = nullptr;
        ClearItems();
    }

    // Makes `book` the open book and loads its pages; the open book again re-reads it. When its
    // book file cannot be read, or it or the book's folder lies outside the trusted folders
    // (EOutsideTrustedFolders), no book stays open (so nothing overwrites that file) and the
    // error is thrown.
    void LoadBook(TBookData* book);
    // Creates a page file holding `text` in the book's folder, appends its record and writes the
    // book file listing it; returns its index. The two files are written before any event is
    // raised: when either write fails, the page file is removed again, the record dropped, no
    // event raised and the error thrown, so the list, the book file and the folder are as before.
    // `at`: where the new page goes in the list (its end when -1); `title`: the page's title
    // (OnNeedDefaultTitle's when empty).
    int NewPage(const std::string& text, int at = -1, const std::string& title = {});
    int AddPage(std::unique_ptr<TPageData> page) { return Add(std::move(page)); }
    // Puts a record at `at` and writes the book file listing it (the record is taken out again
    // when the write fails); then raises OnChangeCount and OnChange.
    int InsertPage(int at, std::unique_ptr<TPageData> page);
    std::unique_ptr<TPageData> ExtractPage(int index);
    TPageData& Pages(int index) const { return static_cast<TPageData&>(Items(index)); }
    uint8_t GetPriority(int index) const { return Pages(index).Priority; }

    // Reads the book file's page names and each page's header. A page file that is missing,
    // plain, unreadable or without "[EOH]" still gets a record; the last two are listed in
    // LoadProblems(). So is a page that names a book file, the book list or a settings file
    // (TReservedFiles), and a page whose file lies outside the trusted folders (Trusted()): its
    // record keeps its line in the book file, but its file is never read, written (TActivePage
    // refuses it) or deleted (Delete only drops the record).
    void LoadFromFile(const std::string& path) override;
    // Writes the open book's book file.
    void SaveToFile(const std::string& path) override;
    int Add(std::unique_ptr<TPBDataBase> record) override;
    int AddNew() override { return NewPage({}); }
    // A page whose file is reserved (TReservedFiles) or outside the trusted folders loses only its
    // record; its file stays.
    void Delete(int index) override;
    std::string GetFullPath(const std::string& name) const override;
    std::string GetStoredName(const std::string& path) const override;
    void Save() override;

    // Whether the open book's file was changed by another program since it was last read or
    // written here.
    bool ChangedOutside() const;
    // Pages that copies of the book file left by a synchronisation engine list (ConflictCopies)
    // and this book does not, whose files are there, are added at its end and the book file is
    // written; the copies go to the trash. Whether a page was added.
    bool JoinConflictCopies();
    // Where the headers of the books' pages are cached on this machine (TTitleCache); "" (the
    // default) reads every header at every load.
    void SetTitleCacheFolder(const std::string& folder) { m_titleCacheFolder = folder; }
    // The book file's path as it was last read.
    const std::string& SyncedPath() const { return m_syncedPath; }

    // The folders whose files this list may read, write and trash: the book list's, or (without
    // one) the personal folder's alone.
    TTrustedFolders& Trusted() const;

    // The files no page may be (see TReservedFiles): the library's book files, the open book's,
    // the book list and the settings files, as full paths.
    std::vector<std::string> ReservedFilePaths() const;

private:
    std::string BookDirectory() const;
    std::string BookFilePath(const TBookData& book) const;

    void FindConflictFiles();
    void TakeHeader(const TBookDetails& book, const std::string& path);

    TBookList* m_bookList = nullptr;
    TBookData* m_book = nullptr;
    mutable TTrustedFolders m_ownTrusted;  // without a book list
    std::string m_ownPersonalDir;          // without a book list
    // The book file as it was last read or written here: its path, stamp (fs::FileStamp) and
    // page names. A write compares the stamp to find a change made elsewhere and joins the names.
    std::string m_syncedPath;
    mutable std::string m_syncedStamp;  // taken up again when only the stamp changed
    std::string m_syncedBytes;
    Lines m_syncedNames;
    bool m_outsideChangePending = false;  // joined on disk, not yet read back
    std::string m_titleCacheFolder;
};

}  // namespace kavio
