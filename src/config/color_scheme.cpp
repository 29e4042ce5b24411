/*
 * Turns scheme INI files into TColorScheme values and finds, names and lists those files. Loading
 * starts from a default scheme and reads every key with a default, so the result is complete
 * whatever the file holds. Name resolution checks that a setting stays inside a scheme folder and
 * prefers the user's folder over the shipped one. Listing walks the same folders in the same
 * order, so a user's file hides a shipped one of the same name.
 */
#include "config/color_scheme.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "base/split_token.h"

#include <algorithm>
#include <set>

namespace kavio {

using namespace scheme;

TColor TColorScheme::RowColor(int priority, bool selected) const
{
    // Out-of-range priorities take the nearest end: 0 gives index 0 (priority 1), and 9 gives
    // index 4 (priority 5).
    const size_t i = static_cast<size_t>(std::clamp(priority, 1, 5) - 1);
    return selected ? SelectPriorityColor[i] : PriorityColor[i];
}

std::string PriorityKey(int priority)
{
    // Reverses the order: priority 1 is '0' + 5, the key "5", and priority 5 is the key "1"; the
    // loops below pass only 1 to 5.
    return std::string(1, static_cast<char>('0' + 6 - priority));
}

// Keys are read in file order of dependence: a default that names another key takes the value
// just read for it.
TColorScheme LoadColorScheme(const TMemIniFileEx& ini)
{
    const TColorScheme d;
    TColorScheme s;

    // BaseColor is not kept in the scheme. It only supplies TBarFinishColor's default, so a file
    // giving BaseColor but no TBarFinishColor ends the bar in BaseColor.
    const TColor base = ini.ReadColor(kFormColor, "BaseColor", d.TBarFinishColor);
    s.TBarStartColor = ini.ReadColor(kFormColor, "TBarStartColor", d.TBarStartColor);
    s.TBarFinishColor = ini.ReadColor(kFormColor, "TBarFinishColor", base);
    s.BackColor = ini.ReadColor(kFormColor, "BackColor", d.BackColor);
    s.BorderColor = ini.ReadColor(kFormColor, "BorderColor", d.BorderColor);
    s.WindowColor = ini.ReadColor(kFormColor, "WindowColor", d.WindowColor);
    s.TextColor = ini.ReadColor(kFormColor, "TextColor", d.TextColor);
    s.TitleColor = ini.ReadColor(kFormColor, "TitleColor", d.TitleColor);
    s.TitleShadowColor = ini.ReadColor(kFormColor, "TitleShadowColor", d.TitleShadowColor);
    s.SquareColor = ini.ReadColor(kFormColor, "SquareColor", d.SquareColor);
    s.PageCaptionColor = ini.ReadColor(kFormColor, "PageCaptionColor", d.PageCaptionColor);
    s.BookCaptionColor = ini.ReadColor(kFormColor, "BookCaptionColor", d.BookCaptionColor);
    s.CaptionTextColor = ini.ReadColor(kFormColor, "CaptionTextColor", d.CaptionTextColor);

    // These defaults come from s, not d: a file that sets WindowColor to black and names no
    // BarBackColor gets a black bar background. That is why WindowColor and TextColor are read
    // first.
    s.BarBackColor = ini.ReadColor(kEditorColor, "BarBackColor", s.WindowColor);
    s.BarColor = ini.ReadColor(kEditorColor, "BarColor", s.TextColor);
    s.RulerMark = ini.ReadColor(kEditorColor, "RulerMark", d.RulerMark);
    s.EditorEvenLine = ini.ReadColor(kEditorColor, "EditorEvenLine", d.EditorEvenLine);
    s.EditorCurrentLine = ini.ReadColor(kEditorColor, "EditorCurrentLine", d.EditorCurrentLine);

    for (int priority = 1; priority <= 5; ++priority) {
        const size_t i = static_cast<size_t>(priority - 1);
        s.PriorityColor[i] = ini.ReadColor(kPriorityColor, PriorityKey(priority), d.PriorityColor[i]);
    }
    s.PriorityTextColor = ini.ReadColor(kPriorityColor, kText, d.PriorityTextColor);
    for (int priority = 1; priority <= 5; ++priority) {
        const size_t i = static_cast<size_t>(priority - 1);
        s.SelectPriorityColor[i] =
            ini.ReadColor(kSelectPriorityColor, PriorityKey(priority), d.SelectPriorityColor[i]);
    }
    s.SelectPriorityTextColor = ini.ReadColor(kSelectPriorityColor, kText, d.SelectPriorityTextColor);
    // An explicit copy, not the named local: g++ may build a returned local in the place of an
    // assignment's target (`scheme = LoadColorScheme(...)`), and a colour that fails to read
    // would then leave the caller's scheme half overwritten.
    return TColorScheme(s);
}

TColorScheme LoadColorScheme(const std::string& path)
{
    if (path.empty())
        return TColorScheme();
    return LoadColorScheme(TMemIniFileEx(path));
}

std::string EffectiveSchemeName(const std::string& setting, TDesktopLook look)
{
    if (!setting.empty())
        return setting;
    // A non-empty setting is used as given, even if no such file exists; only an empty one depends
    // on the desktop's look.
    return std::string(look == TDesktopLook::Dark ? kDarkScheme : kDefaultScheme);
}

std::string SchemeFilePath(const std::string& name, const std::string& schemeDir)
{
    if (name.empty())
        return {};
    // The name is joined straight onto the folder, so each of these could make it point elsewhere;
    // the check runs before any folder is touched.
    if (name == "." || name == ".." || name.find(fs::kDelimiter) != std::string::npos ||
        FindSingleByte(name, '\\') != std::string::npos || name.find('\0') != std::string::npos)
        throw EKavioError("スキーム名にはスキームフォルダーの中のファイル名だけを指定できます: " + cp932::ToUtf8(name));
    return fs::IncludeTrailingDelimiter(schemeDir) + name;
}

std::string SchemeFilePath(const std::string& name, const TPaths& paths)
{
    const std::string user = SchemeFilePath(name, paths.SchemeDir);
    // PathExists accepts anything at the user's path, so that path wins once something is there.
    // The shipped path is taken only if it is a file. For example, "dark.ini" missing from
    // SchemeDir but present in ShippedSchemeDir gives the shipped path.
    if (user.empty() || fs::PathExists(user) || paths.ShippedSchemeDir.empty())
        return user;
    const std::string shipped = SchemeFilePath(name, paths.ShippedSchemeDir);
    return fs::FileExists(shipped) ? shipped : user;
}

TColorScheme LoadNamedColorScheme(const std::string& name, const std::string& schemeDir)
{
    return LoadColorScheme(SchemeFilePath(name, schemeDir));
}

std::vector<std::string> SchemeFolders(const TPaths& paths)
{
    // The user's folder comes first because ListSchemes lets earlier folders hide later ones.
    std::vector<std::string> folders = {paths.SchemeDir};
    if (!paths.ShippedSchemeDir.empty())
        folders.push_back(paths.ShippedSchemeDir);
    return folders;
}

std::string SchemeDisplayName(const std::string& path)
{
    // Only EKavioError becomes an empty name, which ListSchemes treats as a file to skip; other
    // exceptions still reach the caller.
    try {
        return TMemIniFileEx(path).ReadString(kData, kName, "");
    } catch (const EKavioError&) {
        return {};
    }
}

std::vector<TSchemeEntry> ListSchemes(const std::vector<std::string>& folders)
{
    std::vector<TSchemeEntry> entries;
    std::set<std::string> seen;
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        const std::string dir = fs::IncludeTrailingDelimiter(folder);
        for (const std::string& fileName : fs::ListFiles(dir, "*.ini")) {
            // A file of the same name in an earlier folder hides this one, listed or not.
            if (!seen.insert(fileName).second)
                continue;
            std::string name = SchemeDisplayName(dir + fileName);
            if (name.empty())
                continue;
            entries.push_back({fileName, std::move(name), dir + fileName});
        }
    }
    // The seen set keeps file names unique, so sorting by FileName alone gives one order even
    // though std::sort is not stable.
    std::sort(entries.begin(), entries.end(),
              [](const TSchemeEntry& a, const TSchemeEntry& b) { return a.FileName < b.FileName; });
    return entries;
}

}  // namespace kavio
