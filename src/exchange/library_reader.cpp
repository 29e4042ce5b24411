/*
 * Reads the library's book list, book files and page files from disk into UTF-8 images without
 * touching the running program's lists. ReadLibraryImage reads the list in the personal folder and
 * hands each name to ReadBookImage, which reads the book file and each page file it names through
 * ReadPageImage; all three rely on ReadHeaded to split a file at its "[EOH]" line. Values pass
 * through AsUtf8, and bytes that cannot be read are counted and listed as one problem per file.
 * TLibraryFolders, built from the same list, bounds which page files may be read, with IsInside as
 * its path test.
 */
#include "exchange/library_reader.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/native_files.h"
#include "base/native_path.h"
#include "base/path_text.h"
#include "base/line_file.h"
#include "exchange/text_decoding.h"
#include "storage/book_details.h"
#include "storage/details.h"
#include "storage/page_details.h"

#include <algorithm>
#include <cerrno>

namespace kavio {
namespace {

constexpr std::string_view kEndOfHeader = "[EOH]";
constexpr std::string_view kListFile = "BookFileList.lst";

// A page or book file taken apart: header lines (colon lines left out), body lines.
struct THeadedFile {
    // Set only when the file begins with the marker; then Header, Body and Utf8 are filled,
    // otherwise only Plain is.
    bool Headed = false;
    bool Utf8 = false;
    Lines Header;
    Lines Body;
    std::string Plain;  // the whole file, when it has no header
};

THeadedFile ReadHeaded(const std::string& file, std::string_view marker)
{
    std::string bytes = fs::native::ReadFile(file);
    THeadedFile image;
    // A file not beginning with the marker is kept whole, so the caller decides how to read its
    // text.
    if (!std::string_view(bytes).starts_with(marker)) {
        image.Plain = std::move(bytes);
        return image;
    }
    Lines lines = SplitLines(bytes);
    image.Headed = true;
    size_t end = 0;
    while (end < lines.size() && lines[end] != kEndOfHeader)
        ++end;
    // A header that never reaches "[EOH]" refuses the whole file rather than reading it as header
    // only.
    if (end == lines.size())
        throw EKavioError("ヘッダーの終わり ([EOH]) がないため、ファイルを読み込めません: " + file);
    // Lines starting with ':' are dropped from the header; empty lines are kept.
    for (size_t i = 0; i < end; ++i)
        if (lines[i].empty() || lines[i][0] != ':')
            image.Header.push_back(std::move(lines[i]));
    // The body starts after the "[EOH]" line itself; end + 1 is at most lines.size() because the
    // marker was found.
    image.Body.assign(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(end) + 1),
                      std::make_move_iterator(lines.end()));
    // The comparison ignores case, so "utf-8" also switches every header value and body line to
    // UTF-8.
    image.Utf8 = cp932::EqualsIgnoreCase(GetKeyValue(image.Header, "Encoding"), "UTF-8");
    return image;
}

// Code-page text as UTF-8; a byte the code page does not define becomes U+FFFD and is counted.
std::string FromCodePage(std::string_view bytes, size_t& undefined)
{
    const std::string text = cp932::ToUtf8(bytes);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lead byte 0xEF carries the top bits F of a three-byte character, so with its two
        // continuation bytes the code point is 0xF000 plus six bits from each; i + 2 < size
        // ensures both bytes exist before they are read.
        if (text[i] == '\xEF' && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            // Only a character that cp932::IsPlaceholder accepts, with both bytes really of the
            // form 10xxxxxx, is replaced by U+FFFD and counted; every other byte is copied as it
            // is.
            if (cp932::IsPlaceholder(0xF000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F)) && (b1 & 0xC0) == 0x80 &&
                (b2 & 0xC0) == 0x80) {
                out += "\xEF\xBF\xBD";
                ++undefined;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A value or line of a file in its encoding, as UTF-8; broken UTF-8 in a UTF-8 file is counted
// as undefined as well.
std::string AsUtf8(const std::string& bytes, bool utf8, size_t& undefined)
{
    if (!utf8)
        return FromCodePage(bytes, undefined);
    // A wholly valid value is returned unchanged; the byte-wise walk below runs only for broken
    // input.
    if (IsValidUtf8(bytes))
        return bytes;
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        // Take the longest valid prefix character by character.
        size_t length = 1;
        // Grows the slice from one byte until it validates, up to four: in "A\xFF" the 'A'
        // validates at length 1, while at "\xFF" no length within the text validates, so it
        // becomes U+FFFD and the walk moves on one byte.
        while (length <= 4 && i + length <= bytes.size() && !IsValidUtf8(std::string_view(bytes).substr(i, length)))
            ++length;
        if (length > 4 || i + length > bytes.size()) {
            out += "\xEF\xBF\xBD";
            ++undefined;
            ++i;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}

// A name from a file of the library as the file system spells it.
std::string NativeName(const std::string& name, bool utf8)
{
    // Code-page names are converted for the file system; names from a UTF-8 file are used as they
    // are.
    return utf8 ? name : fs::ToNative(name);
}

void ListUndefined(TExchangeProblems& problems, const std::string& file, size_t undefined)
{
    // One problem with the count per file, and none for a file without unreadable bytes.
    if (undefined > 0)
        problems.push_back({file, TExchangeProblem::TKind::Altered,
                            "文字として読めないバイトが " + std::to_string(undefined) + " 個あり、「\xEF\xBF\xBD」に置き換えました"});
}

}  // namespace

TPageImage ReadPageImage(const std::string& file, TExchangeProblems& problems)
{
    const THeadedFile image = ReadHeaded(file, kPageMarker);
    TPageImage page;
    page.File = file;
    size_t undefined = 0;
    if (!image.Headed) {
        // A plain text file listed as a page: UTF-8 or CP932 as its content says.
        const TDecodedText decoded = DecodeText(image.Plain);
        // The decoded text is used only when it is neither binary nor found to be CP932; otherwise
        // each raw line goes through the code-page path, where undefined bytes are counted.
        if (!decoded.Binary && decoded.Encoding != TTextEncoding::Cp932) {
            page.Lines = SplitLines(decoded.Text);
            undefined += decoded.UndefinedBytes;
        } else {
            for (const std::string& line : SplitLines(image.Plain))
                page.Lines.push_back(AsUtf8(line, false, undefined));
        }
    } else {
        page.Title = AsUtf8(GetKeyValue(image.Header, "Title"), image.Utf8, undefined);
        for (const std::string& line : image.Body)
            page.Lines.push_back(AsUtf8(line, image.Utf8, undefined));
    }
    page.Marks.assign(page.Lines.size(), 0);
    const std::string marks = GetKeyValue(image.Header, "RowMarks");
    size_t start = 0;
    while (start < marks.size()) {
        size_t end = marks.find(';', start);
        if (end == std::string::npos)
            end = marks.size();
        const std::string entry = marks.substr(start, end - start);
        start = end + 1;
        const size_t eq = entry.find('=');
        if (eq == std::string::npos)
            continue;
        // A line number that does not parse becomes -1 and a mark that does not parse becomes 0,
        // both rejected below, as is a line past the page's last.
        const long line = ParseInteger(std::string_view(entry).substr(0, eq), -1);
        const long mark = ParseInteger(std::string_view(entry).substr(eq + 1), 0);
        // The first entry of a line counts, as in the editor.
        if (line >= 0 && static_cast<size_t>(line) < page.Marks.size() && page.Marks[line] == 0 &&
            (mark == kMarkSuspended || mark == kMarkFinished))
            page.Marks[static_cast<size_t>(line)] = static_cast<int>(mark);
    }
    ListUndefined(problems, file, undefined);
    return page;
}

TBookImage ReadBookImage(const TLibraryFolders& library, const std::string& bookName, TExchangeProblems& problems)
{
    const std::string personal = fs::ToNative(library.PersonalDir());
    TBookImage book;
    // A name holding the path delimiter is a full path; a bare name lies in the personal folder.
    book.File = bookName.find(fs::kDelimiter) != std::string::npos ? fs::ToNative(bookName)
                                                                   : personal + fs::ToNative(bookName);
    const THeadedFile image = ReadHeaded(book.File, kBookMarker);
    size_t undefined = 0;
    book.Title = AsUtf8(GetKeyValue(image.Header, "Title"), image.Utf8, undefined);
    // The title's unreadable bytes are listed against the book file; each page's are listed by
    // ReadPageImage against the page file.
    ListUndefined(problems, book.File, undefined);
    const std::string directory = GetKeyValue(image.Header, "Directory");
    // Without a Directory value, bare page names lie in the personal folder.
    book.Folder = directory.empty() ? personal : NativeName(fs::IncludeTrailingDelimiter(directory), image.Utf8);
    for (const std::string& name : image.Body) {
        if (name.empty())
            continue;
        std::string file;
        try {
            file = name.find(fs::kDelimiter) != std::string::npos ? NativeName(name, image.Utf8)
                                                                  : book.Folder + NativeName(name, image.Utf8);
            // A page outside every library folder is listed as skipped and never opened, even when
            // named by a full path.
            if (!library.Contains(file)) {
                problems.push_back({file, TExchangeProblem::TKind::Skipped,
                                    "ライブラリのフォルダの外にあるファイルはページとして読みません"});
                continue;
            }
            book.Pages.push_back(ReadPageImage(file, problems));
        } catch (const EKavioError& e) {
            // When the name itself could not be converted, file is still empty, so the name as the
            // book file holds it is listed.
            problems.push_back({file.empty() ? name : file, TExchangeProblem::TKind::Unreadable, e.what()});
        }
    }
    return book;
}

TLibraryImage ReadLibraryImage(const TLibraryFolders& folders)
{
    TLibraryImage library;
    const std::string list = fs::ToNative(folders.PersonalDir()) + std::string(kListFile);
    Lines names;
    try {
        // A system error of ENOENT yields an empty library with no problem; any other failure to
        // read the list is listed and also yields no books.
        names = SplitLines(fs::native::ReadFile(list));
    } catch (const ESystemError& e) {
        // No list: a library without books, as the program takes it.
        if (e.code() != ENOENT)
            library.Problems.push_back({list, TExchangeProblem::TKind::Unreadable, e.what()});
        return library;
    } catch (const EKavioError& e) {
        library.Problems.push_back({list, TExchangeProblem::TKind::Unreadable, e.what()});
        return library;
    }
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        try {
            // A book that fails as a whole is listed under its list name converted from the code
            // page, and the rest are still read.
            library.Books.push_back(ReadBookImage(folders, name, library.Problems));
        } catch (const EKavioError& e) {
            library.Problems.push_back({cp932::ToUtf8(name), TExchangeProblem::TKind::Unreadable, e.what()});
        }
    }
    return library;
}

bool IsInside(const std::string& resolvedPath, const std::string& resolvedFolder)
{
    // An empty path, which is how the constructor treats one that could not be resolved, is never
    // inside anything.
    if (resolvedPath.empty() || resolvedFolder.empty())
        return false;
    // Appending "/" to the prefix keeps "/home/ab" from counting as inside "/home/a"; a folder of
    // "/" holds every path.
    return resolvedFolder == "/" || resolvedPath == resolvedFolder || resolvedPath.starts_with(resolvedFolder + "/");
}

TLibraryFolders::TLibraryFolders(const std::string& personalDir)
    : m_personalDir(fs::IncludeTrailingDelimiter(personalDir))
{
    const std::string personal = fs::ToNative(m_personalDir);
    m_personal = fs::native::ResolvedPath(personal);
    // Every Contains test starts from this folder, so failing to resolve it makes no object at
    // all.
    if (m_personal.empty())
        throw EKavioError("個人用フォルダの場所を確かめられません: " + personal);
    Lines names;
    try {
        names = SplitLines(fs::native::ReadFile(personal + std::string(kListFile)));
    } catch (const EKavioError&) {
        return;  // no list, no books: the personal folder alone
    }
    // Folders are kept resolved and once each; the personal folder is left out since Contains
    // tests it first, and one that cannot be resolved is dropped.
    const auto add = [this](const std::string& folder) {
        const std::string resolved = fs::native::ResolvedPath(folder);
        if (!resolved.empty() && resolved != m_personal &&
            std::find(m_bookFolders.begin(), m_bookFolders.end(), resolved) == m_bookFolders.end())
            m_bookFolders.push_back(resolved);
    };
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        try {
            const std::string file =
                name.find(fs::kDelimiter) != std::string::npos ? fs::ToNative(name) : personal + fs::ToNative(name);
            // A book made in a folder of the user's choice lies there, and its pages with it.
            add(file.substr(0, file.rfind('/') + 1));
            // The folder holding the book file is added before the book is read, so a book file
            // that fails here still contributes it.
            const THeadedFile image = ReadHeaded(file, kBookMarker);
            const std::string directory = GetKeyValue(image.Header, "Directory");
            if (!directory.empty())
                add(NativeName(fs::IncludeTrailingDelimiter(directory), image.Utf8));
        } catch (const EKavioError&) {
            // A book that cannot be read names no folder of its own.
        }
    }
}

bool TLibraryFolders::Contains(const std::string& file) const
{
    // Resolving first judges a link inside a library folder by where it leads, not where it lies.
    const std::string resolved = fs::native::ResolvedPath(file);
    if (IsInside(resolved, m_personal))
        return true;
    for (const std::string& folder : m_bookFolders)
        if (IsInside(resolved, folder))
            return true;
    return false;
}

}  // namespace kavio
