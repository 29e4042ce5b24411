#pragma once

#include "exchange/exchange_problem.h"
#include "exchange/library_reader.h"

#include <string>
#include <string_view>
#include <vector>

// Taking notes out of Kavio: from the files on disk (the running program's lists are not
// needed, and nothing of the library is written), into UTF-8 files with LF line ends that
// other programs read.
namespace kavio {

enum class TExportFormat {
    Markdown,  // one ".md" file per page, line marks as task-list items
    Text,      // one ".txt" file per page, the text as it stands
    Html,      // one ".html" file per book, every page in it
};

// ".md", ".txt" or ".html".
std::string_view ExportExtension(TExportFormat format);

// A line with a line mark as a Markdown task-list item: "- [x] " for "済"; for "保留", an open
// box with the mark in words, "- [ ] (保留) ", since task lists know no third state. A line that
// is a list item already keeps its indent and bullet ("  * [x] text"), and a box it has is
// replaced. A line without a mark (0) stays as it is.
std::string MarkdownTaskLine(std::string_view line, int mark);

// A page as the contents of its own file: Markdown, plain text, or an HTML document of that
// page alone. Every line ends with LF.
std::string RenderPage(const TPageImage& page, TExportFormat format);
// A book as one HTML document: the book's title, a list of its pages linking to each, and every
// page with its title as a heading; the text keeps its lines and blanks; line marks show as
// check boxes ("保留" as an open box followed by "(保留)"). Every text is escaped.
std::string RenderBookHtml(const TBookImage& book);

// The file name a page is exported under: its title made safe (SafeFileName) with the format's
// extension; a page without a title is named after its first line of text, one without text
// "名称未設定".
std::string ExportFileName(const TPageImage& page, TExportFormat format);

struct TExportReport {
    int Books = 0;                   // books written out
    int Pages = 0;                   // pages written out
    std::vector<std::string> Files;  // the files written, in order, as the file system spells them
    TExchangeProblems Problems;      // what could not be read or written, each with its file
    // Why the export stopped before its end (a full disk, a file system that became read-only);
    // "" when it went through.
    std::string Stopped;
};

// Every book of the library of `personalDir` (code-page bytes, ending with "/") into `target` (a
// folder as the file system spells it, made when missing): for Markdown and text, a sub-folder
// per book named after its title, and in it a file per page named after its title; for HTML,
// a file per book named after its title. Names are made safe and numbered where two would meet
// (TFileNames). A file of the same name from an earlier export is replaced, each file atomically.
// Throws EKavioError before anything is written when the target lies inside the personal
// folder (or cannot be resolved); no file is ever written into the personal folder or into a
// book's own folder. Books and pages that cannot be read, pages outside the library's folders
// (TLibraryFolders), and files that cannot be written are listed; a full disk stops the export
// (Stopped).
TExportReport ExportLibrary(const std::string& personalDir, const std::string& target, TExportFormat format);

// One book, by its name in the book list, as ExportLibrary writes each book into `target`.
TExportReport ExportBook(const std::string& personalDir, const std::string& bookName, const std::string& target,
                         TExportFormat format);

// One page file (`pageFile`: its full path, code-page bytes, as the lists give it) into the file
// `targetFile` (as the file system spells it), with the same refusals as ExportLibrary; a page
// outside the library's folders is refused too. A failure to read or write throws EKavioError
// naming the file.
TExportReport ExportPage(const std::string& personalDir, const std::string& pageFile, const std::string& targetFile,
                         TExportFormat format);

}  // namespace kavio
