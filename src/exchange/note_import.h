#pragma once

#include "exchange/imported_notes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The XML ".note" files of the GNOME note programs: one file per note, in their data folder
// (e.g. ~/.local/share/gnote). A note's notebook is a tag "system:notebook:NAME"; a note tagged
// "system:template" is the model new notes of a notebook start from, not a note of the user's.
namespace kavio {

struct TNote {
    std::string Title;
    // The note's text without markup, lines ended by LF. As in the note itself, its first line
    // is normally the title. Each list item is a line of its own beginning with "- ", indented
    // by two blanks for each level it is nested in; a link is its text.
    std::string Text;
    std::string Notebook;  // "" for a note in no notebook
    bool Template = false;
    // When the note was made, in microseconds since 1970 UTC; none when the file does not say.
    std::optional<int64_t> Created;
};

// Reads one note file's content. Throws EXmlError for a document that is not well-formed or
// not a note.
TNote ParseNote(std::string_view document);

// Every ".note" file directly in `folder` (not its sub-folders, which hold the programs' backups
// and add-ins): one book per notebook, titled with its name, and one book for the notes in no
// notebook, titled after the folder; that one first, the notebooks in the order of their names.
// A book's pages are in the order the notes were made. Template notes are left out and listed.
TImportResult ImportNoteFolder(const std::string& folder);

// The given ".note" files, as ImportNoteFolder takes those of a folder; `bookTitle` titles the
// book of the notes in no notebook.
TImportResult ImportNoteFiles(const std::vector<std::string>& files, const std::string& bookTitle);

// "2008-09-02T11:55:24.9952430-07:00" (the form the note files use; "Z" or no zone for UTC) in
// microseconds since 1970 UTC; none when the text is not such a time.
std::optional<int64_t> ParseNoteTime(std::string_view text);

}  // namespace kavio
