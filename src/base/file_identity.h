#pragma once

#include <string>

// Where a path leads and which version of a file lies there.
namespace kavio::fs {

// A key that two spellings of the same file share: "./", "..", symbolic links, hard links and
// a second spelling of a folder all give the same key. For an existing file its device and
// inode; for a missing one the path with every existing folder and link resolved.
std::string FileIdentity(const std::string& path);
// The path as the file system finally reaches it, in the file system's spelling (UTF-8): every
// symbolic link followed, every ".", ".." and doubled "/" taken out, a relative path taken from
// the working folder. Also for a file or folder that does not exist yet: its nearest existing
// folder is resolved and the rest kept as written. "" when it cannot be told: a loop of links, a
// ".." below a folder that does not exist, a path the code page cannot carry.
std::string ResolvedPath(const std::string& path);

// A file's version: device, inode, size and modification time. It changes whenever the file is
// replaced (every atomic rewrite makes a new inode) or written in place; "" for a missing file.
std::string FileStamp(const std::string& path);

}  // namespace kavio::fs
