/*
 * Imports note files written as XML into import results. ParseNote turns one note into a title,
 * plain text, notebook, template flag and creation time, with ContentText flattening the content
 * markup and ParseNoteTime reading the date. ImportNoteFiles parses each file, lists unreadable
 * and template notes as problems, groups the rest by notebook into books and orders books and
 * pages. ImportNoteFolder gathers a folder's ".note" files and passes them on with the folder's
 * name as the title for notes in no notebook.
 */
#include "exchange/note_import.h"

#include "base/error.h"
#include "base/native_files.h"
#include "exchange/source_folder.h"
#include "exchange/text_decoding.h"
#include "exchange/xml_reader.h"

#include <algorithm>
#include <map>

namespace kavio {
namespace {

constexpr std::string_view kNotebookTag = "system:notebook:";
constexpr std::string_view kTemplateTag = "system:template";

// The name without its namespace prefix: "link:url" -> "url".
std::string_view LocalName(std::string_view name)
{
    // Only the text after the first colon is kept; a name without one is returned whole.
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Note markup as plain text: lists as lines of "- " items, every other element (bold, italic,
// size, highlight, links, whatever an add-in wrote) as its text.
class ContentText {
public:
    // The text is moved out, so call it once, after the last Walk.
    std::string Take() { return std::move(m_out); }

    // Text nodes are copied as they are and every element but "list" is entered for its text, so
    // formatting leaves only its words; listDepth is only passed on to nested lists.
    void Walk(const TXmlNode& node, int listDepth)
    {
        for (const TXmlNode& child : node.Children) {
            if (child.IsText())
                m_out += child.Text;
            else if (child.Name == "list")
                List(child, listDepth);
            else
                Walk(child, listDepth);
        }
    }

private:
    // An empty output counts as a line start, so a list opening a note gets no blank line before
    // it.
    bool AtLineStart() const { return m_out.empty() || m_out.back() == '\n'; }

    void List(const TXmlNode& list, int depth)
    {
        for (const TXmlNode& item : list.Children) {
            if (item.IsText()) {
                // Nothing but the line breaks between items is expected here; anything else is kept.
                if (item.Text.find_first_not_of(" \t\n") != std::string::npos)
                    m_out += item.Text;
                continue;
            }
            // A child other than "list-item" is walked at the same depth, with no bullet.
            if (item.Name != "list-item") {
                Walk(item, depth);
                continue;
            }
            if (!AtLineStart())
                m_out += '\n';
            // Each item starts its own line, indented two spaces per level: an item of a list
            // nested in a top-level item gets "  - ", since the item is walked at depth + 1 and a
            // nested list takes that depth.
            m_out.append(static_cast<size_t>(2 * depth), ' ');
            m_out += "- ";
            Walk(item, depth + 1);
        }
        // Ends the list on a line break, so text after it starts a new line.
        if (!AtLineStart())
            m_out += '\n';
    }

    std::string m_out;
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // January and February count as the last months of the year before, putting the leap day at
    // the end of the counted year; 1970-01-01 gives y = 1969, era 4, yoe 369, doy 306, doe 135080,
    // and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    // Rounds down for negative years, so yoe stays within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string FirstLine(std::string_view text)
{
    // Without a line break, npos takes the whole text.
    const size_t end = text.find('\n');
    return OneLine(text.substr(0, end));
}

void SortPages(std::vector<std::pair<TNote, std::string>>& notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) {
        const TNote& x = a.first;
        const TNote& y = b.first;
        // Dated notes come before undated ones; equal dates and undated notes fall back to natural
        // title order, and the stable sort keeps file order for full ties.
        if (x.Created.has_value() != y.Created.has_value())
            return x.Created.has_value();
        if (x.Created && *x.Created != *y.Created)
            return *x.Created < *y.Created;
        return NaturalLess(x.Title, y.Title);
    });
}

}  // namespace

std::optional<int64_t> ParseNoteTime(std::string_view text)
{
    size_t pos = 0;
    // Reads exactly `digits` digits at pos and advances only on success.
    const auto number = [&](size_t digits, int& value) {
        if (pos + digits > text.size())
            return false;
        value = 0;
        for (size_t i = 0; i < digits; ++i) {
            const char c = text[pos + i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        pos += digits;
        return true;
    };
    const auto literal = [&](char c) {
        if (pos >= text.size() || text[pos] != c)
            return false;
        ++pos;
        return true;
    };
    int year, month, day, hour, minute, second;
    if (!number(4, year) || !literal('-') || !number(2, month) || !literal('-') || !number(2, day) ||
        !literal('T') || !number(2, hour) || !literal(':') || !number(2, minute) || !literal(':') ||
        !number(2, second))
        return std::nullopt;
    // Fields are checked one by one; second may be 60.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    int64_t micro = 0;
    if (literal('.')) {
        // Digits weigh from 100000 down, so ".5" gives 500000 microseconds; from the seventh digit
        // scale is 0, and further digits are read but add nothing.
        int64_t scale = 100000;
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            micro += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A dot with no digit after it rejects the time.
        if (pos == start)
            return std::nullopt;
    }
    // No zone, or "Z": UTC.
    int64_t offset = 0;
    if (!literal('Z') && pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh, om;
        if (!number(2, oh) || !literal(':') || !number(2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // The offset is subtracted below: "2020-01-02T03:04:05+09:00" becomes 2020-01-01T18:04:05
        // UTC, while a "-" zone adds its hours.
        offset = sign * (oh * 3600 + om * 60);
    }
    // Anything after the time or zone rejects the whole text.
    if (pos != text.size())
        return std::nullopt;
    const int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    // Microseconds since 1970-01-01 UTC.
    return seconds * 1000000 + micro;
}

TNote ParseNote(std::string_view document)
{
    const TXmlNode root = ParseXml(document);
    // Only the local name is compared, so a namespace prefix on the root is accepted.
    if (LocalName(root.Name) != "note")
        throw EXmlError("ノートのファイルではありません (ルート要素が「" + root.Name + "」です)");
    const TXmlNode* text = root.Child("text");
    const TXmlNode* content = text ? text->Child("note-content") : nullptr;
    if (!content)
        throw EXmlError("ノートの本文 (note-content) がありません");
    TNote note;
    ContentText writer;
    writer.Walk(*content, 0);
    note.Text = writer.Take();
    if (const TXmlNode* title = root.Child("title"))
        note.Title = OneLine(title->InnerText());
    // A missing or empty title is replaced by the text's first line.
    if (note.Title.empty())
        note.Title = FirstLine(note.Text);
    if (const TXmlNode* tags = root.Child("tags")) {
        for (const TXmlNode& tag : tags->Children) {
            if (tag.IsText() || tag.Name != "tag")
                continue;
            const std::string value = OneLine(tag.InnerText());
            if (value == kTemplateTag)
                note.Template = true;
            else if (value.starts_with(kNotebookTag) && note.Notebook.empty())
                note.Notebook = OneLine(value.substr(kNotebookTag.size()));
        }
    }
    if (const TXmlNode* created = root.Child("create-date"))
        note.Created = ParseNoteTime(OneLine(created->InnerText()));
    return note;
}

TImportResult ImportNoteFiles(const std::vector<std::string>& files, const std::string& bookTitle)
{
    TImportResult result;
    // Notebook name -> its notes with the files they came from; "" for notes in none.
    std::map<std::string, std::vector<std::pair<TNote, std::string>>> notebooks;
    for (const std::string& file : files) {
        TNote note;
        try {
            note = ParseNote(fs::native::ReadFile(file));
        } catch (const EXmlError& e) {
            result.Problems.push_back({file, TExchangeProblem::TKind::Unreadable,
                                       std::string("ノートとして読めません: ") + e.what()});
            continue;
        } catch (const EKavioError& e) {
            result.Problems.push_back({file, TExchangeProblem::TKind::Unreadable, e.what()});
            continue;
        }
        if (note.Template) {
            result.Problems.push_back({file, TExchangeProblem::TKind::Skipped,
                                       "新しいノートのひな形 (テンプレート) なので取り込みません"});
            continue;
        }
        // Notes of one notebook collect in file order, which the stable sort keeps for ties.
        notebooks[note.Notebook].emplace_back(std::move(note), file);
    }
    std::vector<std::string> names;
    for (const auto& [name, notes] : notebooks)
        if (!name.empty())
            names.push_back(name);
    // The map's own order is byte order, so named notebooks are re-sorted naturally; notes in no
    // notebook then go first.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    if (notebooks.count(""))
        names.insert(names.begin(), std::string());
    for (const std::string& name : names) {
        auto& notes = notebooks[name];
        SortPages(notes);
        TImportedBook book;
        // Notes in no notebook form the book titled bookTitle.
        book.Title = name.empty() ? bookTitle : name;
        for (auto& [note, file] : notes)
            book.Pages.push_back({std::move(note.Title), std::move(note.Text), file});
        result.Books.push_back(std::move(book));
    }
    return result;
}

TImportResult ImportNoteFolder(const std::string& folder)
{
    std::vector<std::string> files;
    // Only entries ending ".note" that are neither folders nor links to folders are taken.
    for (const TSourceEntry& entry : ListSourceFolder(folder))
        if (ExtensionOf(entry.Name) == ".note" && entry.Kind != TSourceEntry::TKind::Folder &&
            entry.Kind != TSourceEntry::TKind::FolderLink)
            files.push_back(entry.Path);
    const std::string resolved = fs::native::ResolvedPath(folder);
    // The book title comes from the resolved path, so "." or a link yields the real folder's name;
    // when resolving fails, the name as given is used.
    return ImportNoteFiles(files, LastName(resolved.empty() ? folder : resolved));
}

}  // namespace kavio
