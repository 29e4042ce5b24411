#pragma once

#include "config/paths.h"

#include <string>

namespace kavio::test {

// The folders of a run kept in one folder (ending with "/"): it is the personal folder and the
// program data folder at once, with "Kavio.ini" as the settings file and "scheme/" for schemes.
inline TPaths PathsIn(const std::string& folder)
{
    TPaths paths;
    paths.AppDir = folder;
    paths.ProgramDataDir = folder;
    paths.SchemeDir = folder + "scheme/";
    paths.SetPersonalDir(folder);
    return paths;
}

}  // namespace kavio::test
