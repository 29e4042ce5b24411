#pragma once

#include <string>

// The desktop's trash as freedesktop.org describes it, for the files the user deletes. Paths here
// are the file system's own (UTF-8); fs::DiscardFile is the one caller.
namespace kavio::trash {

// Moves a file into the trash for its file system: the user's home trash ($XDG_DATA_HOME/Trash)
// for a file on the same file system, otherwise "$top/.Trash/$uid" or "$top/.Trash-$uid" at the
// top of the file's own file system. A ".trashinfo" file records where it came from and when, so
// that a file manager can put it back. The info file is written and flushed to disk first, then
// the file is renamed into the trash (on another file system under the same device, a bind
// mount, copied, read back and compared, and only then removed). Throws EKavioError when there
// is no trash for it or any step fails: the file is then where it was and the trash holds
// nothing of it.
void MoveToTrash(const std::string& nativePath);

// Whether MoveToTrash would find (or could make) a trash for the file.
bool Available(const std::string& nativePath);

}  // namespace kavio::trash
