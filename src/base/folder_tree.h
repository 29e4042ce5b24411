#pragma once

#include <string>
#include <vector>

// Folder trees, for moving the personal folder (and a file into a trash on another mount).
// Folders are code-page paths; the entries in them are named as the file system spells them
// (UTF-8), so that an entry whose name the code page cannot hold is moved all the same. Links
// are never followed.
namespace kavio::fs {

enum class TEntryKind { File, Folder, Link, Other };
struct TFolderEntry {
    std::string NativeName;
    TEntryKind Kind = TEntryKind::Other;
    bool operator==(const TFolderEntry&) const = default;
};
// The entries of a folder (without "." and ".."), in the order the file system gives them.
// Throws ESystemError naming the folder when it cannot be read.
std::vector<TFolderEntry> ListEntries(const std::string& folder);
// Removes an empty folder; false when it is missing, not empty or cannot be removed.
bool RemoveEmptyDirectory(const std::string& folder);
// Copies entry `nativeName` of folder `from` into folder `to`, where nothing of that name may
// exist yet: a regular file byte for byte with its mode and times, flushed to disk and then read
// back and compared with the original; a folder with everything in it; a symbolic link as a link
// to the same target. Other kinds (FIFOs, devices, sockets) are refused. Throws naming the entry;
// whatever was copied before the failure stays for the caller to remove.
void CopyEntry(const std::string& from, const std::string& to, const std::string& nativeName);
// Removes entry `nativeName` of `folder` with everything in it (a link itself, never what it
// points to). Throws ESystemError naming what could not be removed.
void RemoveEntry(const std::string& folder, const std::string& nativeName);
// Copies `source` (a native path: a regular file, a symbolic link or a folder) to `target`,
// where nothing may exist yet, as CopyEntry does: files flushed, read back and compared.
void CopyNativeEntry(const std::string& source, const std::string& target);
// Removes `native` with everything in it (a link itself, never its target), as RemoveEntry.
void RemoveNativeEntry(const std::string& native);

}  // namespace kavio::fs
