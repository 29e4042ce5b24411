/*
 * Turns UTF-8 import results into new books and pages of the library, storing titles and texts as
 * code-page bytes and reporting what could not be kept or written. WriteImport goes book by book:
 * it checks the library limit, makes and titles the book, saves it, then adds each page through
 * AddImportedPage, which passes title and text through StoreImportedText. Once Stopped holds a
 * reason, the page loop and then the book loop end.
 */
#include "exchange/import_writer.h"

#include "base/codepage.h"
#include "base/error.h"
#include "exchange/text_decoding.h"
#include "storage/book_list.h"
#include "storage/page_list.h"

#include <algorithm>

namespace kavio {
namespace {

std::string LostMessage(const std::vector<char32_t>& lost)
{
    return "シフト JIS で保存できない文字を「?」に置き換えました: " + DescribeCharacters(lost);
}

}  // namespace

TStoredText StoreImportedText(std::string_view utf8)
{
    cp932::EncodeResult encoded = cp932::FromUtf8(utf8);
    return {std::move(encoded.bytes), std::move(encoded.unencodable)};
}

std::vector<char32_t> AddImportedPage(TPageList& pages, const TImportedPage& page)
{
    TStoredText title = StoreImportedText(page.Title);
    TStoredText text = StoreImportedText(page.Text);
    pages.NewPage(text.Bytes, -1, title.Bytes);
    // The title's lost characters come first, then the text's, so the message names them in page
    // order.
    title.Lost.insert(title.Lost.end(), text.Lost.begin(), text.Lost.end());
    return title.Lost;
}

std::string DescribeCharacters(const std::vector<char32_t>& characters, size_t most)
{
    std::vector<char32_t> seen;
    std::string out;
    for (char32_t c : characters) {
        // Repeats are skipped before the limit check, so they never take a place.
        if (std::find(seen.begin(), seen.end(), c) != seen.end())
            continue;
        // Checked before adding, so the ellipsis appears only when a further distinct character
        // exists: a, b, a, c with most = 2 gives "a b …", while a, b alone give "a b".
        if (seen.size() == most) {
            out += " …";
            break;
        }
        seen.push_back(c);
        if (!out.empty())
            out += ' ';
        AppendUtf8(out, c);
    }
    return out;
}

TImportWriteReport WriteImport(const TImportResult& result, TBookList& books, const TImportOptions& options)
{
    TImportWriteReport report;
    report.Problems = result.Problems;
    // Counts every imported page, so pages later refused by the page limit are in the total and
    // are counted as done too.
    const size_t total = result.PageCount();
    size_t done = 0;
    for (const TImportedBook& imported : result.Books) {
        if (imported.Pages.empty())
            continue;
        // The library's count includes its existing books, so the limit is on the whole library.
        if (books.Count() >= options.MaxBooks) {
            report.Stopped = "ブックの数が上限 (" + std::to_string(options.MaxBooks) + ") に達したため、「" +
                             imported.Title + "」から後は取り込めませんでした";
            break;
        }
        const TStoredText title = StoreImportedText(imported.Title);
        int index;
        try {
            index = books.NewBook(books.PersonalFolder());
        } catch (const EKavioError& e) {
            report.Stopped = "ブック「" + imported.Title + "」を作れませんでした: " + e.what();
            break;
        }
        books.SetTitle(index, title.Bytes);
        // The title problem is filed under the first page's source; the empty check above keeps
        // front() valid.
        if (!title.Lost.empty())
            report.Problems.push_back({imported.Pages.front().Source, TExchangeProblem::TKind::Altered,
                                       "ブック「" + imported.Title + "」の題名: " + LostMessage(title.Lost)});
        TPageList pages(&books);
        pages.SetBook(&books.Books(index));
        int made = 0;
        try {
            pages.Save();  // the book file takes its title at once, whatever comes after
        } catch (const EKavioError& e) {
            // No break here: the page loop sees Stopped first and adds nothing, and the book is
            // still counted below.
            report.Stopped = "ブック「" + imported.Title + "」を書き込めませんでした: " + e.what();
        }
        for (const TImportedPage& page : imported.Pages) {
            if (!report.Stopped.empty())
                break;
            // An over-limit page is listed as not written and the loop goes on to the next page.
            if (pages.Count() >= options.MaxPagesPerBook) {
                report.Problems.push_back({page.Source, TExchangeProblem::TKind::NotWritten,
                                           "ブック「" + imported.Title + "」のページ数が上限 (" +
                                               std::to_string(options.MaxPagesPerBook) + ") に達しました"});
            } else {
                try {
                    const std::vector<char32_t> lost = AddImportedPage(pages, page);
                    if (!lost.empty())
                        report.Problems.push_back({page.Source, TExchangeProblem::TKind::Altered, LostMessage(lost)});
                } catch (const EKavioError& e) {
                    report.Problems.push_back({page.Source, TExchangeProblem::TKind::NotWritten, e.what()});
                    report.Stopped = std::string("ページを書き込めなかったため、取り込みを中止しました: ") + e.what();
                    break;
                }
                ++made;
            }
            if (options.Progress && !options.Progress(++done, total)) {
                report.Stopped = "取り込みを中止しました";
                break;
            }
        }
        // A book whose first page could not be written stays, empty: removing it again would
        // close the book open in the window (a book leaving the library does), and its title
        // and the report tell the user where it came from.
        ++report.Books;
        // Reached also when stopping, so a book cut short is counted with the pages it got.
        report.Pages += made;
        report.BookIndexes.push_back(index);
        if (!report.Stopped.empty())
            break;
    }
    return report;
}

}  // namespace kavio
