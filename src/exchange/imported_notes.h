#pragma once

#include "exchange/exchange_problem.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kavio {

// What an import read from its source, before anything is written: plain values in UTF-8, so
// that the reader of each source knows nothing of the library and the writer nothing of the
// sources.
struct TImportedPage {
    std::string Title;   // one line
    std::string Text;    // lines ended by LF (the last one may have none)
    std::string Source;  // the file it came from, as the file system spells it

    bool operator==(const TImportedPage&) const = default;
};

struct TImportedBook {
    std::string Title;
    std::vector<TImportedPage> Pages;

    bool operator==(const TImportedBook&) const = default;
};

struct TImportResult {
    std::vector<TImportedBook> Books;
    // What could not be read, or was read only in part, and why.
    TExchangeProblems Problems;

    size_t PageCount() const
    {
        size_t count = 0;
        for (const TImportedBook& book : Books)
            count += book.Pages.size();
        return count;
    }
    void Append(TImportResult&& other)
    {
        for (TImportedBook& book : other.Books)
            Books.push_back(std::move(book));
        for (TExchangeProblem& problem : other.Problems)
            Problems.push_back(std::move(problem));
    }
};

}  // namespace kavio
