#pragma once

#include "base/error.h"

#include <string>

namespace kavio {

struct SystemEnvironment;
struct TPaths;

// Start-up could not make a folder it needs; the program shows the message and ends.
class EStartupError : public EKavioError {
public:
    using EKavioError::EKavioError;
};

// Establishes the folders and files of this run and returns them; sets DefaultIniFile (the
// location file) and NameCounter.
//
// A program is an installed one when the data folder installed with it exists
// (kInstalledDataDir from the program's folder, holding "scheme/"); its program data is then
// always in $XDG_DATA_HOME/kavio/, and the start that makes the user's scheme folder copies the
// shipped schemes into it (a failed copy throws EStartupError and leaves no scheme folder, so
// the next start tries again).
//
// Expects InitPathMacros to have run (the personal folder's location may begin with a macro);
// RunStartupSteps does both. The personal folder is the entry of the user's log-on name (or
// "DefaultUser") in section [PersonalDirectory] of ProgramDataDir + "Kavio.ini" (written only by
// WritePersonalDirectoryEntry); without an entry it is "%PERSONAL%/Kavio". The scheme folder
// and the personal folder are made one level deep when missing. Every check comes before the
// first folder is made, so a personal folder whose parent is missing throws EStartupError with
// nothing created.
TPaths InitPersonalDirectory(const SystemEnvironment& env);

// Records `folder` as the user's personal folder for the next start: the entry `key`
// (TPaths::PersonalDirectoryKey) of section [PersonalDirectory] in the location file
// (DefaultIniFile), its leading folder folded to a path macro. The file is rewritten atomically; on failure it is
// left as it was and the error thrown.
void WritePersonalDirectoryEntry(const std::string& key, const std::string& folder);

// InitPathMacros, then InitPersonalDirectory.
TPaths RunStartupSteps(const SystemEnvironment& env);

}  // namespace kavio
