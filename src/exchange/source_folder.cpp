/*
 * Lists a folder's visible entries for an import and splits and joins slash-separated names and
 * paths. Each entry is sorted by NaturalLess and given a kind: links to files read as files, while
 * links to folders and dangling links are kept apart. Each entry's Path is built with JoinPath
 * from the folder and the entry's name.
 */
#include "exchange/source_folder.h"

#include "base/native_files.h"
#include "exchange/text_decoding.h"

#include <algorithm>

namespace kavio {

std::vector<TSourceEntry> ListSourceFolder(const std::string& folder)
{
    std::vector<TSourceEntry> entries;
    for (const fs::TFolderEntry& found : fs::native::ListEntries(folder)) {
        // Hidden names are dropped here, before their kind is looked at, so a hidden link is never
        // resolved.
        if (found.NativeName.starts_with('.'))
            continue;
        TSourceEntry entry;
        entry.Name = found.NativeName;
        entry.Path = JoinPath(folder, found.NativeName);
        switch (found.Kind) {
        case fs::TEntryKind::File:
            entry.Kind = TSourceEntry::TKind::File;
            break;
        case fs::TEntryKind::Folder:
            entry.Kind = TSourceEntry::TKind::Folder;
            break;
        case fs::TEntryKind::Link: {
            // A link is classified by what fs::native::EntryKind reports for its own path; no
            // result means the link leads nowhere.
            const auto target = fs::native::EntryKind(entry.Path);
            entry.Kind = !target                               ? TSourceEntry::TKind::Dangling
                         : *target == fs::TEntryKind::File     ? TSourceEntry::TKind::File
                         : *target == fs::TEntryKind::Folder   ? TSourceEntry::TKind::FolderLink
                                                               : TSourceEntry::TKind::Other;
            break;
        }
        case fs::TEntryKind::Other:
            entry.Kind = TSourceEntry::TKind::Other;
            break;
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const TSourceEntry& a, const TSourceEntry& b) { return NaturalLess(a.Name, b.Name); });
    return entries;
}

std::string ExtensionOf(std::string_view name)
{
    const size_t dot = name.rfind('.');
    // dot == 0 is a name such as ".profile", whose only dot starts the name, so it has no
    // extension; "a.tar.GZ" gives ".gz", from the last dot only.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    std::string extension(name.substr(dot));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

std::string StemOf(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string LastName(std::string_view path)
{
    // Trailing slashes go, but one character always stays, so "a/b//" gives "b" and "///" shrinks
    // to "/".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return "/";
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    // An empty folder yields the name unchanged, with no leading slash.
    if (path.empty())
        return std::string(name);
    if (path.back() != '/')
        path += '/';
    return path + std::string(name);
}

}  // namespace kavio
