#pragma once

#include "exchange/imported_notes.h"

#include <string>
#include <string_view>

// Notebooks of the desktop wiki whose folder holds a "notebook.zim" and one ".txt" file per page:
// a few header lines ("Content-Type: text/x-zim-wiki", "Wiki-Format", "Creation-Date"), a blank
// line, then the page in wiki markup. A page's sub-pages live in a folder of the page's name
// beside it; the file name is the page name with "_" for blanks and "%XX" for characters a file
// name cannot hold.
namespace kavio {

// Whether `folder` is such a notebook: it holds a "notebook.zim".
bool IsZimNotebook(const std::string& folder);

// The page name a file or folder name stands for: "My_Page.txt" -> "My Page", "A%3FB" -> "A?B".
std::string ZimPageName(std::string_view fileName);

// A page file's text without its header lines (and the blank line after them); the text as it
// stands when it has none. The wiki markup is kept: it reads well as plain text, and taking it
// out would lose what it carries (links, check boxes, verbatim blocks).
std::string ZimPageText(std::string_view text);

// The title a page gives itself: its first line of text when that is a heading
// ("====== Title ======"), else "".
std::string ZimHeading(std::string_view pageText);

// The whole notebook as one book, titled with the notebook's name ("name=" in "notebook.zim",
// else the folder's name). Its pages come in the order of the wiki's index (each page followed
// by its sub-pages), every page titled with its path, "Parent / Child", its last part from the
// page's heading where it has one. One book and not one per level: the wiki's namespaces run
// deep (its journal makes a level per year, month and day) and the library is a flat list;
// the path in the title keeps a page's place visible. Files that are no pages (attachments)
// are listed as skipped. Throws ESystemError when `folder` itself cannot be read.
TImportResult ImportZimNotebook(const std::string& folder);

}  // namespace kavio
