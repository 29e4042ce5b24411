#pragma once

#include <string>
#include <string_view>
#include <vector>

// Walking the folders an import reads. Paths here are as the file system spells them (UTF-8).
namespace kavio {

struct TSourceEntry {
    enum class TKind {
        File,        // a regular file, or a link to one
        Folder,      // a folder (never a link to one)
        FolderLink,  // a link to a folder: not followed, so that no loop of links is walked
        Dangling,    // a link that leads nowhere
        Other,       // a FIFO, a device, a socket
    };
    std::string Name;
    std::string Path;
    TKind Kind = TKind::Other;
};

// The entries of `folder` in the order a person counts their names (NaturalLess), without the
// hidden ones (names that begin with "."): the folders of other programs' settings and caches,
// never notes. Throws ESystemError naming the folder when it cannot be read.
std::vector<TSourceEntry> ListSourceFolder(const std::string& folder);

// "notes.MD" -> ".md": the extension in lower-case ASCII, with its dot; "" without one.
std::string ExtensionOf(std::string_view name);
// "notes.md" -> "notes"; a name that begins with its only dot keeps it.
std::string StemOf(std::string_view name);
// The last name of a path, a trailing "/" ignored: "/home/a/Notes/" -> "Notes"; "/" for "/".
std::string LastName(std::string_view path);
// folder + "/" + name, with one "/" between them.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace kavio
