/*
 * Searches page files for a needle in code-page bytes and reports each hit with a short window of
 * its line around it. SearchPage splits a headed page at its "[EOH]" line, searches the "Title="
 * value as line -1 and then each body line. AddHits finds matches that begin and end on character
 * boundaries, folding single-byte letters when case is ignored. TLibrarySearch starts its thread
 * in the constructor. Run walks the books and then each book's page names, skipping untrusted or
 * unreadable files, hands each page's hits to m_onHits and finishes with m_onDone; m_cancelled is
 * checked before each book and each page.
 */
#include "storage/library_search.h"

#include "base/codepage.h"
#include "base/file_system.h"
#include "base/line_file.h"
#include "storage/book_details.h"
#include "storage/page_details.h"

#include <algorithm>

namespace kavio {
namespace {

// Bytes of the line kept before and after a hit in its Context; the cuts are then widened to
// character boundaries.
constexpr size_t kContextBefore = 40;
constexpr size_t kContextAfter = 80;
constexpr std::string_view kEndOfHeader = "[EOH]";

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with the single-byte letters in lower case; double-byte characters stay as they are
// (their second byte may look like a letter).
std::string Folded(std::string_view text)
{
    // CharLength is taken on the lead byte, so the folded copy keeps the original's length, and
    // any byte offset in it is the same offset in the original line; Matches relies on this.
    std::string out(text);
    for (size_t i = 0; i < out.size();) {
        const size_t length = cp932::CharLength(out, i);
        if (length == 1)
            out[i] = Lower(out[i]);
        i += length;
    }
    return out;
}

// Whether `at` is where a character begins in `line`.
bool AtBoundary(std::string_view line, size_t at)
{
    // Walks whole characters from the start: if a double-byte character straddles `at`, i steps
    // over it to at+1 and the answer is false.
    size_t i = 0;
    while (i < at)
        i += cp932::CharLength(line, i);
    return i == at;
}

// Where the needle is found in the line, at character boundaries.
std::vector<size_t> Matches(std::string_view line, std::string_view foldedLine, std::string_view needle)
{
    std::vector<size_t> found;
    // Searching again from at+1 also finds overlapping matches: "aa" in "aaa" gives 0 and 1.
    for (size_t at = foldedLine.find(needle); at != std::string_view::npos; at = foldedLine.find(needle, at + 1)) {
        if (AtBoundary(line, at) && AtBoundary(line, at + needle.size()))
            found.push_back(at);
    }
    return found;
}

void AddHits(std::vector<TSearchHit>& hits, std::string_view line, int lineIndex, const TSearchQuery& query,
             const std::string& needle)
{
    // The needle arrives already folded by SearchPage; the folded copy of the line is only built
    // when letter case is ignored.
    const std::string folded = query.CaseSensitive ? std::string() : Folded(line);
    const std::string_view haystack = query.CaseSensitive ? line : std::string_view(folded);
    for (size_t at : Matches(line, haystack, needle)) {
        TSearchHit hit;
        hit.Line = lineIndex;
        hit.Column = static_cast<int>(at);
        hit.Length = static_cast<int>(needle.size());
        // A window around the hit, cut at character boundaries.
        size_t from = at > kContextBefore ? at - kContextBefore : 0;
        while (from > 0 && !AtBoundary(line, from))
            --from;
        size_t to = std::min(line.size(), at + needle.size() + kContextAfter);
        while (to < line.size() && !AtBoundary(line, to))
            ++to;
        hit.Context = std::string(line.substr(from, to - from));
        hit.ContextColumn = static_cast<int>(at - from);
        hits.push_back(std::move(hit));
    }
}

}  // namespace

std::vector<TSearchHit> SearchPage(std::string_view bytes, const TSearchQuery& query)
{
    std::vector<TSearchHit> hits;
    if (query.Needle.empty())
        return hits;
    const std::string needle = query.CaseSensitive ? query.Needle : Folded(query.Needle);
    // A quick look first: most pages hold no hit at all.
    if (query.CaseSensitive && bytes.find(needle) == std::string_view::npos)
        return hits;
    std::string title;
    std::string_view body = bytes;
    if (bytes.starts_with(kPageMarker)) {
        const size_t end = bytes.find(std::string("\r\n") + std::string(kEndOfHeader) + "\r\n");
        if (end == std::string_view::npos)
            return hits;  // a page without a complete header is not read
        for (const std::string& line : SplitLines(bytes.substr(0, end))) {
            if (line.starts_with("Title="))
                title = line.substr(6);
        }
        // Skips "\r\n[EOH]\r\n": the five bytes of the marker and the four of its two line breaks.
        body = bytes.substr(end + kEndOfHeader.size() + 4);
    }
    // An empty title gives no hits, because the needle is never empty here.
    AddHits(hits, title, -1, query, needle);
    int lineIndex = 0;
    // CRLF, CR or LF each end a line; a final line break starts no extra empty line, and an empty
    // body has no lines.
    for (size_t start = 0; start < body.size(); ++lineIndex) {
        size_t end = body.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = body.size();
        AddHits(hits, body.substr(start, end - start), lineIndex, query, needle);
        start = end;
        if (start < body.size() && body[start] == '\r')
            ++start;
        if (start < body.size() && body[start] == '\n')
            ++start;
    }
    for (TSearchHit& hit : hits)
        hit.PageTitle = title;
    return hits;
}

// m_thread is started last in the initializer list, after the members Run reads have been set up.
TLibrarySearch::TLibrarySearch(std::vector<TSearchBook> books, TSearchQuery query, HitsHandler onHits,
                               DoneHandler onDone)
    : m_books(std::move(books)),
      m_query(std::move(query)),
      m_onHits(std::move(onHits)),
      m_onDone(std::move(onDone)),
      m_thread([this] { Run(); })
{
}

TLibrarySearch::~TLibrarySearch()
{
    // Cancel only sets the flag: join waits until Run has finished the page in hand and returned
    // from m_onDone, so both handlers must stay callable until destruction ends.
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void TLibrarySearch::Run()
{
    for (const TSearchBook& book : m_books) {
        if (m_cancelled)
            break;
        Lines pages;
        if (book.Trusted && !book.Trusted->Contains(book.File))
            continue;
        try {
            pages = TBookDetails(book.File).Body;
        } catch (const std::exception&) {
            continue;
        }
        for (const std::string& name : pages) {
            if (m_cancelled)
                break;
            if (name.empty())
                continue;
            // A name holding a path delimiter is used as it stands; a bare name is appended to the
            // book's folder.
            const std::string path = name.find(fs::kDelimiter) != std::string::npos ? name : book.Folder + name;
            if (book.Trusted && !book.Trusted->Contains(path))
                continue;
            std::vector<TSearchHit> hits;
            try {
                // An exception while reading or searching drops only this page.
                hits = SearchPage(fs::ReadFile(path), m_query);
            } catch (const std::exception&) {
                continue;  // a page that cannot be read has nothing to show
            }
            if (hits.empty())
                continue;
            // Hits are stamped with the book's data and the page name as the book lists it, not
            // the resolved path.
            for (TSearchHit& hit : hits) {
                hit.Book = book.Index;
                hit.BookTitle = book.Title;
                hit.PageFile = name;
            }
            m_onHits(std::move(hits));
        }
    }
    m_onDone(m_cancelled);
}

}  // namespace kavio
