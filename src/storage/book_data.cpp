/*
 * Works out the folder a book's pages live in, falling back to the personal folder when the book
 * names none, and builds the refusal text for a book whose folder lies outside the trusted
 * folders.
 */
#include "storage/book_data.h"

#include "base/codepage.h"
#include "base/file_system.h"

namespace kavio {

std::string GetBookDirectory(const TBookData& book, const std::string& personalDir)
{
    if (book.Directory.empty())
        return fs::IncludeTrailingDelimiter(personalDir);
    return fs::IncludeTrailingDelimiter(book.Directory);
}

std::string BookFolderOutsideMessage(const std::string& bookFile, const std::string& folder)
{
    return "ブックのフォルダが、個人用フォルダにも、このコンピュータで選んだフォルダにもないため、このブックは開きません: " +
           cp932::ToUtf8(folder) + " (ブックファイル: " + cp932::ToUtf8(bookFile) + ")";
}

}  // namespace kavio
