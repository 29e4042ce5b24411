/*
 * Keeps the places this machine trusts: a personal folder, and folders and single files chosen
 * here, each held as the path as chosen plus its fs::ResolvedPath form. Containment tests resolve
 * the asked path and compare resolved forms, through LiesIn for folders and exact equality for
 * clipped files. TBatch remembers the answer for the last folder, so files in a trusted folder
 * cost one folder check plus a link check each. Load reads the list from the user's section of an
 * INI file and remembers where it came from; AddFolder, AddFile and MoveInside then write the
 * whole section back through Store.
 */
#include "config/trusted_folders.h"

#include "base/codepage.h"
#include "base/file_system.h"
#include "config/ini_file.h"

#include <algorithm>

namespace kavio {
namespace {

// Key prefixes in the user's section: Store numbers them Folder1, Folder2, … and File1, …, while
// Load accepts any key that merely starts with them.
constexpr std::string_view kFolderKey = "Folder";
constexpr std::string_view kFileKey = "File";

// `resolved` lies in (or is) the folder `root`, both resolved.
bool LiesIn(const std::string& resolved, const std::string& root)
{
    if (root.empty() || resolved.empty())
        return false;
    if (root == "/")
        return true;
    // The character after the prefix must be the delimiter: root "/a/b" holds "/a/b" and "/a/b/c"
    // but not "/a/bc".
    return resolved == root || (resolved.starts_with(root) && resolved[root.size()] == '/');
}

}  // namespace

TTrustedFolders::TTrustedFolders(const std::string& personalFolder)
{
    SetPersonalFolder(personalFolder);
}

TTrustedFolders::TEntry TTrustedFolders::Make(const std::string& path)
{
    // An empty path stays unresolved without asking the file system, and an empty Resolved never
    // contains anything.
    return {path, path.empty() ? std::string() : fs::ResolvedPath(path)};
}

void TTrustedFolders::SetPersonalFolder(const std::string& folder)
{
    m_personal = Make(folder.empty() ? folder : fs::IncludeTrailingDelimiter(folder));
}

std::vector<std::string> TTrustedFolders::Folders() const
{
    std::vector<std::string> folders;
    for (const TEntry& entry : m_folders)
        folders.push_back(entry.Path);
    return folders;
}

std::vector<std::string> TTrustedFolders::Files() const
{
    std::vector<std::string> files;
    for (const TEntry& entry : m_files)
        files.push_back(entry.Path);
    return files;
}

bool TTrustedFolders::Inside(const std::string& resolved) const
{
    if (LiesIn(resolved, m_personal.Resolved))
        return true;
    return std::any_of(m_folders.begin(), m_folders.end(),
                       [&resolved](const TEntry& folder) { return LiesIn(resolved, folder.Resolved); });
}

bool TTrustedFolders::Contains(const std::string& path) const
{
    return Inside(fs::ResolvedPath(path));
}

bool TTrustedFolders::ContainsFile(const std::string& path) const
{
    const std::string resolved = fs::ResolvedPath(path);
    if (Inside(resolved))
        return true;
    // Clipped files match only by exact resolved path, and an unresolvable path never matches one.
    return !resolved.empty() && std::any_of(m_files.begin(), m_files.end(), [&resolved](const TEntry& file) {
        return file.Resolved == resolved;
    });
}

bool TTrustedFolders::TBatch::Contains(const std::string& path)
{
    const std::string name = fs::ExtractFileName(path);
    const std::string folder = fs::ExtractFilePath(path);
    // Names without a real file part and relative paths skip the cache and take the full check.
    if (name.empty() || name == "." || name == ".." || folder.empty() || folder.front() != fs::kDelimiter)
        return m_trusted.Contains(path);
    // Only the last folder is cached, so paths grouped by folder resolve each folder once.
    if (folder != m_folder) {
        m_folder = folder;
        m_folderInside = m_trusted.Contains(folder);
    }
    // A plain entry of a folder inside lies inside; a link may lead anywhere.
    if (!m_folderInside || fs::IsSymbolicLink(path))
        return m_trusted.Contains(path);
    return true;
}

std::string TTrustedFolders::OutsideMessage(const std::string& path)
{
    std::string message = "個人用フォルダにも、このコンピュータで選んだフォルダにもないため、読み書き・削除しません: " +
                          cp932::ToUtf8(path);
    // ToNative may throw EKavioError; then the resolved path stands as the shown form, which
    // leaves the suffix out.
    const std::string resolved = fs::ResolvedPath(path);
    std::string shown;
    try {
        shown = fs::ToNative(path);
    } catch (const EKavioError&) {
        shown = resolved;
    }
    if (!resolved.empty() && resolved != shown)
        message += " (実際の場所: " + resolved + ")";
    return message;
}

void TTrustedFolders::Check(const std::string& path) const
{
    if (!Contains(path))
        throw EOutsideTrustedFolders(OutsideMessage(path));
}

bool TTrustedFolders::AddFolder(const std::string& folder)
{
    const TEntry entry = Make(fs::IncludeTrailingDelimiter(folder));
    if (entry.Resolved.empty())
        throw EKavioError("フォルダの場所を確かめられません: " + cp932::ToUtf8(folder));
    // A folder already inside the personal folder or a trusted folder is not stored again and
    // reports false.
    if (Inside(entry.Resolved))
        return false;
    m_folders.push_back(entry);
    // On any failure to write, the new entry is removed before rethrowing, so memory matches the
    // stored list.
    try {
        Store();
    } catch (...) {
        m_folders.pop_back();
        throw;
    }
    return true;
}

bool TTrustedFolders::AddFile(const std::string& file)
{
    const TEntry entry = Make(file);
    if (entry.Resolved.empty())
        throw EKavioError("ファイルの場所を確かめられません: " + cp932::ToUtf8(file));
    if (ContainsFile(file))
        return false;
    m_files.push_back(entry);
    try {
        Store();
    } catch (...) {
        m_files.pop_back();
        throw;
    }
    return true;
}

void TTrustedFolders::MoveInside(const std::string& from, const std::string& to)
{
    bool moved = false;
    for (std::vector<TEntry>* list : {&m_folders, &m_files}) {
        for (TEntry& entry : *list) {
            // Matched on the paths as chosen: with from "/h/a/" and to "/m/a/", "/h/a/x/" becomes
            // "/m/a/x/" and is resolved afresh.
            if (!entry.Path.starts_with(from))
                continue;
            entry = Make(to + entry.Path.substr(from.size()));
            moved = true;
        }
    }
    if (moved)
        Store();
}

void TTrustedFolders::Load(const std::string& storeFile, const std::string& user)
{
    m_storeFile = storeFile;
    m_user = user;
    m_folders.clear();
    m_files.clear();
    const TMemIniFileEx ini(storeFile);
    for (const std::string& line : ini.ReadSectionValues(user)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string_view key = std::string_view(line).substr(0, eq);
        const std::string value = line.substr(eq + 1);
        // Only absolute values are kept; lines without '=' or with an empty or relative value are
        // skipped.
        if (value.empty() || value.front() != fs::kDelimiter)
            continue;
        if (key.starts_with(kFolderKey))
            m_folders.push_back(Make(fs::IncludeTrailingDelimiter(value)));
        else if (key.starts_with(kFileKey))
            m_files.push_back(Make(value));
    }
}

void TTrustedFolders::Refresh()
{
    m_personal = Make(m_personal.Path);
    for (std::vector<TEntry>* list : {&m_folders, &m_files})
        for (TEntry& entry : *list)
            entry = Make(entry.Path);
}

void TTrustedFolders::Store() const
{
    if (m_storeFile.empty())
        return;
    TMemIniFileEx ini(m_storeFile);
    // The section is erased and rewritten, so entries removed or moved since do not linger and
    // numbering restarts at 1.
    ini.EraseSection(m_user);
    int n = 0;
    for (const TEntry& folder : m_folders)
        ini.WriteString(m_user, std::string(kFolderKey) + std::to_string(++n), folder.Path);
    n = 0;
    for (const TEntry& file : m_files)
        ini.WriteString(m_user, std::string(kFileKey) + std::to_string(++n), file.Path);
    ini.UpdateFile();
}

}  // namespace kavio
