#pragma once

#include "exchange/exchange_problem.h"

#include <string>
#include <vector>

// The library as its files on disk hold it, read without changing anything and without the lists
// of the running program: what an export takes out. Page and book files are Shift_JIS (CP932)
// unless their header holds "Encoding=UTF-8"; then every header value and line of it is UTF-8.
namespace kavio {

inline constexpr int kMarkSuspended = 10;  // "保留"
inline constexpr int kMarkFinished = 11;   // "済"

struct TPageImage {
    std::string Title;               // UTF-8; "" for a page without one
    std::vector<std::string> Lines;  // the text, UTF-8
    std::vector<int> Marks;          // one per line: 0, kMarkSuspended or kMarkFinished
    std::string File;                // the page file, as the file system spells it
};

struct TBookImage {
    std::string Title;  // UTF-8
    std::vector<TPageImage> Pages;
    std::string File;    // the book file, as the file system spells it
    std::string Folder;  // where its bare page names lie, as the file system spells it, with "/"
};

struct TLibraryImage {
    std::vector<TBookImage> Books;
    TExchangeProblems Problems;  // files that could not be read, or not exactly
};

// A page file: header, marks and text. A plain file (no page header) is all text, told apart as
// UTF-8 or CP932 by its content. Bytes a CP932 page does not define become U+FFFD and are
// listed in `problems`. Throws EKavioError naming the file when it is missing or cannot be read
// whole (a header without "[EOH]").
TPageImage ReadPageImage(const std::string& file, TExchangeProblems& problems);

// The folders the library's files live in, resolved (links followed): the personal folder, the
// folder of every book file the list names, and every book's own folder. Pages are read only
// from inside them: book files may come from another machine and must not make an export copy
// out a file that is no page of this library (a key, a password store), whether named by a full
// path or reached through a link.
class TLibraryFolders {
public:
    // `personalDir`: code-page bytes, ending with "/". Throws EKavioError when the personal
    // folder cannot be resolved.
    explicit TLibraryFolders(const std::string& personalDir);

    // As given (code-page bytes, with "/").
    const std::string& PersonalDir() const { return m_personalDir; }
    // Resolved, as the file system spells them.
    const std::string& Personal() const { return m_personal; }
    const std::vector<std::string>& BookFolders() const { return m_bookFolders; }
    // Whether the file (as the file system spells it) lies, resolved, inside one of the folders.
    bool Contains(const std::string& file) const;

private:
    std::string m_personalDir;
    std::string m_personal;
    std::vector<std::string> m_bookFolders;
};

// Whether `path`, resolved, is `folder` (resolved) or lies inside it.
bool IsInside(const std::string& resolvedPath, const std::string& resolvedFolder);

// A book by its name in the book list (a bare name in the personal folder, else a full path),
// with each of its pages. A page that cannot be read, or lies outside the library's folders, is
// listed in `problems` and left out. Throws EKavioError when the book file cannot be read.
TBookImage ReadBookImage(const TLibraryFolders& library, const std::string& bookName, TExchangeProblems& problems);

// Every book of the library in the order of its list; books and pages that cannot be read are
// listed in Problems and left out.
TLibraryImage ReadLibraryImage(const TLibraryFolders& library);

}  // namespace kavio
