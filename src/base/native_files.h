#pragma once

#include "base/folder_tree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Files outside Kavio's own folders (what an import reads, where an export writes), named as the
// file system spells them (UTF-8), so that any name can be reached, also one the code page cannot
// hold. The rules of the file layer hold here too: only regular files are read, never more than
// fs::kMaxFileSize, and a file is replaced atomically. Every message names the path.
namespace kavio::fs::native {

// Whole file as bytes (see fs::ReadFile).
std::string ReadFile(const std::string& path);
// Replaces the file with `bytes` atomically: a temporary file beside it, flushed to disk and
// renamed over it; on failure the old file is left as it was and nothing else remains. A
// symbolic link in its place is replaced by the file, never written through; a file without
// write permission is refused (EACCES), as is a folder or any other kind of entry.
void WriteFileAtomic(const std::string& path, std::string_view bytes);
// The entries of a folder (see fs::ListEntries).
std::vector<TFolderEntry> ListEntries(const std::string& folder);
// What the path reaches with links followed (File, Folder or Other); nothing for a missing path
// or a dangling link.
std::optional<TEntryKind> EntryKind(const std::string& path);
// Makes the folder and every missing folder above it; throws ESystemError naming the folder.
void CreateDirectories(const std::string& folder);
// The absolute path the file system reaches, links followed and ".", ".." and doubled "/"
// taken out; for a path whose end does not exist yet, its nearest existing folder is resolved
// and the rest added as written. "" when it cannot be told (a loop of links, no permission).
std::string ResolvedPath(const std::string& path);

}  // namespace kavio::fs::native
