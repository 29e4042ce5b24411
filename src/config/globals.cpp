/*
 * Holds the start-up folders and names; all start empty except the personal-folder key and the
 * default title.
 */
#include "config/globals.h"

#include "base/codepage.h"

namespace kavio {

std::string AppDir;
std::string ProgramDataDir;
std::string SchemeDir;
std::string ShippedSchemeDir;
std::string PersonalDir;
std::string SettingsFile;
std::string PersonalDirectoryKey = "DefaultUser";
std::string DefaultTitle = "名称未設定"_sj;
std::string HelpFile;

}  // namespace kavio
