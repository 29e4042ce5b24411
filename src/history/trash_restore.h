#pragma once

#include "history/deleted_items.h"

#include <optional>
#include <string>

// Putting files back from the desktop's trash (the freedesktop trash), where Kavio's deleting
// moved them (base/trash).
namespace kavio::history {

// The newest entry of the trash that holds the file deleted from `nativePath` (an absolute
// file-system path), found by the "Path" of the info files in the user's home trash and in the
// trash folders at the top of that path's file system; nullopt when no trash holds it. Only
// entries whose file is still in the trash count.
std::optional<TTrashedFile> FindTrashed(const std::string& nativePath);

// Whether the trash still holds this file: its file is there and its info file names the place
// it was deleted from (not another file given the same name in the trash since).
bool InTrash(const TTrashedFile& trashed);

enum class TRestoreOutcome {
    Restored,    // the file is back and its info file gone from the trash
    NotInTrash,  // the trash no longer holds the file (emptied, or put back by other means)
    Occupied,    // something of that name is at the target already; it is left as it is
    NoFolder,    // the target's folder is not there
    Failed,      // the system refused; Message says why
};

struct TRestoreResult {
    TRestoreOutcome Outcome = TRestoreOutcome::Failed;
    std::string Message;  // for the user (UTF-8); empty when restored
};

// Puts the trashed file back at `nativeTarget` (where it came from, or another free name in a
// folder of the caller's choice): renamed back, or on another file system copied, flushed, read
// back and compared, and only then removed from the trash. Never replaces anything at the target.
// Unless the outcome is Restored, the trash and the target are as they were. A restored file
// whose info file cannot be removed is still restored (the stale info file harms nothing).
TRestoreResult RestoreFromTrash(const TTrashedFile& trashed, const std::string& nativeTarget);

}  // namespace kavio::history
