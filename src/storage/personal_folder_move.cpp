#include "storage/personal_folder_move.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "base/folder_tree.h"
#include "base/line_file.h"
#include "storage/book_details.h"
#include "storage/page_details.h"

#include <set>
#include <utility>

namespace kavio {
namespace {

constexpr std::string_view kListFile = "BookFileList.lst";
constexpr std::string_view kEndOfHeader = "[EOH]";
constexpr std::string_view kClipLine = ":clipfile:";
constexpr std::string_view kDirectoryKey = "Directory";

std::string Shown(const std::string& path)
{
    return cp932::ToUtf8(path);
}

// The names Kavio gives its own files in a personal folder.
bool IsKavioFileName(const std::string& name)
{
    return name == "Kavio.ini" || name == kListFile || name.ends_with(".memo") || name.ends_with(".book");
}

// A stored name holding the delimiter is a full path; any other lies in its reference folder.
bool IsFullPath(const std::string& name)
{
    return name.find(fs::kDelimiter) != std::string::npos;
}

bool SameFolder(const std::string& from, const std::string& to)
{
    return fs::DirectoryExists(to) && fs::FileIdentity(to) == fs::FileIdentity(from);
}

// Whether `to` lies somewhere below `from`, also through links and other spellings.
bool LiesInside(const std::string& to, const std::string& from)
{
    if (to.starts_with(from))
        return true;
    const std::string fromId = fs::FileIdentity(from);
    std::string folder = fs::ExcludeTrailingDelimiter(fs::ExtractFilePath(fs::ExcludeTrailingDelimiter(to)));
    while (!folder.empty()) {
        if (fs::DirectoryExists(folder) && fs::FileIdentity(folder) == fromId)
            return true;
        // The root is its own parent.
        std::string parent = fs::ExcludeTrailingDelimiter(fs::ExtractFilePath(folder));
        if (parent == folder)
            break;
        folder = std::move(parent);
    }
    return false;
}

std::set<std::string> EntryNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const fs::TFolderEntry& entry : fs::ListEntries(folder))
        names.insert(entry.NativeName);
    return names;
}

// The end of a headed file's header: the index of its "[EOH]" line, or 0 when it has none.
size_t EndOfHeader(const Lines& lines)
{
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i] == kEndOfHeader)
            return i;
    return 0;
}

// Whether header line `line` is an entry for `key`: the text before its first "=" equals the
// key without regard to letter case.
bool IsEntryFor(const std::string& line, std::string_view key)
{
    const size_t eq = line.find('=');
    return eq != std::string::npos && cp932::EqualsIgnoreCase(std::string_view(line).substr(0, eq), key);
}

// Rewrites the library's stored paths in the new folder, and keeps the old bytes of the files
// outside it so that a failed move can give them back.
class TPathRewriter {
public:
    TPathRewriter(const std::string& from, const std::string& to, std::set<std::string> copied,
                  const TTrustedFolders& trusted, std::vector<std::pair<std::string, std::string>>& outside)
        : m_from(from), m_to(to), m_copied(std::move(copied)), m_trusted(trusted), m_newFolder(to), m_outside(outside)
    {
    }

    void Run()
    {
        const std::string list = m_to + std::string(kListFile);
        if (!fs::FileExists(list))
            return;
        const std::string bytes = fs::ReadFile(list);
        Lines lines = SplitLines(bytes);
        bool changed = false;
        std::vector<std::string> books;
        for (std::string& line : lines) {
            if (line.empty())
                continue;
            if (!IsFullPath(line)) {
                books.push_back(m_to + line);
                continue;
            }
            changed = Move(line) || changed;
            books.push_back(line);
        }
        if (changed)
            Write(list, lines, bytes);
        for (const std::string& book : books)
            RewriteBook(book);
    }

private:
    // Replaces a path into the old folder by the same path in the new one.
    bool Move(std::string& path) const
    {
        std::string moved = MovedPath(path, m_from, m_to);
        if (moved == path)
            return false;
        path = std::move(moved);
        return true;
    }

    // The file's bytes; nothing for a file that is missing or cannot be read, which the library
    // reports when it reads it and which is left as it is.
    bool Read(const std::string& path, std::string& bytes)
    {
        if (!m_seen.insert(path).second || !fs::FileExists(path))
            return false;
        // Books and pages from elsewhere are neither read nor rewritten.
        if (!m_newFolder.Contains(path) && !m_trusted.Contains(path))
            return false;
        try {
            bytes = fs::ReadFile(path);
        } catch (const EKavioError&) {
            return false;
        }
        return true;
    }

    // Whether `path` is one of the copies just made (and not a file that was there before).
    bool InCopy(const std::string& path) const
    {
        if (!path.starts_with(m_to))
            return false;
        const std::string rest = path.substr(m_to.size());
        return m_copied.count(rest.substr(0, rest.find(fs::kDelimiter))) > 0;
    }

    void Write(const std::string& path, const Lines& lines, const std::string& old)
    {
        std::string bytes;
        AppendLines(bytes, lines);
        if (!InCopy(path))
            m_outside.emplace_back(path, old);
        fs::WriteFileAtomic(path, bytes);
    }

    void RewriteBook(const std::string& path)
    {
        std::string bytes;
        if (!Read(path, bytes))
            return;
        Lines lines = SplitLines(bytes);
        bool changed = false;
        size_t body = 0;
        std::string directory;
        if (!lines.empty() && lines.front().starts_with(kBookMarker)) {
            const size_t end = EndOfHeader(lines);
            if (end == 0)
                return;  // an unfinished header is not Kavio's to touch
            bool first = true;
            for (size_t i = 1; i < end; ++i) {
                if (!IsEntryFor(lines[i], kDirectoryKey))
                    continue;
                std::string value = lines[i].substr(lines[i].find('=') + 1);
                if (Move(value)) {
                    lines[i] = std::string(kDirectoryKey) + "=" + value;
                    changed = true;
                }
                if (first)
                    directory = value;
                first = false;
            }
            body = end + 1;
        }
        const std::string folder = directory.empty() ? m_to : fs::IncludeTrailingDelimiter(directory);
        std::vector<std::string> pages;
        for (size_t i = body; i < lines.size(); ++i) {
            if (lines[i].empty())
                continue;
            if (!IsFullPath(lines[i])) {
                pages.push_back(folder + lines[i]);
                continue;
            }
            changed = Move(lines[i]) || changed;
            pages.push_back(lines[i]);
        }
        if (changed)
            Write(path, lines, bytes);
        for (const std::string& page : pages)
            RewritePage(page);
    }

    void RewritePage(const std::string& path)
    {
        std::string bytes;
        if (!Read(path, bytes))
            return;
        Lines lines = SplitLines(bytes);
        if (lines.empty() || !lines.front().starts_with(kPageMarker))
            return;
        const size_t end = EndOfHeader(lines);
        bool changed = false;
        for (size_t i = 1; i < end; ++i) {
            if (!lines[i].starts_with(kClipLine))
                continue;
            std::string name = lines[i].substr(kClipLine.size());
            if (IsFullPath(name) && Move(name)) {
                lines[i] = std::string(kClipLine) + name;
                changed = true;
            }
        }
        if (changed)
            Write(path, lines, bytes);
    }

    const std::string& m_from;
    const std::string& m_to;
    const std::set<std::string> m_copied;
    const TTrustedFolders& m_trusted;
    const TTrustedFolders m_newFolder;
    std::vector<std::pair<std::string, std::string>>& m_outside;
    std::set<std::string> m_seen;
};

}  // namespace

std::string MovedPath(const std::string& path, const std::string& from, const std::string& to)
{
    if (path.starts_with(from))
        return to + path.substr(from.size());
    if (path == fs::ExcludeTrailingDelimiter(from))
        return fs::ExcludeTrailingDelimiter(to);
    return path;
}

void CheckPersonalFolderTarget(const std::string& from, const std::string& to)
{
    if (to.empty() || to.front() != fs::kDelimiter)
        throw EKavioError("個人用フォルダは「/」で始まるフォルダのパスで指定してください: " + Shown(to));
    if (SameFolder(from, to))
        return;
    if (LiesInside(to, from))
        throw EKavioError("新しい個人用フォルダが、今の個人用フォルダの中にあります。別のフォルダを指定してください: " +
                          Shown(to));
    if (fs::PathExists(to) && !fs::DirectoryExists(to))
        throw EKavioError("指定された個人用フォルダと同じ名前のファイルがあります: " + Shown(to));
    if (!fs::DirectoryExists(to))
        return;
    const std::set<std::string> moving = EntryNames(from);
    for (const std::string& name : EntryNames(to)) {
        if (IsKavioFileName(name))
            throw EKavioError("指定されたフォルダには Kavio のファイル (" + name +
                              ") がすでにあります。上書きしないよう、個人用フォルダの移動を取りやめました。\n"
                              "空のフォルダか、まだないフォルダを指定してください: " + Shown(to));
        if (moving.count(name))
            throw EKavioError("指定されたフォルダには、個人用フォルダにあるものと同じ名前の「" + name +
                              "」がすでにあります。上書きしないよう、個人用フォルダの移動を取りやめました: " + Shown(to));
    }
}

TPersonalFolderMoveResult MovePersonalFolder(const std::string& from, const std::string& to,
                                             const std::function<void()>& commit, const TTrustedFolders& trusted)
{
    TPersonalFolderMoveResult result;
    if (SameFolder(from, to)) {
        commit();
        return result;
    }
    CheckPersonalFolderTarget(from, to);
    const std::vector<fs::TFolderEntry> entries = fs::ListEntries(from);
    std::vector<std::string> made;
    try {
        made = fs::CreateDirectories(to);
    } catch (const EKavioError& e) {
        throw EKavioError(std::string("指定されたディレクトリが存在しません。作成することもできませんでした。\n") + e.what());
    }

    std::vector<std::string> copied;
    std::vector<std::pair<std::string, std::string>> outside;
    try {
        const std::set<std::string> present = EntryNames(to);
        std::set<std::string> copiedNames;
        for (const fs::TFolderEntry& entry : entries) {
            // Something that appeared since the check is never taken for a copy of ours.
            if (present.count(entry.NativeName))
                throw EKavioError("移動先に同じ名前の「" + entry.NativeName + "」があります: " + Shown(to));
            copied.push_back(entry.NativeName);
            fs::CopyEntry(from, to, entry.NativeName);
            std::string name;
            if (fs::FromNative(entry.NativeName, name))
                copiedNames.insert(name);
        }
        TPathRewriter(from, to, std::move(copiedNames), trusted, outside).Run();
        commit();
    } catch (...) {
        // Best effort each: the error that stopped the move is the one the user needs.
        for (auto it = outside.rbegin(); it != outside.rend(); ++it) {
            try {
                fs::WriteFileAtomic(it->first, it->second);
            } catch (const EKavioError&) {
            }
        }
        for (const std::string& name : copied) {
            try {
                fs::RemoveEntry(to, name);
            } catch (const EKavioError&) {
            }
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            fs::RemoveEmptyDirectory(*it);
        throw;
    }

    for (const fs::TFolderEntry& entry : entries) {
        try {
            fs::RemoveEntry(from, entry.NativeName);
        } catch (const EKavioError&) {
            result.LeftBehind.push_back(entry.NativeName);
        }
    }
    return result;
}

}  // namespace kavio
