#include "exchange/import_writer.h"

#include "base/codepage.h"
#include "storage/book_details.h"
#include "storage/book_list.h"
#include "storage/page_list.h"
#include "exchange_support.h"
#include "storage/storage_support.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kavio;
using namespace kavio::test;

namespace {

const std::string kPage = "; Kavio Page File";
const std::string kBook = "; Kavio Book File";

TImportResult Sample()
{
    TImportResult result;
    result.Books = {
        {"Notes",
         {{"Groceries", "日本語\nline2\n", "/src/Notes/a.md"}, {"Café 😀", "Zürich 😀\n", "/src/Notes/Café 😀.md"}}},
        {"Empty", {}},
        {"仕事", {{"a", "a", "/src/仕事/a.txt"}}},
    };
    result.Problems = {{"/src/Notes/photo.png", TExchangeProblem::TKind::Skipped, "not text"}};
    return result;
}

}  // namespace

// An import read into a library: new books after the existing one, each with its title and its
// pages in order, every file byte for byte as the commands write it; text the code page cannot
// hold is stored with "?" and the page is named in the report with what it lost.
TEST(ImportWriter, NewBooksAndPagesAreWrittenThroughTheLists)
{
    FixedNames names;
    TempDir personal;
    TBookList books(nullptr, personal.path());  // a first start: one book, "mem    1.book"
    const std::string firstBook = ReadRaw(personal / "mem    1.book");
    int listEvents = 0;
    books.OnChangeCount = [&](TPBBase&) { ++listEvents; };

    const TImportWriteReport report = WriteImport(Sample(), books);
    EXPECT_EQ(report.Books, 2);
    EXPECT_EQ(report.Pages, 3);
    EXPECT_EQ(report.BookIndexes, (std::vector<int>{1, 2}));
    EXPECT_EQ(report.Stopped, "");
    EXPECT_EQ(listEvents, 2);

    EXPECT_EQ(ReadRaw(personal / "BookFileList.lst"), Crlf({"mem    1.book", "mem    2.book", "mem    5.book"}));
    EXPECT_EQ(ReadRaw(personal / "mem    1.book"), firstBook);
    EXPECT_EQ(ReadRaw(personal / "mem    2.book"),
              Crlf({kBook, "Title=Notes", "LastIndex=0", "[EOH]", "mem    3.memo", "mem    4.memo"}));
    EXPECT_EQ(ReadRaw(personal / "mem    3.memo"),
              Crlf({kPage, "Title=Groceries", "Priority=3", "[EOH]", "日本語"_sj, "line2"}));
    // Until pages can be UTF-8, what Shift_JIS cannot hold is a "?" (and reported, below).
    EXPECT_EQ(ReadRaw(personal / "mem    4.memo"), Crlf({kPage, "Title=Caf? ?", "Priority=3", "[EOH]", "Z?rich ?"}));
    EXPECT_EQ(ReadRaw(personal / "mem    5.book"),
              Crlf({kBook, "Title=" + "仕事"_sj, "LastIndex=0", "[EOH]", "mem    6.memo"}));
    EXPECT_EQ(ReadRaw(personal / "mem    6.memo"), Crlf({kPage, "Title=a", "Priority=3", "[EOH]", "a"}));

    // The import's own problems come first, then what writing could not keep.
    ASSERT_EQ(report.Problems.size(), 2u);
    EXPECT_EQ(report.Problems[0].File, "/src/Notes/photo.png");
    EXPECT_EQ(report.Problems[1].File, "/src/Notes/Café 😀.md");
    EXPECT_EQ(report.Problems[1].Kind, TExchangeProblem::TKind::Altered);
    EXPECT_NE(report.Problems[1].Message.find(": é 😀 ü"), std::string::npos) << report.Problems[1].Message;

    // The library read again from its files has the books with their titles.
    TBookList again(nullptr, personal.path());
    ASSERT_EQ(again.Count(), 3);
    EXPECT_EQ(again.GetTitle(1), "Notes");
    EXPECT_EQ(again.GetTitle(2), "仕事"_sj);
}

// Catches a library or book filled past what the commands allow: pages past the limit are
// listed, books past it stop the import with a reason.
TEST(ImportWriter, LimitsOfBooksAndPagesAreKept)
{
    FixedNames names;
    TempDir personal;
    TBookList books(nullptr, personal.path());
    const TImportWriteReport report = WriteImport(Sample(), books, TImportOptions{2, 1, {}});
    EXPECT_EQ(books.Count(), 2);
    EXPECT_EQ(report.Books, 1);
    EXPECT_EQ(report.Pages, 1);
    EXPECT_NE(report.Stopped.find("仕事"), std::string::npos) << report.Stopped;
    ASSERT_EQ(report.Problems.size(), 2u);
    EXPECT_EQ(report.Problems[1].File, "/src/Notes/Café 😀.md");
    EXPECT_EQ(report.Problems[1].Kind, TExchangeProblem::TKind::NotWritten);
}

// Catches a cancel that is not heard, or progress that does not reach its end.
TEST(ImportWriter, ProgressIsToldAndCancelStops)
{
    FixedNames names;
    TempDir personal;
    TBookList books(nullptr, personal.path());
    std::vector<std::pair<size_t, size_t>> seen;
    TImportOptions options;
    options.Progress = [&](size_t done, size_t total) {
        seen.emplace_back(done, total);
        return true;
    };
    EXPECT_EQ(WriteImport(Sample(), books, options).Stopped, "");
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, size_t>>{{1, 3}, {2, 3}, {3, 3}}));

    options.Progress = [](size_t done, size_t) { return done < 1; };
    const TImportWriteReport cancelled = WriteImport(Sample(), books, options);
    EXPECT_EQ(cancelled.Pages, 1);
    EXPECT_EQ(cancelled.Books, 1);
    EXPECT_NE(cancelled.Stopped, "");
    EXPECT_EQ(books.Count(), 4);
}

// Catches an import on a full disk that leaves torn files, a book listing pages that are not
// there, or that goes on failing page after page: it stops at the first page that cannot be
// written, says so, and everything written before is whole.
TEST(ImportWriter, FullDiskStopsWithEverythingWrittenWhole)
{
    SmallDisk disk(std::string(), "256k");
    if (!disk.Skipped().empty())
        GTEST_SKIP() << disk.Skipped();
    FixedNames names;
    const std::string personal = disk.Root() + "personal/";
    std::filesystem::create_directory(personal);
    TBookList books(nullptr, personal);
    TImportResult result;
    result.Books.push_back({"Many", {}});
    for (int i = 0; i < 200; ++i)
        result.Books.back().Pages.push_back({"p" + std::to_string(i), std::string(3000, 'x'), "/src/" + std::to_string(i)});
    disk.Fill(8);

    const TImportWriteReport report = WriteImport(result, books);
    EXPECT_NE(report.Stopped, "");
    EXPECT_LT(report.Pages, 200);
    ASSERT_FALSE(report.Problems.empty());
    EXPECT_EQ(report.Problems.back().Kind, TExchangeProblem::TKind::NotWritten);
    EXPECT_NE(report.Problems.back().Message.find("コード：28."), std::string::npos) << report.Problems.back().Message;

    disk.FreeAll();
    // Every book the list names is there, and every page those books name is there whole.
    TBookList again(nullptr, personal);
    ASSERT_EQ(again.Count(), books.Count());
    int pages = 0;
    for (int i = 0; i < again.Count(); ++i) {
        for (const std::string& name : TBookDetails(again.GetFullPathOf(i)).Body) {
            const std::string bytes = ReadRaw(personal + name);
            EXPECT_TRUE(bytes.starts_with(kPage)) << name;
            EXPECT_TRUE(bytes.ends_with(std::string(3000, 'x') + "\r\n")) << name;
            ++pages;
        }
    }
    EXPECT_EQ(pages, report.Pages);

    for (const auto& entry : std::filesystem::directory_iterator(personal))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".kavio-tmp")) << entry.path();
}
