/*
 * Imports a folder tree of text and Markdown files as books of pages. ImportTextFolder checks that
 * the top folder can be listed, then Walk visits it and its sub-folders depth first. Walk turns
 * each file with a text name into a page through ReadTextPage, which decodes the file and takes
 * its title from MarkdownTitle or the file's stem. Anything passed over or damaged on the way is
 * appended to the result's Problems instead of stopping the import. Books follow the walk order,
 * each folder's own before its sub-folders'.
 */
#include "exchange/text_folder_import.h"

#include "base/error.h"
#include "base/native_files.h"
#include "exchange/source_folder.h"
#include "exchange/text_decoding.h"

namespace kavio {
namespace {

// Folders nest at most this deep below the one imported; deeper ones are listed, not walked.
constexpr int kMaxFolderDepth = 64;
// Joins folder names in the titles of nested books: a folder "Old" inside "Work" inside "Notes"
// gives "Notes / Work / Old".
constexpr std::string_view kBookPathSeparator = " / ";

// A final LF adds no empty line and empty text gives no lines, so "a\nb\n" splits into two views
// into `text`, which must outlive them.
std::vector<std::string_view> SplitLinesView(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// False for an empty string, so a blank line is never taken for a Setext underline.
bool AllOf(std::string_view s, char c)
{
    return !s.empty() && s.find_first_not_of(c) == std::string_view::npos;
}

std::string Unquoted(std::string_view value)
{
    value = Trimmed(value);
    // Only a matching pair of quotes is removed: 'x' becomes x, while 'x" stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return OneLine(value);
}

// The text of an ATX heading line ("## Title ##"), or nothing.
std::optional<std::string> AtxHeading(std::string_view line)
{
    line = Trimmed(line);
    size_t level = 0;
    while (level < line.size() && line[level] == '#')
        ++level;
    // One to six "#" followed by a blank or the line's end: "#tag" and "####### x" are no heading,
    // while a lone "#" is one with empty text.
    if (level == 0 || level > 6 || (level < line.size() && line[level] != ' ' && line[level] != '\t'))
        return std::nullopt;
    std::string_view text = Trimmed(line.substr(level));
    // A closing run of "#" after a blank belongs to the markup.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '#')
        --end;
    // The "#" run is markup only after a blank or when nothing else is left, so "C#" keeps its "#"
    // and "Title ##" becomes "Title".
    if (end == 0 || text[end - 1] == ' ' || text[end - 1] == '\t')
        text = Trimmed(text.substr(0, end));
    return OneLine(text);
}

void Walk(const std::string& folder, const std::string& title, int depth, TImportResult& result)
{
    std::vector<TSourceEntry> entries;
    // A folder that cannot be listed is recorded as unreadable and skipped with all it holds; the
    // import goes on.
    try {
        entries = ListSourceFolder(folder);
    } catch (const EKavioError& e) {
        result.Problems.push_back({folder, TExchangeProblem::TKind::Unreadable, e.what()});
        return;
    }
    TImportedBook book;
    book.Title = title;
    // Pointers into entries, which stays unchanged until the walk over the sub-folders ends.
    std::vector<const TSourceEntry*> folders;
    for (const TSourceEntry& entry : entries) {
        switch (entry.Kind) {
        case TSourceEntry::TKind::Folder:
            folders.push_back(&entry);
            break;
        case TSourceEntry::TKind::FolderLink:
            result.Problems.push_back({entry.Path, TExchangeProblem::TKind::Skipped,
                                       "フォルダへのリンクはたどりません"});
            break;
        case TSourceEntry::TKind::Dangling:
            // A dangling link is reported only when its name would have been read; others vanish
            // silently.
            if (IsTextNoteName(entry.Name))
                result.Problems.push_back({entry.Path, TExchangeProblem::TKind::Unreadable,
                                           "リンク先のファイルがありません"});
            break;
        case TSourceEntry::TKind::Other:
        // Other entries (FIFOs, devices) with a text name are handed to ReadTextPage like files,
        // which reports when they cannot be read.
        case TSourceEntry::TKind::File:
            if (!IsTextNoteName(entry.Name)) {
                result.Problems.push_back({entry.Path, TExchangeProblem::TKind::Skipped,
                                           "テキストファイル (.txt, .md) ではないので取り込みません"});
                break;
            }
            if (auto page = ReadTextPage(entry.Path, result.Problems))
                book.Pages.push_back(std::move(*page));
            break;
        }
    }
    // A folder without text pages gives no book, but its sub-folders are still walked and carry
    // its name in their titles.
    if (!book.Pages.empty())
        result.Books.push_back(std::move(book));
    for (const TSourceEntry* sub : folders) {
        // The imported folder is depth 0, so folders 64 levels below it are still read and those
        // at 65 are only listed.
        if (depth + 1 > kMaxFolderDepth) {
            result.Problems.push_back({sub->Path, TExchangeProblem::TKind::Skipped,
                                       "フォルダの階層が深すぎるので取り込みません"});
            continue;
        }
        Walk(sub->Path, title + std::string(kBookPathSeparator) + sub->Name, depth + 1, result);
    }
}

}  // namespace

bool IsTextNoteName(std::string_view name)
{
    const std::string extension = ExtensionOf(name);
    return extension == ".txt" || extension == ".text" || extension == ".md" || extension == ".markdown";
}

std::string MarkdownTitle(std::string_view text)
{
    const std::vector<std::string_view> lines = SplitLinesView(text);
    size_t i = 0;
    // Front matter: "---" on the first line, up to the next "---" or "...".
    if (!lines.empty() && Trimmed(lines[0]) == "---") {
        std::string title;
        size_t end = 1;
        for (; end < lines.size(); ++end) {
            const std::string_view line = Trimmed(lines[end]);
            if (line == "---" || line == "...")
                break;
            // Only the first "title:" that starts a line at its very first column is taken.
            if (title.empty() && lines[end].starts_with("title:"))
                title = Unquoted(lines[end].substr(6));
        }
        if (end < lines.size()) {
            if (!title.empty())
                return title;
            // A closed block without a title is passed over, and the heading is sought after it.
            i = end + 1;
        }
    }
    while (i < lines.size() && Trimmed(lines[i]).empty())
        ++i;
    if (i >= lines.size())
        return {};
    if (auto heading = AtxHeading(lines[i]))
        return *heading;
    // A Setext heading: the first line of text over a line of only "=" or only "-".
    if (i + 1 < lines.size()) {
        const std::string_view under = Trimmed(lines[i + 1]);
        if (AllOf(under, '=') || AllOf(under, '-'))
            return OneLine(lines[i]);
    }
    return {};
}

std::optional<TImportedPage> ReadTextPage(const std::string& file, TExchangeProblems& problems)
{
    TDecodedText decoded;
    try {
        // A file that cannot be read is listed as unreadable and gives no page.
        decoded = DecodeText(fs::native::ReadFile(file));
    } catch (const EKavioError& e) {
        problems.push_back({file, TExchangeProblem::TKind::Unreadable, e.what()});
        return std::nullopt;
    }
    if (decoded.Binary) {
        problems.push_back({file, TExchangeProblem::TKind::Skipped,
                            "テキストではないデータ (NUL 文字) を含むので取り込みません"});
        return std::nullopt;
    }
    // Undefined bytes do not stop the import: the page is kept with its placeholders and listed as
    // altered.
    if (decoded.UndefinedBytes > 0)
        problems.push_back({file, TExchangeProblem::TKind::Altered,
                            "UTF-8 でもシフト JIS でもないバイトが " + std::to_string(decoded.UndefinedBytes) +
                                " 個あります。文字化けしているかもしれません"});
    const std::string name = LastName(file);
    TImportedPage page;
    const std::string extension = ExtensionOf(name);
    // ExtensionOf lowers the case, so "Notes.MD" is read as Markdown too.
    if (extension == ".md" || extension == ".markdown")
        page.Title = MarkdownTitle(decoded.Text);
    // The stem is the title for plain text and for Markdown that names no title of its own.
    if (page.Title.empty())
        page.Title = OneLine(StemOf(name));
    page.Text = std::move(decoded.Text);
    page.Source = file;
    return page;
}

TImportResult ImportTextFolder(const std::string& folder)
{
    // The source must be readable at all; below it, a folder that is not is listed.
    ListSourceFolder(folder);
    // The top book takes the last name of the resolved path, or of `folder` itself when
    // fs::native::ResolvedPath returns an empty string.
    const std::string resolved = fs::native::ResolvedPath(folder);
    TImportResult result;
    Walk(folder, LastName(resolved.empty() ? folder : resolved), 0, result);
    return result;
}

}  // namespace kavio
