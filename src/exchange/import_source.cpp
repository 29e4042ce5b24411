/*
 * Works out what kind of import each named path is and passes it to the matching importer,
 * gathering everything into one TImportResult. Folders and Zim notebooks are imported as they are
 * met, one source each. Single text and note files are collected first and imported after the
 * loop, so each kind forms one book whatever its place among the paths. An EKavioError for a path
 * becomes an Unreadable problem, and the next path is tried.
 */
#include "exchange/import_source.h"

#include "base/error.h"
#include "base/native_files.h"
#include "exchange/note_import.h"
#include "exchange/source_folder.h"
#include "exchange/text_folder_import.h"
#include "exchange/zim_import.h"

namespace kavio {
namespace {

// The folder a file lies in ("." for a bare name).
std::string FolderOf(const std::string& file)
{
    // Resolving first lets a relative name give its real folder; a path that cannot be resolved is
    // split as given, so "x.md" yields ".".
    const std::string resolved = fs::native::ResolvedPath(file);
    const std::string& path = resolved.empty() ? file : resolved;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

TImportSourceKind DetectImportSource(const std::string& path)
{
    const auto kind = fs::native::EntryKind(path);
    if (!kind)
        return TImportSourceKind::Unknown;
    // A file is judged by its name alone, not by its contents.
    if (*kind == fs::TEntryKind::File) {
        const std::string name = LastName(path);
        if (name == "notebook.zim")
            return TImportSourceKind::ZimNotebook;
        if (ExtensionOf(name) == ".note")
            return TImportSourceKind::NoteFile;
        return IsTextNoteName(name) ? TImportSourceKind::TextFile : TImportSourceKind::Unknown;
    }
    if (*kind != fs::TEntryKind::Folder)
        return TImportSourceKind::Unknown;
    // Zim is checked before the scan for .note files, so a Zim notebook that holds .note files
    // still counts as Zim.
    if (IsZimNotebook(path))
        return TImportSourceKind::ZimNotebook;
    try {
        for (const TSourceEntry& entry : ListSourceFolder(path))
            if (entry.Kind == TSourceEntry::TKind::File && ExtensionOf(entry.Name) == ".note")
                return TImportSourceKind::NoteFolder;
    } catch (const EKavioError&) {
        // An unreadable folder is reported when it is imported.
    }
    // An empty folder, or one that could not be listed, also ends up here as a text folder.
    return TImportSourceKind::TextFolder;
}

TImportResult ImportSources(const std::vector<std::string>& paths)
{
    TImportResult result;
    std::vector<std::string> textFiles;
    std::vector<std::string> noteFiles;
    for (const std::string& path : paths) {
        try {
            switch (DetectImportSource(path)) {
            case TImportSourceKind::TextFolder:
                result.Append(ImportTextFolder(path));
                break;
            case TImportSourceKind::NoteFolder:
                result.Append(ImportNoteFolder(path));
                break;
            case TImportSourceKind::ZimNotebook:
                result.Append(ImportZimNotebook(LastName(path) == "notebook.zim" ? FolderOf(path) : path));
                break;
            case TImportSourceKind::TextFile:
                textFiles.push_back(path);
                break;
            case TImportSourceKind::NoteFile:
                noteFiles.push_back(path);
                break;
            case TImportSourceKind::Unknown:
                // Asks again whether the path exists, to tell a file of no importable kind from a
                // missing one.
                if (fs::native::EntryKind(path))
                    result.Problems.push_back({path, TExchangeProblem::TKind::Skipped,
                                               "取り込める形式 (テキストや Markdown のファイルとフォルダ、"
                                               ".note ファイル、Zim のノートブック) ではありません"});
                else
                    result.Problems.push_back(
                        {path, TExchangeProblem::TKind::Unreadable, "ファイルまたはフォルダが見つかりません"});
                break;
            }
        } catch (const EKavioError& e) {
            result.Problems.push_back({path, TExchangeProblem::TKind::Unreadable, e.what()});
        }
    }
    if (!noteFiles.empty())
        result.Append(ImportNoteFiles(noteFiles, LastName(FolderOf(noteFiles.front()))));
    if (!textFiles.empty()) {
        TImportedBook book;
        book.Title = LastName(FolderOf(textFiles.front()));
        for (const std::string& file : textFiles)
            if (auto page = ReadTextPage(file, result.Problems))
                book.Pages.push_back(std::move(*page));
        if (!book.Pages.empty())
            result.Books.push_back(std::move(book));
    }
    return result;
}

}  // namespace kavio
