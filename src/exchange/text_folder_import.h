#pragma once

#include "exchange/imported_notes.h"

#include <optional>
#include <string>
#include <string_view>

// Folders of plain text and Markdown files.
namespace kavio {

// Whether a file of this name is read as a note: ".txt", ".text", ".md", ".markdown" in any
// letter case.
bool IsTextNoteName(std::string_view name);

// The title a Markdown text gives itself: the "title:" of a front matter block at its start,
// else a heading that is its first line of text ("# Title", or "Title" over "===" or "---");
// "" when it has neither.
std::string MarkdownTitle(std::string_view text);

// One text file as a page: its text decoded (text_decoding.h), titled after its name without
// the extension or, for Markdown, by MarkdownTitle. Nothing for a file that cannot be read, is
// no text (a NUL byte) or is too large; `problems` says why. A file whose bytes are neither
// UTF-8 nor Shift_JIS comes with its undefined bytes kept as placeholders, and is listed.
std::optional<TImportedPage> ReadTextPage(const std::string& file, TExchangeProblems& problems);

// A folder of text files: one book titled after the folder, one page per text file in the order
// of their names; each sub-folder that holds text files is a further book, titled with the
// folder names from the imported one on ("Notes / Work"), so that two sub-folders of the same
// name stay apart in the library's flat list. Books come in the order the folders are walked
// (a folder's book before those of its sub-folders). Hidden files and folders (".git",
// ".obsidian") are passed over; other files are listed as skipped, links to folders as well
// (they are not followed). Throws ESystemError when `folder` itself cannot be read.
TImportResult ImportTextFolder(const std::string& folder);

}  // namespace kavio
