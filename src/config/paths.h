#pragma once

#include <string>

namespace kavio {

// The folders and files of one run, established once at start-up (InitPersonalDirectory) and
// handed to whoever reads or writes there. All paths are code-page bytes and folders end with "/".
struct TPaths {
    // The folder of the executable ("%APPLICATION%").
    std::string AppDir;
    // Where the location file "Kavio.ini", the "scheme" folder and the tools' "mem*.tmp" files
    // live: the program folder when it is writable and the program is not an installed one,
    // otherwise $XDG_DATA_HOME/kavio/.
    std::string ProgramDataDir;
    // ProgramDataDir + "scheme/": the colour scheme files.
    std::string SchemeDir;
    // The scheme folder installed with the program ("<prefix>/share/kavio/scheme/"), read only;
    // "" for a program run from a build tree or from a copy of its own.
    std::string ShippedSchemeDir;
    // The user's personal folder: settings, "BookFileList.lst", books and pages without a folder
    // of their own, clipped files copied in.
    std::string PersonalDir;
    // PersonalDir + "Kavio.ini".
    std::string SettingsFile;
    // The key of the user's entry in section [PersonalDirectory] of the location file: the log-on
    // name, or "DefaultUser" when it is empty.
    std::string PersonalDirectoryKey = "DefaultUser";
    // The help file (the executable's path with ".hlp"); it does not exist on this platform.
    std::string HelpFile;

    // The personal folder moved to `folder` (ending with "/"): the settings file moves with it.
    void SetPersonalDir(const std::string& folder)
    {
        PersonalDir = folder;
        SettingsFile = folder + "Kavio.ini";
    }

    // The file, beside the location file, that keeps every user's trusted folders of this machine.
    std::string TrustedFoldersFile() const { return ProgramDataDir + "TrustedFolders.ini"; }

    bool operator==(const TPaths&) const = default;
};

}  // namespace kavio
