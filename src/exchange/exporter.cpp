/*
 * Turns the notes read from disk into export files. ExportLibrary, ExportBook and ExportPage check
 * the target with TExportGuard before anything is made, then read the notes and render them with
 * RenderPage or RenderBookHtml. WriteBook picks names from a TFileNames shared across the target
 * folder and from a fresh one per book folder. Results gather in one TExportReport: the files
 * written, the counts, the problems, and Stopped when a write error means nothing more can be
 * written.
 */
#include "exchange/exporter.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/native_files.h"
#include "base/native_path.h"
#include "exchange/file_names.h"
#include "exchange/source_folder.h"
#include "exchange/text_decoding.h"

#include <cerrno>

namespace kavio {
namespace {

// The name and title used wherever a title comes out empty, for books, pages and file names alike.
constexpr std::string_view kUntitled = "名称未設定";

// The title a page is shown and named by: its own, else its first line of text.
std::string PageTitle(const TPageImage& page)
{
    // Tries the lines in order until one gives a non-empty title. With no page title and lines "",
    // "Shopping", the title is "Shopping"; if every line comes out empty, it is kUntitled.
    std::string title = OneLine(page.Title);
    for (size_t i = 0; title.empty() && i < page.Lines.size(); ++i)
        title = OneLine(page.Lines[i]);
    return title.empty() ? std::string(kUntitled) : title;
}

std::string BookTitle(const TBookImage& book)
{
    const std::string title = OneLine(book.Title);
    return title.empty() ? std::string(kUntitled) : title;
}

// Replaces the five characters HTML gives meaning to, so the text can stand both in element
// content and in quoted attribute values: "a<b" becomes "a&lt;b".
std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string HtmlHead(std::string_view title)
{
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escaped(title) +
           "</title>\n<style>\n"
           "body { font-family: sans-serif; max-width: 48em; margin: 2em auto; padding: 0 1em; line-height: 1.5; }\n"
           ".text { white-space: pre-wrap; overflow-wrap: anywhere; }\n"
           "</style>\n</head>\n<body>\n";
}

std::string HtmlPageText(const TPageImage& page)
{
    // All lines sit in one pre-wrap block joined by LF, so the .text rule of HtmlHead shows their
    // breaks and runs of blanks as typed.
    std::string out = "<div class=\"text\">";
    for (size_t i = 0; i < page.Lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        // Marks may be shorter than Lines; a line beyond them counts as unmarked (0). The boxes
        // are disabled, so they show the state but cannot change it.
        const int mark = i < page.Marks.size() ? page.Marks[i] : 0;
        if (mark == kMarkFinished)
            out += "<input type=\"checkbox\" checked disabled aria-label=\"済\"> ";
        else if (mark == kMarkSuspended)
            out += "<input type=\"checkbox\" disabled aria-label=\"保留\"> (保留) ";
        out += Escaped(page.Lines[i]);
    }
    out += "</div>\n";
    return out;
}

// Writes one file of the export; false when the export must stop (the report says why).
bool WriteOut(const std::string& path, const std::string& bytes, TExportReport& report)
{
    // A path enters report.Files only after its write succeeds; callers compare the size of Files
    // to learn whether the file went out.
    try {
        fs::native::WriteFileAtomic(path, bytes);
        report.Files.push_back(path);
        return true;
    } catch (const ESystemError& e) {
        report.Problems.push_back({path, TExchangeProblem::TKind::NotWritten, e.what()});
        // Nothing more can be written where these happen: stop instead of failing every file.
        if (e.code() == ENOSPC || e.code() == EDQUOT || e.code() == EROFS || e.code() == EIO) {
            // This ends the export on no space, an exceeded quota, a read-only file system or an
            // I/O error; any other system error is only listed.
            report.Stopped = e.what();
            return false;
        }
    } catch (const EKavioError& e) {
        report.Problems.push_back({path, TExchangeProblem::TKind::NotWritten, e.what()});
    }
    return true;
}

// Where an export may write: never inside the personal folder, never straight into a book's own
// folder (among its page files).
class TExportGuard {
public:
    explicit TExportGuard(const TLibraryFolders& library) : m_library(library) {}

    // Throws when files may not be written into or below `folder`.
    void CheckTarget(const std::string& folder) const
    {
        if (const std::string why = Refusal(folder); !why.empty())
            throw EKavioError(why);
    }

    // Why no file may be written straight into `folder`; "" when it may.
    std::string Refusal(const std::string& folder) const
    {
        // Compares resolved paths, so different spellings of one folder count as the same folder;
        // a path that cannot be resolved is refused.
        const std::string resolved = fs::native::ResolvedPath(folder);
        if (resolved.empty())
            return "書き出し先のフォルダを確かめられません: " + folder;
        if (IsInside(resolved, m_library.Personal()))
            return "個人用フォルダの中には書き出せません: " + folder;
        for (const std::string& book : m_library.BookFolders())
            if (resolved == book)
                return "ブックのページがあるフォルダには書き出せません: " + folder;
        return {};
    }

private:
    const TLibraryFolders& m_library;
};

// One book into `target`; false when the export must stop.
bool WriteBook(const TBookImage& book, const std::string& target, TFileNames& names, TExportFormat format,
               const TExportGuard& guard, TExportReport& report)
{
    // HTML writes one file per book straight into the target, so no book folder is made.
    if (format == TExportFormat::Html) {
        const std::string path = JoinPath(target, names.Take(BookTitle(book), ".html", kUntitled));
        if (!WriteOut(path, RenderBookHtml(book), report))
            return false;
        ++report.Books;
        report.Pages += static_cast<int>(book.Pages.size());
        return true;
    }
    // The book folder takes its name from the TFileNames shared by the whole target, so two books
    // titled alike get "Title" and "Title (2)".
    const std::string folder = JoinPath(target, names.Take(BookTitle(book), "", kUntitled));
    // The target passed its check, but a sub-folder made from a title may still resolve to a
    // refused place. That book is listed as not written and the export goes on.
    if (const std::string why = guard.Refusal(folder); !why.empty()) {
        report.Problems.push_back({folder, TExchangeProblem::TKind::NotWritten, why});
        return true;
    }
    try {
        fs::native::CreateDirectories(folder);
    } catch (const ESystemError& e) {
        report.Problems.push_back({folder, TExchangeProblem::TKind::NotWritten, e.what()});
        // The errors that stop WriteOut stop the export here as well; any other failure costs only
        // this book.
        if (e.code() == ENOSPC || e.code() == EDQUOT || e.code() == EROFS || e.code() == EIO) {
            report.Stopped = e.what();
            return false;
        }
        return true;
    }
    TFileNames pageNames;
    for (const TPageImage& page : book.Pages) {
        const std::string path = JoinPath(folder, pageNames.Take(PageTitle(page), ExportExtension(format), kUntitled));
        // WriteOut also returns true after a failure it only listed, so the page counts only when
        // Files grew.
        const size_t written = report.Files.size();
        if (!WriteOut(path, RenderPage(page, format), report))
            return false;
        if (report.Files.size() > written)
            ++report.Pages;
    }
    ++report.Books;
    return true;
}

}  // namespace

std::string_view ExportExtension(TExportFormat format)
{
    switch (format) {
    case TExportFormat::Markdown:
        return ".md";
    case TExportFormat::Text:
        return ".txt";
    case TExportFormat::Html:
        return ".html";
    }
    return ".txt";
}

std::string MarkdownTaskLine(std::string_view line, int mark)
{
    if (mark != kMarkFinished && mark != kMarkSuspended)
        return std::string(line);
    size_t at = 0;
    // Leading blanks and tabs are kept as the indent, so a nested item keeps its depth.
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    const std::string_view indent = line.substr(0, at);
    std::string_view rest = line.substr(at);
    std::string bullet = "- ";
    // A bullet "-", "*" or "+" with a blank after it is kept. Otherwise a number of at most nine
    // digits with "." or ")" and a blank is kept, as in "12. ". Any other line gets "- ".
    if (rest.size() >= 2 && (rest[0] == '-' || rest[0] == '*' || rest[0] == '+') && rest[1] == ' ') {
        bullet = std::string(rest.substr(0, 2));
        rest.remove_prefix(2);
    } else {
        size_t digits = 0;
        while (digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits > 0 && digits + 1 < rest.size() && (rest[digits] == '.' || rest[digits] == ')') &&
            rest[digits + 1] == ' ') {
            bullet = std::string(rest.substr(0, digits + 2));
            rest.remove_prefix(digits + 2);
        }
    }
    // A box the line already has is dropped so the mark's box replaces it. With the finished mark,
    // "  * [ ] milk" becomes "  * [x] milk", and "1. [x]" alone becomes "1. [x] ".
    for (std::string_view box : {"[ ]", "[x]", "[X]"}) {
        if (rest == box) {
            rest = {};
            break;
        }
        if (rest.starts_with(box) && rest.size() > 3 && rest[3] == ' ') {
            rest.remove_prefix(4);
            break;
        }
    }
    const std::string_view state = mark == kMarkFinished ? "[x] " : "[ ] (保留) ";
    return std::string(indent) + bullet + std::string(state) + std::string(rest);
}

std::string RenderPage(const TPageImage& page, TExportFormat format)
{
    if (format == TExportFormat::Html) {
        const std::string title = PageTitle(page);
        return HtmlHead(title) + "<h1>" + Escaped(title) + "</h1>\n" + HtmlPageText(page) + "</body>\n</html>\n";
    }
    std::string out;
    // Every line, the last included, is followed by LF, so an empty page gives an empty file.
    for (size_t i = 0; i < page.Lines.size(); ++i) {
        if (format == TExportFormat::Markdown)
            out += MarkdownTaskLine(page.Lines[i], i < page.Marks.size() ? page.Marks[i] : 0);
        else
            out += page.Lines[i];
        out += '\n';
    }
    return out;
}

std::string RenderBookHtml(const TBookImage& book)
{
    const std::string title = BookTitle(book);
    std::string out = HtmlHead(title) + "<h1>" + Escaped(title) + "</h1>\n";
    if (!book.Pages.empty()) {
        out += "<nav>\n<ol>\n";
        // Anchors are numbered by position from 1, not made from titles, so pages with equal
        // titles still link to their own sections.
        for (size_t i = 0; i < book.Pages.size(); ++i)
            out += "<li><a href=\"#page-" + std::to_string(i + 1) + "\">" + Escaped(PageTitle(book.Pages[i])) +
                   "</a></li>\n";
        out += "</ol>\n</nav>\n";
    }
    for (size_t i = 0; i < book.Pages.size(); ++i) {
        out += "<section id=\"page-" + std::to_string(i + 1) + "\">\n<h2>" + Escaped(PageTitle(book.Pages[i])) +
               "</h2>\n" + HtmlPageText(book.Pages[i]) + "</section>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

std::string ExportFileName(const TPageImage& page, TExportFormat format)
{
    // Gives the same name WriteBook gives the first page of that title in a folder, without the
    // numbering TFileNames adds for repeats.
    return SafeFileName(PageTitle(page), kUntitled) + std::string(ExportExtension(format));
}

TExportReport ExportLibrary(const std::string& personalDir, const std::string& target, TExportFormat format)
{
    const TLibraryFolders folders(personalDir);
    const TExportGuard guard(folders);
    // Runs before the library is read or any folder made, so a refused target throws with nothing
    // written.
    guard.CheckTarget(target);
    TLibraryImage library = ReadLibraryImage(folders);
    TExportReport report;
    report.Problems = std::move(library.Problems);
    // An exception from making the target folder is not caught here and reaches the caller.
    fs::native::CreateDirectories(target);
    TFileNames names;
    // The loop ends as soon as WriteBook reports a stop; the books after it are not tried.
    for (const TBookImage& book : library.Books)
        if (!WriteBook(book, target, names, format, guard, report))
            break;
    return report;
}

TExportReport ExportBook(const std::string& personalDir, const std::string& bookName, const std::string& target,
                         TExportFormat format)
{
    const TLibraryFolders folders(personalDir);
    const TExportGuard guard(folders);
    guard.CheckTarget(target);
    TExportReport report;
    const TBookImage book = ReadBookImage(folders, bookName, report.Problems);
    fs::native::CreateDirectories(target);
    TFileNames names;
    // WriteBook's result needs no handling for a single book, because Stopped in the report
    // already records a stop.
    WriteBook(book, target, names, format, guard, report);
    return report;
}

TExportReport ExportPage(const std::string& personalDir, const std::string& pageFile, const std::string& targetFile,
                         TExportFormat format)
{
    const TLibraryFolders folders(personalDir);
    const TExportGuard guard(folders);
    // Checks the folder the file lands in: "notes.md" is checked as ".", "/x.md" as "/" and
    // "/a/b.md" as "/a".
    const size_t slash = targetFile.rfind('/');
    guard.CheckTarget(slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                                  : targetFile.substr(0, slash));
    const std::string page = fs::ToNative(pageFile);
    if (!folders.Contains(page))
        throw EKavioError("ライブラリのフォルダの外にあるファイルはページとして読みません: " + page);
    TExportReport report;
    const TPageImage image = ReadPageImage(page, report.Problems);
    // Written directly rather than through WriteOut, so a failed write throws instead of going
    // into the report.
    fs::native::WriteFileAtomic(targetFile, RenderPage(image, format));
    report.Files.push_back(targetFile);
    report.Pages = 1;
    return report;
}

}  // namespace kavio
