#pragma once

#include "config/ini_file.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The memo pad's editor settings: the sections [Editor.Preference], [Editor.Marks],
// [Editor.TextMarkup], [Editor.WordWrap] and [Editor.ReserveWords] of the settings file, or of an
// exported editor settings file. Texts are code-page bytes, as stored.
namespace kavio {

// The visible marks, in the order their keys are read and written.
enum class TEditorMark { DBSpace, Find, Paren, Space, Tab, Eof, Hide, Ret, Underline, Wrap, Count };
// The token colours, in the order their keys are read and written.
enum class TEditorToken { Comment, Mail, Reserve, Str, Url, Count };

inline constexpr size_t kEditorMarkCount = size_t(TEditorMark::Count);
inline constexpr size_t kEditorTokenCount = size_t(TEditorToken::Count);

// The key prefix of each mark and token ("DBSpace" of "DBSpace.Color").
std::string_view EditorMarkKey(TEditorMark mark);
std::string_view EditorTokenKey(TEditorToken token);

struct TEditorMarkSetting {
    bool Visible = false;
    TColor Color = 0x00808080;
    bool operator==(const TEditorMarkSetting&) const = default;
};

// clNone for "the editor's own colour".
struct TEditorTokenColor {
    TColor Back = clNone;
    TColor Text = clNone;
    int Style = 0;  // bit 1 bold, 2 italic, 4 underline, 8 strike-out
    bool operator==(const TEditorTokenColor&) const = default;
};

struct TEditorSettings {
    // [Editor.Preference]
    bool AutoIndent = false;
    bool FreeCaret = false;
    bool LockScroll = false;
    bool SelMove = false;
    bool SoftTab = false;
    int TabSpaceCount = 2;
    int CharacterSpan = 0;  // stored under the key "ChaeactorSpan"
    int LineSpan = 0;
    bool ShowLineNumber = false;
    bool ShowRuler = false;

    // [Editor.Marks]
    std::array<TEditorMarkSetting, kEditorMarkCount> Marks{};
    // How search hits are drawn. Read only: the text colour from the find mark's colour key
    // (none when the key is absent), the background from "FindMark.BackColor". Hits take the
    // font's style.
    TColor HitText = clNone;
    TColor HitBack = clNone;

    // [Editor.TextMarkup]. The font's colour is the text colour of the pad.
    TFontSpec Font = DefaultFont();
    std::string Commenter;
    std::string Quotation;
    std::array<TEditorTokenColor, kEditorTokenCount> Tokens{};

    // [Editor.WordWrap]
    bool WordWrap = false;
    bool ViewFormat = true;  // Japanese line-breaking rules
    std::string FollowStr = DefaultFollowStr();
    std::string LeadStr = DefaultLeadStr();
    std::string PunctionStr = DefaultPunctionStr();
    bool EnglishWordWrap = false;
    int WrapByte = 45;

    // [Editor.ReserveWords]
    std::vector<std::string> ReserveWords;

    TEditorMarkSetting& Mark(TEditorMark mark) { return Marks[size_t(mark)]; }
    const TEditorMarkSetting& Mark(TEditorMark mark) const { return Marks[size_t(mark)]; }
    TEditorTokenColor& Token(TEditorToken token) { return Tokens[size_t(token)]; }
    const TEditorTokenColor& Token(TEditorToken token) const { return Tokens[size_t(token)]; }

    bool operator==(const TEditorSettings&) const = default;

    static TFontSpec DefaultFont();
    static std::string DefaultFollowStr();
    static std::string DefaultLeadStr();
    static std::string DefaultPunctionStr();
};

// Reads the five sections. A missing key gives its fixed default (false, 0, an empty text, grey
// invisible marks, no token colour, visual formatting on), except the tab width, the wrap column,
// the three line-breaking strings, the font and the reserved words, which keep the value they
// have in `current`: a file that does not name them leaves them as they are. A section
// [Editor.ReserveWords] that is there but empty is an empty list.
// A colour that is neither a colour name nor a number throws EConvertError; nothing is returned
// then, so a caller's settings stay whole.
TEditorSettings LoadEditorSettings(const TMemIniFileEx& ini, const TEditorSettings& current = {});

// Writes every key of the five sections in the order they are read, the reserved words without
// the empty-line marker. The search-hit colouring is not written: hits take the find mark's
// colour when the file is read again. The caller writes the file.
void SaveEditorSettings(TMemIniFileEx& ini, const TEditorSettings& settings);

}  // namespace kavio
