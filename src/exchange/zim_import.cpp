#include "exchange/zim_import.h"

#include "base/error.h"
#include "base/native_files.h"
#include "exchange/source_folder.h"
#include "exchange/text_decoding.h"
#include "exchange/text_folder_import.h"

#include <map>

namespace kavio {
namespace {

constexpr int kMaxNamespaceDepth = 64;
constexpr std::string_view kNotebookFile = "notebook.zim";
constexpr std::string_view kTitleSeparator = " / ";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The "name=" of the [Notebook] section of notebook.zim, or "".
std::string NotebookName(const std::string& folder)
{
    std::string bytes;
    try {
        bytes = fs::native::ReadFile(JoinPath(folder, kNotebookFile));
    } catch (const EKavioError&) {
        return {};
    }
    const TDecodedText decoded = DecodeText(bytes);
    bool inNotebook = false;
    size_t start = 0;
    const std::string& text = decoded.Text;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = OneLine(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.starts_with('[')) {
            inNotebook = line == "[Notebook]";
            continue;
        }
        if (inNotebook && line.starts_with("name")) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos && OneLine(line.substr(0, eq)) == "name")
                return OneLine(line.substr(eq + 1));
        }
    }
    return {};
}

// One level of the notebook: a page name -> its file and its folder of sub-pages.
struct TLevelEntry {
    const TSourceEntry* File = nullptr;
    const TSourceEntry* Folder = nullptr;
};

void Walk(const std::string& folder, const std::string& path, int depth, TImportedBook& book,
          TImportResult& result)
{
    std::vector<TSourceEntry> entries;
    try {
        entries = ListSourceFolder(folder);
    } catch (const EKavioError& e) {
        result.Problems.push_back({folder, TExchangeProblem::TKind::Unreadable, e.what()});
        return;
    }
    // Page names in the order of the file names (natural order), each with its file and folder.
    std::vector<std::string> order;
    std::map<std::string, TLevelEntry> level;
    for (const TSourceEntry& entry : entries) {
        if (depth == 0 && entry.Name == kNotebookFile)
            continue;
        std::string key;
        if (entry.Kind == TSourceEntry::TKind::Folder) {
            key = entry.Name;
        } else if (ExtensionOf(entry.Name) == ".txt" && entry.Kind != TSourceEntry::TKind::FolderLink) {
            key = StemOf(entry.Name);
        } else {
            result.Problems.push_back({entry.Path, TExchangeProblem::TKind::Skipped,
                                       entry.Kind == TSourceEntry::TKind::FolderLink
                                           ? "フォルダへのリンクはたどりません"
                                           : "ページではないファイル (添付ファイルなど) は取り込みません"});
            continue;
        }
        auto [it, added] = level.try_emplace(key);
        if (added)
            order.push_back(key);
        (entry.Kind == TSourceEntry::TKind::Folder ? it->second.Folder : it->second.File) = &entry;
    }
    for (const std::string& key : order) {
        const TLevelEntry& entry = level[key];
        const std::string name = ZimPageName(key);
        const std::string pagePath = path.empty() ? name : path + std::string(kTitleSeparator) + name;
        if (entry.File) {
            if (auto page = ReadTextPage(entry.File->Path, result.Problems)) {
                page->Text = ZimPageText(page->Text);
                const std::string heading = ZimHeading(page->Text);
                page->Title = path.empty() ? (heading.empty() ? name : heading)
                                           : path + std::string(kTitleSeparator) + (heading.empty() ? name : heading);
                book.Pages.push_back(std::move(*page));
            }
        }
        if (!entry.Folder)
            continue;
        if (depth + 1 > kMaxNamespaceDepth) {
            result.Problems.push_back({entry.Folder->Path, TExchangeProblem::TKind::Skipped,
                                       "ページの階層が深すぎるので取り込みません"});
            continue;
        }
        Walk(entry.Folder->Path, pagePath, depth + 1, book, result);
    }
}

}  // namespace

bool IsZimNotebook(const std::string& folder)
{
    return fs::native::EntryKind(JoinPath(folder, kNotebookFile)) == fs::TEntryKind::File;
}

std::string ZimPageName(std::string_view fileName)
{
    std::string name;
    for (size_t i = 0; i < fileName.size(); ++i) {
        const char c = fileName[i];
        if (c == '_') {
            name += ' ';
        } else if (c == '%' && i + 2 < fileName.size() && HexValue(fileName[i + 1]) >= 0 &&
                   HexValue(fileName[i + 2]) >= 0) {
            name += static_cast<char>(HexValue(fileName[i + 1]) * 16 + HexValue(fileName[i + 2]));
            i += 2;
        } else {
            name += c;
        }
    }
    // A name decoded into bytes that are no UTF-8 is shown as it was written.
    return IsValidUtf8(name) ? OneLine(name) : OneLine(fileName);
}

std::string ZimPageText(std::string_view text)
{
    if (!text.starts_with("Content-Type: text/x-zim-wiki"))
        return std::string(text);
    // Header lines "Key: value" up to the first blank line.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return {};
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            break;
    }
    return std::string(text.substr(start));
}

std::string ZimHeading(std::string_view pageText)
{
    size_t start = 0;
    while (start < pageText.size() && pageText[start] == '\n')
        ++start;
    size_t end = pageText.find('\n', start);
    if (end == std::string_view::npos)
        end = pageText.size();
    std::string_view line = pageText.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    size_t open = 0;
    while (open < line.size() && line[open] == '=')
        ++open;
    size_t close = 0;
    while (close < line.size() - open && line[line.size() - 1 - close] == '=')
        ++close;
    if (open < 2 || close < 2 || open + close >= line.size())
        return {};
    return OneLine(line.substr(open, line.size() - open - close));
}

TImportResult ImportZimNotebook(const std::string& folder)
{
    ListSourceFolder(folder);
    TImportResult result;
    TImportedBook book;
    book.Title = NotebookName(folder);
    if (book.Title.empty()) {
        const std::string resolved = fs::native::ResolvedPath(folder);
        book.Title = LastName(resolved.empty() ? folder : resolved);
    }
    Walk(folder, {}, 0, book, result);
    if (!book.Pages.empty())
        result.Books.insert(result.Books.begin(), std::move(book));
    return result;
}

}  // namespace kavio
