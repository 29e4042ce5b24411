#pragma once

#include <string>
#include <string_view>
#include <vector>

// Writing files: every whole-file rewrite of Kavio goes through WriteFileAtomic.
namespace kavio::fs {

// Replaces the file with `bytes` atomically: a hidden temporary file (TempFileName) beside the
// file is written, flushed to disk and renamed over the old one. On any failure the old file is
// left as it was, the temporary file is removed and ESystemError is thrown.
// - A symbolic link stays a link: its target is rewritten (the temporary file lies beside the
//   target), also when the target does not exist yet.
// - The file's mode is kept, and its owner and group where the system permits.
// - A file that may not be written is refused (ESystemError EACCES naming it) and left untouched:
//   one whose mode has no write bit at all, which protects it from root as well, and one the
//   process has no write permission for. So is a target that is not a regular file.
void WriteFileAtomic(const std::string& path, std::string_view bytes);
// WriteFileAtomic, unless the file holds `bytes` already: a file rewritten unchanged would still
// travel to every machine a synchronisation engine keeps in step. Whether it was written.
bool WriteFileAtomicIfChanged(const std::string& path, std::string_view bytes);
// Adds `bytes` at the end of a log file, creating it; for diagnostics only, never for data a
// user keeps (those are rewritten whole, atomically). False when it could not be written.
bool AppendToLog(const std::string& path, std::string_view bytes);

// The name of the temporary file WriteFileAtomic writes beside a file named `name`: hidden,
// with a prefix no file of the user carries, ending in the six characters mkstemp fills in.
std::string TempFileName(const std::string& name);
// Whether `name` is a temporary file of Kavio's own: the present form (TempFileName), or the
// earlier ".<name>.XXXXXX" where <name> ends in ".memo", ".book", ".lst" or ".ini".
bool IsKavioTempName(const std::string& name);
// Removes Kavio's own temporary files that a killed write left in `folder` (not its
// sub-folders): regular files of this user whose names IsKavioTempName accepts, nothing else.
// Best effort: a file that cannot be removed stays (it harms nothing). Returns the names removed.
// Call it only while no write of this process is under way.
std::vector<std::string> RemoveStaleTempFiles(const std::string& folder);

}  // namespace kavio::fs
