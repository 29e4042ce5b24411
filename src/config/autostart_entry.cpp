/*
 * Builds, detects and removes the desktop autostart entry at <config
 * home>/autostart/kavio.desktop. The constructor fixes the folder, entry path and executable path
 * once. Contents renders the entry with the program quoted by DesktopExecArgument, and Enable
 * makes any missing folders before writing that text. Enabled parses whatever file sits at the
 * path, and Disable deletes it. Paths stay code-page bytes and are converted to UTF-8 only for the
 * Exec value and error messages.
 */
#include "config/autostart_entry.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "config/environment.h"
#include "config/path_macros.h"

#include <cerrno>
#include <string_view>
#include <vector>

namespace kavio {
namespace {

constexpr char kEntryName[] = "kavio.desktop";

// Strips blanks, tabs and carriage returns at both ends, so CRLF files parse like LF ones: "
// Hidden = true \r" gives "Hidden = true", and an all-blank line gives "".
std::string Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Makes `folder` and every missing folder above it.
void MakeFolders(const std::string& folder)
{
    // Walks upward, collecting each level that does not exist until it meets an existing folder,
    // "/" or an empty path. Inserting at the front puts the outermost missing folder first, so
    // each CreateDirectory finds its parent made. For "/home/u/.config/autostart/" with only
    // /home/u present, the order is .config, then autostart.
    std::vector<std::string> missing;
    for (std::string path = fs::ExcludeTrailingDelimiter(folder);
         !path.empty() && path != "/" && !fs::DirectoryExists(path);
         path = fs::ExcludeTrailingDelimiter(fs::ExtractFilePath(path)))
        missing.insert(missing.begin(), path);
    for (const std::string& path : missing) {
        if (!fs::CreateDirectory(path))
            throw ESystemError(errno, cp932::ToUtf8(path));
    }
}

}  // namespace

std::string DesktopExecArgument(const std::string& path)
{
    // The characters that make the Exec syntax quote an argument, and those it escapes inside quotes.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    constexpr std::string_view kEscapedInQuotes = "\"`$\\";
    // An empty path is quoted so that it still stays one argument. "/opt/my app/kavio" becomes
    // "\"/opt/my app/kavio\"", while "/opt/50%/kavio" stays unquoted as "/opt/50%%/kavio".
    const bool quote = path.empty() || path.find_first_of(kReserved) != std::string::npos;
    std::string argument = quote ? "\"" : "";
    for (const char c : path) {
        if (c == '%')
            argument += '%';
        else if (quote && kEscapedInQuotes.find(c) != std::string_view::npos)
            argument += '\\';
        argument += c;
    }
    if (quote)
        argument += '"';
    // The string escapes of the desktop entry apply before the Exec quoting is read.
    std::string value;
    // A backslash from the Exec quoting is doubled again here: the path /a b\c becomes the
    // argument "/a b\\c" and the stored value "/a b\\\\c".
    for (const char c : argument) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    return value;
}

TAutostartEntry::TAutostartEntry(const SystemEnvironment& env)
{
    const std::string configHome = XdgConfigHome(env);
    if (configHome.empty())
        throw EKavioError("ログオン時の起動を設定できません。設定フォルダー（$XDG_CONFIG_HOME、$HOME）がわかりません。");
    m_folder = configHome + "/autostart/";
    m_path = m_folder + kEntryName;
    m_executablePath = env.executablePath;
}

std::string TAutostartEntry::Contents() const
{
    // Without the program's own path (no /proc) the entry finds the program on the PATH.
    const std::string program = m_executablePath.empty() ? "kavio" : cp932::ToUtf8(m_executablePath);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kavio\n"
           "Name[ja]=Kavio メモ帳\n"
           "Comment=A compact memo pad that stays at hand\n"
           "Comment[ja]=いつも手元に置ける小さなメモ帳\n"
           "Exec=" + DesktopExecArgument(program) + "\n"
           "Icon=kavio\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool TAutostartEntry::Enabled() const
{
    if (!fs::FileExists(m_path))
        return false;
    const std::string text = fs::ReadFile(m_path);
    bool inEntry = false;
    size_t start = 0;
    // The last line counts even without a final newline. Blank lines and # comments are skipped,
    // and a [group] header switches whether later keys count. Keys and values are trimmed but
    // compared case-sensitively, so "Hidden=True" does not turn the entry off. A file without an
    // off switch, even one lacking the group, is on.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inEntry || eq == std::string::npos)
            continue;
        const std::string key = Trim(std::string_view(line).substr(0, eq));
        const std::string value = Trim(std::string_view(line).substr(eq + 1));
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

void TAutostartEntry::Enable() const
{
    // The folders must exist before the atomic write can place the file in them.
    MakeFolders(m_folder);
    fs::WriteFileAtomic(m_path, Contents());
}

void TAutostartEntry::Disable() const
{
    fs::RemoveFile(m_path);
}

}  // namespace kavio
