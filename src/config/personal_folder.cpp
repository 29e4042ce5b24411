#include "config/personal_folder.h"

#include "base/codepage.h"
#include "base/file_system.h"
#include "config/build_info.h"
#include "config/environment.h"
#include "config/file_naming.h"
#include "config/ini_file.h"
#include "config/path_macros.h"
#include "config/paths.h"

namespace kavio {
namespace {

const char kSchemeFolderError[] = "スキームディレクトリが作成できません！";
const char kSchemeCopyError[] = "スキームファイルが作成できません！";
const char kPersonalFolderError[] = "個人用ディレクトリが作成できません！";

// `path` with every "name/.." pair taken out, so that the folders derived from the program's
// folder read as the user would write them ("/usr/share/kavio/", not "/usr/bin/../share/kavio/").
std::string CollapseParentSteps(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = path.empty() || path[0] != fs::kDelimiter ? 0 : 1;
    while (start <= path.size()) {
        size_t end = path.find(fs::kDelimiter, start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string result = path.empty() || path[0] != fs::kDelimiter ? "" : "/";
    for (const std::string& part : parts)
        result += part + "/";
    return result;
}

// The data folder installed with the program ("<prefix>/share/kavio/" beside "<prefix>/bin/"),
// or "" when the program does not run from an installation: only an installation has its
// scheme folder there.
std::string InstalledDataFolder(const std::string& appDir)
{
    const std::string folder = CollapseParentSteps(appDir + std::string(kInstalledDataDir) + "/");
    return fs::DirectoryExists(folder + "scheme/") ? folder : std::string();
}

// Copies each shipped scheme into the user's new scheme folder. All or nothing: after a failure
// the copies and the folder are removed again, so that the next start tries once more.
void CopyShippedSchemes(const std::string& shippedDir, const std::string& schemeDir)
{
    std::vector<std::string> copied;
    try {
        for (const std::string& name : fs::ListFiles(shippedDir, "*.ini")) {
            if (!fs::FileExists(shippedDir + name) || fs::PathExists(schemeDir + name))
                continue;
            fs::WriteFileAtomic(schemeDir + name, fs::ReadFile(shippedDir + name));
            copied.push_back(name);
        }
    } catch (const EKavioError& e) {
        // Best effort: the error that stops the start is the one the user needs to see.
        for (const std::string& name : copied) {
            try {
                fs::RemoveFile(schemeDir + name);
            } catch (const EKavioError&) {
            }
        }
        fs::RemoveDirectory(schemeDir);
        throw EStartupError(std::string(kSchemeCopyError) + "\n" + e.what());
    }
}

// The folders from the root down to `folder` that do not exist yet, outermost first.
std::vector<std::string> MissingFolders(const std::string& folder)
{
    std::vector<std::string> missing;
    std::string path = fs::ExcludeTrailingDelimiter(folder);
    while (!path.empty() && path != "/" && !fs::DirectoryExists(path)) {
        missing.insert(missing.begin(), path);
        path = fs::ExcludeTrailingDelimiter(fs::ExtractFilePath(path));
    }
    return missing;
}

// The executable's path with its extension replaced by (or, without one, followed by) `ext`.
std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    const size_t nameStart = path.rfind(fs::kDelimiter) + 1;  // npos + 1 == 0
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart || dot == nameStart)
        return path + ext;
    return path.substr(0, dot) + ext;
}

}  // namespace

TPaths InitPersonalDirectory(const SystemEnvironment& env)
{
    const std::string appDir = fs::ExtractFilePath(env.executablePath);

    // The location file and the scheme folder live beside the program when its folder is
    // writable (a build tree, a copy in the home folder), otherwise in the user's data folder.
    // An installed program keeps them in the user's data folder even where it could write into
    // its own folder (root, a prefix in the home folder): that folder is shared and is the
    // package's, not the user's.
    const std::string installedDataDir = InstalledDataFolder(appDir);
    const std::string shippedSchemeDir = installedDataDir.empty() ? "" : installedDataDir + "scheme/";
    std::string programDataDir = appDir;
    std::vector<std::string> dataFoldersToMake;
    if (!installedDataDir.empty() || !fs::IsWritableDirectory(appDir)) {
        const std::string dataHome = XdgDataHome(env);
        if (dataHome.empty())
            throw EStartupError(kSchemeFolderError);
        programDataDir = dataHome + "/kavio/";
        dataFoldersToMake = MissingFolders(programDataDir);
    }
    const std::string schemeDir = programDataDir + "scheme/";
    const std::string locationFile = programDataDir + "Kavio.ini";

    std::string personalDir;
    const std::string key = env.logonName.empty() ? std::string("DefaultUser") : env.logonName;
    {
        const TMemIniFileEx location(locationFile);
        const std::string def = "%PERSONAL%/Kavio";
        std::string stored = location.ReadString("PersonalDirectory", key, def);
        // An empty entry would make the root the personal folder: it counts as no entry.
        personalDir = ExpandPathMacros(stored.empty() ? def : stored);
    }
    personalDir = fs::IncludeTrailingDelimiter(personalDir);

    // The personal folder is made one level deep: its parent must exist already.
    const bool personalMissing = !fs::DirectoryExists(personalDir);
    if (personalMissing &&
        !fs::DirectoryExists(fs::ExtractFilePath(fs::ExcludeTrailingDelimiter(personalDir))))
        throw EStartupError(kPersonalFolderError);

    for (const std::string& folder : dataFoldersToMake)
        if (!fs::CreateDirectory(folder))
            throw EStartupError(kSchemeFolderError);
    // The first start of an installed program gives the user a copy of the shipped schemes to
    // change; later starts leave the user's folder alone (the shipped ones stay listed anyway).
    if (!fs::DirectoryExists(schemeDir)) {
        if (!fs::CreateDirectory(schemeDir))
            throw EStartupError(kSchemeFolderError);
        if (!shippedSchemeDir.empty())
            CopyShippedSchemes(shippedSchemeDir, schemeDir);
    }
    if (personalMissing && !fs::CreateDirectory(personalDir))
        throw EStartupError(kPersonalFolderError);

    DefaultIniFile = locationFile;
    NameCounter = RandomNameCounter();

    TPaths paths;
    paths.AppDir = appDir;
    paths.ProgramDataDir = programDataDir;
    paths.SchemeDir = schemeDir;
    paths.ShippedSchemeDir = shippedSchemeDir;
    paths.SetPersonalDir(personalDir);
    paths.PersonalDirectoryKey = key;
    paths.HelpFile = ChangeFileExt(env.executablePath, ".hlp");
    return paths;
}

void WritePersonalDirectoryEntry(const std::string& key, const std::string& folder)
{
    TMemIniFileEx location;
    location.WritePath("PersonalDirectory", key, folder);
    location.UpdateFile();
}

TPaths RunStartupSteps(const SystemEnvironment& env)
{
    InitPathMacros(env);
    return InitPersonalDirectory(env);
}

}  // namespace kavio
