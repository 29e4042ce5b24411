/*
 * Maps TEditorSettings to and from the five editor sections of an INI file. Two key tables,
 * ordered like TEditorMark and TEditorToken, give each mark and token its key prefix. Loading and
 * saving both index these tables by enum value, so the tables and enums must stay in step.
 * LoadEditorSettings runs one loader per section over a copy of the caller's settings.
 * SaveEditorSettings writes the same keys in the same order, apart from the hit colours, which are
 * only read.
 */
#include "config/editor_settings.h"

#include "base/codepage.h"
#include "config/app_settings.h"

namespace kavio {

namespace {

constexpr uint8_t kShiftJisCharset = 128;

// Position i is the key of TEditorMark(i), so index 1 is "FindMark", which LoadMarks recognises
// through TEditorMark::Find. Reordering either list would move every stored mark onto another
// mark.
constexpr std::string_view kMarkKeys[kEditorMarkCount] = {
    "DBSpace", "FindMark", "ParenMark", "Space", "TabMark",
    "EofMark", "HideMark", "RetMark",   "Underline", "WrapMark",
};

constexpr std::string_view kTokenKeys[kEditorTokenCount] = {"Comment", "Mail", "Reserve", "Str", "Url"};

std::string Key(std::string_view name, std::string_view suffix)
{
    return std::string(name) + std::string(suffix);
}

bool HasSection(const TMemIniFileEx& ini, std::string_view section)
{
    // Section names are compared ignoring case, so a header written in another case still counts.
    for (const std::string& name : ini.ReadSections())
        if (cp932::EqualsIgnoreCase(name, section))
            return true;
    return false;
}

void LoadPreference(const TMemIniFileEx& ini, TEditorSettings& e)
{
    const std::string_view s = settings::kEditorPreference;
    // Most keys fall back to fixed values, but TabSpaceCount falls back to the value already in e,
    // taken from current. The key "ChaeactorSpan" must match the one SaveEditorSettings writes.
    e.AutoIndent = ini.ReadBool(s, "AutoIndent", false);
    e.FreeCaret = ini.ReadBool(s, "FreeCaret", false);
    e.LockScroll = ini.ReadBool(s, "LockScroll", false);
    e.SelMove = ini.ReadBool(s, "SelMove", false);
    e.SoftTab = ini.ReadBool(s, "SoftTab", false);
    e.TabSpaceCount = ini.ReadInteger(s, "TabSpaceCount", e.TabSpaceCount);
    e.CharacterSpan = ini.ReadInteger(s, "ChaeactorSpan", 0);
    e.LineSpan = ini.ReadInteger(s, "LineSpan", 0);
    e.ShowLineNumber = ini.ReadBool(s, "ShowLineNumber", false);
    e.ShowRuler = ini.ReadBool(s, "ShowRuler", false);
}

void LoadMarks(const TMemIniFileEx& ini, TEditorSettings& e)
{
    const std::string_view s = settings::kEditorMarks;
    for (size_t i = 0; i < kEditorMarkCount; ++i) {
        const std::string_view name = kMarkKeys[i];
        // A missing colour key gives the grey of a default TEditorMarkSetting, not the current
        // value.
        e.Marks[i].Color = ini.ReadColor(s, Key(name, ".Color"), TEditorMarkSetting{}.Color);
        e.Marks[i].Visible = ini.ReadBool(s, Key(name, ".Visible"), false);
        if (TEditorMark(i) != TEditorMark::Find)
            continue;
        // The find mark's colour key is also the hit text colour.
        e.HitBack = ini.ReadColor(s, Key(name, ".BackColor"), clNone);
        // The same ".Color" key is read again with clNone as default, so a file without
        // "FindMark.Color" gives a grey find mark but no hit text colour.
        e.HitText = ini.ReadColor(s, Key(name, ".Color"), clNone);
    }
}

void LoadTextMarkup(const TMemIniFileEx& ini, TEditorSettings& e)
{
    const std::string_view s = settings::kEditorTextMarkup;
    ini.ReadFont(s, "Font", e.Font);
    e.Commenter = ini.ReadString(s, "Commenter", std::string());
    e.Quotation = ini.ReadString(s, "Quotation", std::string());
    for (size_t i = 0; i < kEditorTokenCount; ++i) {
        const std::string_view name = kTokenKeys[i];
        e.Tokens[i].Back = ini.ReadColor(s, Key(name, ".BackColor"), clNone);
        e.Tokens[i].Text = ini.ReadColor(s, Key(name, ".Color"), clNone);
        // A missing style key reads as "[]", which yields no style bits (0).
        e.Tokens[i].Style = StyleBits(StringToStyles(ini.ReadString(s, Key(name, ".Style"), "[]")));
    }
}

void LoadWordWrap(const TMemIniFileEx& ini, TEditorSettings& e)
{
    const std::string_view s = settings::kEditorWordWrap;
    e.WordWrap = ini.ReadBool(s, "WordWrap", false);
    e.ViewFormat = ini.ReadBool(s, "ViewFormat", true);
    // The three line-breaking strings and WrapByte default to what e already holds, so a file that
    // omits them keeps current's values.
    e.FollowStr = ini.ReadString(s, "FollowStr", e.FollowStr);
    e.LeadStr = ini.ReadString(s, "LeadStr", e.LeadStr);
    e.PunctionStr = ini.ReadString(s, "PunctionStr", e.PunctionStr);
    e.EnglishWordWrap = ini.ReadBool(s, "EnglishWordWrap", false);
    e.WrapByte = ini.ReadInteger(s, "WrapByte", e.WrapByte);
}

// A section that is there but empty is an empty list (a list cleared by the user and saved),
// not a missing one.
void LoadReserveWords(const TMemIniFileEx& ini, TEditorSettings& e)
{
    const std::string_view s = settings::kEditorReserveWords;
    std::vector<std::string> lines;
    // Returns, keeping current's list, only when nothing was read and no such section exists. A
    // present section, even an empty one, replaces the list.
    if (!ini.ReadStrings(s, lines) && !HasSection(ini, s))
        return;
    e.ReserveWords = std::move(lines);
}

}  // namespace

std::string_view EditorMarkKey(TEditorMark mark)
{
    return kMarkKeys[size_t(mark)];
}

std::string_view EditorTokenKey(TEditorToken token)
{
    return kTokenKeys[size_t(token)];
}

TFontSpec TEditorSettings::DefaultFont()
{
    // The starting font of every default-built TEditorSettings, which LoadTextMarkup keeps when
    // neither the file nor current names another.
    TFontSpec font;
    font.Charset = kShiftJisCharset;
    font.Color = clBlack;
    font.Name = "Noto Sans Mono CJK JP";
    font.Size = 10;
    return font;
}

std::string TEditorSettings::DefaultFollowStr()
{
    // These initialise FollowStr, LeadStr and PunctionStr of a default-built TEditorSettings.
    return "、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』!),.:;?]}｡｣､･ｰﾞﾟ"_sj;
}

std::string TEditorSettings::DefaultLeadStr()
{
    return "（［｛「『([{｢"_sj;
}

std::string TEditorSettings::DefaultPunctionStr()
{
    return "、。，．,.｡､"_sj;
}

TEditorSettings LoadEditorSettings(const TMemIniFileEx& ini, const TEditorSettings& current)
{
    // Each loader overwrites only its own section's fields of the copy, so their order does not
    // change the result.
    TEditorSettings e = current;
    LoadPreference(ini, e);
    LoadMarks(ini, e);
    LoadTextMarkup(ini, e);
    LoadWordWrap(ini, e);
    LoadReserveWords(ini, e);
    return e;
}

void SaveEditorSettings(TMemIniFileEx& ini, const TEditorSettings& e)
{
    std::string_view s = settings::kEditorPreference;
    ini.WriteBool(s, "AutoIndent", e.AutoIndent);
    ini.WriteBool(s, "FreeCaret", e.FreeCaret);
    ini.WriteBool(s, "LockScroll", e.LockScroll);
    ini.WriteBool(s, "SelMove", e.SelMove);
    ini.WriteBool(s, "SoftTab", e.SoftTab);
    ini.WriteInteger(s, "TabSpaceCount", e.TabSpaceCount);
    ini.WriteInteger(s, "ChaeactorSpan", e.CharacterSpan);
    ini.WriteInteger(s, "LineSpan", e.LineSpan);
    ini.WriteBool(s, "ShowLineNumber", e.ShowLineNumber);
    ini.WriteBool(s, "ShowRuler", e.ShowRuler);

    s = settings::kEditorMarks;
    // Only Color and Visible are written per mark. HitText and HitBack have no keys of their own,
    // so after a save the hit text colour is whatever FindMark.Color holds.
    for (size_t i = 0; i < kEditorMarkCount; ++i) {
        ini.WriteColor(s, Key(kMarkKeys[i], ".Color"), e.Marks[i].Color);
        ini.WriteBool(s, Key(kMarkKeys[i], ".Visible"), e.Marks[i].Visible);
    }

    s = settings::kEditorTextMarkup;
    ini.WriteFont(s, "Font", e.Font);
    ini.WriteString(s, "Commenter", e.Commenter);
    ini.WriteString(s, "Quotation", e.Quotation);
    for (size_t i = 0; i < kEditorTokenCount; ++i) {
        ini.WriteColor(s, Key(kTokenKeys[i], ".BackColor"), e.Tokens[i].Back);
        ini.WriteColor(s, Key(kTokenKeys[i], ".Color"), e.Tokens[i].Text);
        ini.WriteString(s, Key(kTokenKeys[i], ".Style"), StylesToString(StylesOfBits(e.Tokens[i].Style)));
    }

    s = settings::kEditorWordWrap;
    ini.WriteBool(s, "WordWrap", e.WordWrap);
    ini.WriteBool(s, "ViewFormat", e.ViewFormat);
    ini.WriteString(s, "FollowStr", e.FollowStr);
    ini.WriteString(s, "LeadStr", e.LeadStr);
    ini.WriteString(s, "PunctionStr", e.PunctionStr);
    ini.WriteBool(s, "EnglishWordWrap", e.EnglishWordWrap);
    ini.WriteInteger(s, "WrapByte", e.WrapByte);

    ini.WriteStrings(settings::kEditorReserveWords, e.ReserveWords, false);
}

}  // namespace kavio
