#pragma once

#include "config/trusted_folders.h"

#include <functional>
#include <string>
#include <vector>

// Moving the personal folder to another place: everything in it (the settings, the book list,
// the books and pages without a folder of their own, clipped files, the user's own files and
// folders) goes to the new folder, and every stored path that names the old folder is made to
// name the new one, so that no book or page of the library goes missing.
namespace kavio {

// What a finished move left behind: entries of the old folder (as the file system names them)
// that are in the new folder but could not be removed from the old one.
struct TPersonalFolderMoveResult {
    std::vector<std::string> LeftBehind;
};

// Refuses a new folder that cannot take the old folder's contents, with the message the user
// reads (EKavioError): a path that is not absolute, the old folder itself by another spelling is
// fine but a folder inside the old one is not, a folder that already holds Kavio files (a
// settings file, a book list, books or pages) or anything named like an entry of the old folder.
// Nothing is made or changed.
void CheckPersonalFolderTarget(const std::string& from, const std::string& to);

// Moves the personal folder `from` to `to` (code-page paths ending with "/"):
//   1. the checks of CheckPersonalFolderTarget; `to` is made with the folders above it;
//   2. every entry of `from` is copied into `to` and each copied file is read back and compared;
//   3. the copies are made to name the new folder: lines of the book list, and in every book of
//      the library its "Directory" and its page lines, and in every page of those books its
//      clipped-file lines, wherever these are full paths into `from`. Books and pages outside
//      the personal folder are rewritten in place, their old bytes kept, when they lie in a
//      folder of `trusted`; others are neither read nor written;
//   4. `commit` runs (the caller records the new folder);
//   5. the entries of `from` are removed.
// A failure in steps 1 to 4 throws with nothing lost: what was made in `to` is removed again,
// files outside were given their old bytes back, and `from` is as it was and stays the personal
// folder. From step 5 on the move counts as done; what cannot be removed from `from` is
// returned. When `to` is `from` by another spelling, only `commit` runs.
TPersonalFolderMoveResult MovePersonalFolder(const std::string& from, const std::string& to,
                                             const std::function<void()>& commit,
                                             const TTrustedFolders& trusted = TTrustedFolders());

// `path` with the folder `from` at its start replaced by `to` (both ending with "/"); a path
// that does not lie in `from` comes back unchanged. A folder named without its trailing "/"
// counts as inside.
std::string MovedPath(const std::string& path, const std::string& from, const std::string& to);

}  // namespace kavio
