/*
 * Works out the folder behind each path macro from HOME, the XDG variables and user-dirs.dirs,
 * keeps them in one process-wide table, and rewrites a leading macro into its folder or a leading
 * folder into its macro. InitPathMacros fills the table (SetPathMacroFolders replaces it
 * directly); ExpandPathMacros and FoldPathMacros only read it. Until the table is filled every
 * folder is "", so expanding "%PERSONAL%/Kavio" gives "/Kavio" and folding changes nothing.
 */
#include "config/path_macros.h"

#include "base/file_system.h"
#include "base/line_file.h"
#include "config/environment.h"

#include <string_view>

namespace kavio {
namespace {

// Each value is a row index shared by kPathMacros and the folder table, so the order here must
// match the macro table's order.
enum Row : size_t {
    kPersonal,
    kMyMusic,
    kAppData,
    kCommonAppData,
    kWindows,
    kSystems,
    kProgramFiles,
    kMyPictures,
    kProfile,
    kProgramFilesCommon,
    kApplication,
};

// A function-local static, made empty on first use and shared by every function below.
PathMacroFolders& Folders()
{
    static PathMacroFolders folders;
    return folders;
}

// A variable's value as code-page bytes, or "" when unset or not representable.
std::string Variable(const SystemEnvironment& env, const std::string& name)
{
    // A value that cannot be turned into code-page bytes is treated the same as an unset one.
    std::string value;
    if (!fs::FromNative(env.Get(name), value))
        return {};
    return value;
}

// Keeps a lone "/" as it is; for example "/home/u//" becomes "/home/u".
std::string WithoutTrailingDelimiter(std::string path)
{
    while (path.size() > 1 && path.back() == fs::kDelimiter)
        path.pop_back();
    return path;
}

// A relative or empty HOME counts as unset, which leaves every folder derived from it "".
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == fs::kDelimiter;
}

std::string Home(const SystemEnvironment& env)
{
    std::string home = Variable(env, "HOME");
    return IsAbsolute(home) ? WithoutTrailingDelimiter(home) : std::string();
}

// An absolute variable wins; otherwise the fallback goes under home. For example, with
// XDG_CONFIG_HOME unset and HOME "/home/u", the result is "/home/u/.config".
std::string XdgHome(const SystemEnvironment& env, const char* variable, const char* fallback)
{
    std::string value = Variable(env, variable);
    if (IsAbsolute(value))
        return WithoutTrailingDelimiter(value);
    std::string home = Home(env);
    return home.empty() ? std::string() : home + fallback;
}

// One entry of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents". Only "$HOME/..." and
// absolute paths are valid there.
struct UserDirs {
    std::string documents, music, pictures, desktop;
};

// Returns all fields empty when there is no config folder, no file, or a read error. A key given
// twice keeps its last valid value.
UserDirs ReadUserDirs(const SystemEnvironment& env, const std::string& home)
{
    UserDirs dirs;
    const std::string config = XdgConfigHome(env);
    if (config.empty())
        return dirs;
    const std::string file = config + "/user-dirs.dirs";
    Lines lines;
    try {
        if (!fs::FileExists(file))
            return dirs;
        lines = ReadLines(file);
    } catch (const std::exception&) {
        return dirs;  // an unreadable file is the same as none: the usual fallbacks apply
    }
    for (const std::string& raw : lines) {
        std::string line;
        if (!fs::FromNative(raw, line))
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || line.empty() || line[0] == '#')
            continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // Only double-quoted values are accepted; the quotes are taken off before the value is
        // checked.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        // "$HOME" counts only as a whole step: "$HOME/Music" with home "/home/u" gives
        // "/home/u/Music", while "$HOMEX/a" is not absolute and is skipped.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty())
                continue;
            value = home + value.substr(5);
        } else if (!IsAbsolute(value)) {
            continue;
        }
        value = WithoutTrailingDelimiter(value);
        if (key == "XDG_DOCUMENTS_DIR")
            dirs.documents = value;
        else if (key == "XDG_MUSIC_DIR")
            dirs.music = value;
        else if (key == "XDG_PICTURES_DIR")
            dirs.pictures = value;
        else if (key == "XDG_DESKTOP_DIR")
            dirs.desktop = value;
    }
    return dirs;
}

std::string ExistingOr(const std::string& path, const std::string& fallback)
{
    return !path.empty() && fs::DirectoryExists(path) ? path : fallback;
}

bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string XdgConfigHome(const SystemEnvironment& env)
{
    return XdgHome(env, "XDG_CONFIG_HOME", "/.config");
}

std::string XdgDataHome(const SystemEnvironment& env)
{
    return XdgHome(env, "XDG_DATA_HOME", "/.local/share");
}

std::string XdgCacheHome(const SystemEnvironment& env)
{
    return XdgHome(env, "XDG_CACHE_HOME", "/.cache");
}

void InitPathMacros(const SystemEnvironment& env)
{
    const std::string home = Home(env);
    const UserDirs dirs = ReadUserDirs(env, home);
    PathMacroFolders f;

    // The desktop folder (XDG, else ~/Desktop) is used only when it exists; otherwise home takes
    // its place. It is "" when home is unknown and user-dirs.dirs has no desktop entry.
    std::string desktop = ExistingOr(dirs.desktop.empty() && !home.empty() ? home + "/Desktop" : dirs.desktop, home);
    // A documents folder from user-dirs.dirs is taken without checking that it exists. Only the
    // fallbacks are checked.
    if (!dirs.documents.empty())
        f[kPersonal] = dirs.documents;
    else
        f[kPersonal] = ExistingOr(home.empty() ? std::string() : home + "/Documents", desktop);

    // Reads f[kPersonal] through the reference, so %PERSONAL% must be set before this lambda is
    // first called.
    auto userFolder = [&](const std::string& fromDirs, const char* underHome) {
        if (!fromDirs.empty())
            return fromDirs;
        return ExistingOr(home.empty() ? std::string() : home + underHome, f[kPersonal]);
    };
    f[kMyMusic] = userFolder(dirs.music, "/Music");
    f[kAppData] = XdgConfigHome(env);
    f[kCommonAppData] = XdgDataHome(env);
    f[kWindows] = "/";
    f[kSystems] = "/usr/bin";
    f[kProgramFiles] = "/usr";
    f[kMyPictures] = userFolder(dirs.pictures, "/Pictures");
    f[kProfile] = home;
    f[kProgramFilesCommon] = "/usr/share";
    f[kApplication] = WithoutTrailingDelimiter(fs::ExtractFilePath(env.executablePath));
    // The table is replaced as a whole, only once every row has been built.
    Folders() = std::move(f);
}

void SetPathMacroFolders(const PathMacroFolders& folders)
{
    Folders() = folders;
}

const PathMacroFolders& GetPathMacroFolders()
{
    return Folders();
}

std::string ExpandPathMacros(const std::string& text)
{
    // Matching is on plain text with no delimiter check, so "%PERSONAL%Kavio" becomes the folder
    // followed by "Kavio".
    for (size_t row = 0; row < kPathMacroCount; ++row) {
        std::string_view macro = kPathMacros[row];
        if (StartsWith(text, macro))
            return Folders()[row] + text.substr(macro.size());
    }
    return text;
}

std::string FoldPathMacros(const std::string& path)
{
    for (size_t row = 0; row < kPathMacroCount; ++row) {
        const std::string& folder = Folders()[row];
        // The root would swallow every absolute path before the rows after it (pictures, home,
        // program folder) got their turn, so it is only ever expanded, never folded into.
        if (folder.empty() || folder == "/")
            continue;
        // For example, with %PERSONAL% "/home/u/Documents", the path "/home/u/Documents/Kavio"
        // becomes "%PERSONAL%/Kavio" before %PROFILE% is tried.
        if (StartsWith(path, folder))
            return kPathMacros[row] + path.substr(folder.size());
    }
    return path;
}

}  // namespace kavio
