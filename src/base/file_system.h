#pragma once

// The file layer: the one place where Kavio touches the file system. Paths inside Kavio are
// code-page bytes, as they are stored in book files and settings; every routine converts them to
// the file system's UTF-8 first (native_path.h). A path the conversion cannot carry is an error,
// never a wrong file.
//
// This header is what most callers include: the everyday kit of path text, reading, atomic
// writing, file identity and the folder lock, each from a header of its own, and the queries and
// single steps on files and folders declared below. The folder-tree copy (folder_tree.h) and the
// files outside Kavio's folders (native_files.h) are included by their few users themselves;
// the fault seam is file_ops.h.
#include "base/file_identity.h"
#include "base/file_read.h"
#include "base/file_write.h"
#include "base/folder_lock.h"
#include "base/native_path.h"
#include "base/path_text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kavio::fs {

// True for an existing file that is not a folder.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Whether the path names a symbolic link (whatever it points to, or nothing).
bool IsSymbolicLink(const std::string& path);
// Whether anything (a file, a folder, a link to either) is found at the path.
bool PathExists(const std::string& path);
// The size of a file in bytes; throws ESystemError naming the file when it cannot be found.
uint64_t FileSize(const std::string& path);
// Makes one folder level; false when it cannot (parent missing, no permission, ...).
bool CreateDirectory(const std::string& path);
// Removes an empty folder; false when it cannot (not empty, missing, no permission, ...).
bool RemoveDirectory(const std::string& path);
// Whether files can be created in the folder.
bool IsWritableDirectory(const std::string& path);

// Removes a file. A missing file is no error (returns false); any other failure throws.
bool RemoveFile(const std::string& path);
// Removes a file the user deleted into the desktop's trash (the freedesktop trash), and only
// there: it leaves its place only once its copy and its info file are complete in the trash.
// Where there is no trash for it, or a step fails, the file stays where it was and EKavioError
// says why; nothing is ever deleted for good. A missing file is no error.
enum class TDiscarded { Missing, Trashed };
TDiscarded DiscardFile(const std::string& path);
// Whether DiscardFile can put the file into a trash.
bool TrashAvailable(const std::string& path);

// Renames or moves a file on the same file system; throws on failure.
void RenameFile(const std::string& from, const std::string& to);

// Makes the folder and every missing folder above it; returns the folders it made, outermost
// first. When one cannot be made, those it made are removed again and ESystemError naming the
// folder is thrown.
std::vector<std::string> CreateDirectories(const std::string& folder);

// Names (not paths) of the files in `folder` whose names match `pattern` ("*" and "?",
// case-sensitive). Names the code page cannot hold are skipped.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern = "*");

}  // namespace kavio::fs
