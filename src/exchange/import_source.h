#pragma once

#include "exchange/imported_notes.h"

#include <string>
#include <vector>

// What the user names to import (on the command line, by a drop, in a dialog), told apart by
// what it holds.
namespace kavio {

enum class TImportSourceKind {
    TextFolder,   // a folder of text and Markdown files
    NoteFolder,   // a folder holding ".note" files of the GNOME note programs
    ZimNotebook,  // a folder holding "notebook.zim"
    TextFile,     // a single ".txt" or ".md" file
    NoteFile,     // a single ".note" file
    Unknown,      // anything else: a file of another kind, or nothing at all
};

// A folder with "notebook.zim" is a Zim notebook (also when it is named by that file), one with
// ".note" files a note folder, any other folder a text folder.
TImportSourceKind DetectImportSource(const std::string& path);

// Every path read into one result, none of them changed. Each folder is a source of its own;
// text and note files named singly come together, as if they were the files of one folder,
// titled after the folder of the first of them. A path that cannot be read, or is of no kind
// taken, is listed in the problems and the others come all the same.
TImportResult ImportSources(const std::vector<std::string>& paths);

}  // namespace kavio
