#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavio {

// What the headers of a book's pages gave (title, priority and the file's identity), kept on
// this machine so that opening a large book reads one file instead of every page's header. An
// entry stands for its page only while the page file's stamp (fs::FileStamp: device, inode,
// size and modification time) is the one the header was read with; any rewrite of the page, by
// Kavio or another program, makes it stale.
//
// The cache is a file of its own per book in a folder of this machine ($XDG_CACHE_HOME/kavio/
// titles), never in the personal folder, which may be synchronised with other machines whose
// stamps mean nothing here. A cache file that is missing, damaged or written for another book
// counts as empty; writing it is best effort, as it only saves time.
class TTitleCache {
public:
    struct TEntry {
        std::string Path;  // the page file
        std::string Stamp;
        std::string Identity;
        std::string Title;
        int Priority = 3;
        bool operator==(const TEntry&) const = default;
    };

    // The cache of the book file `bookPath` in `folder`, read from there; with an empty folder
    // it holds nothing and Save() writes nothing.
    TTitleCache(const std::string& folder, const std::string& bookPath);

    // The entry of the page file `pagePath` if it was read with `stamp`; null otherwise (and for
    // an empty stamp: a missing file). `row` is the page's place in the book, where its entry
    // is looked for first: entries are kept in the book's order. Safe to call from several
    // threads at once (the lookup by path is built when the cache is read).
    const TEntry* Find(size_t row, const std::string& pagePath, const std::string& stamp) const;

    // Replaces every entry: the pages of the book as they were just read, in its order. A page
    // changed in the last seconds is left out: file times are coarser than the clock, and a
    // second change of the same size within one tick would keep its stamp. Such a page is read
    // again next time.
    void Assign(std::vector<TEntry> entries);

    // Writes the cache when its entries changed. Never throws.
    void Save() const;

    // The file that holds the cache of `bookPath` in `folder`.
    static std::string FilePath(const std::string& folder, const std::string& bookPath);

private:
    std::string Serialize() const;
    bool Parse(const std::string& bytes);

    std::string m_folder;
    std::string m_bookPath;
    std::vector<TEntry> m_entries;
    std::unordered_map<std::string_view, size_t> m_rows;  // entry by page path
    bool m_changed = false;
};

}  // namespace kavio
