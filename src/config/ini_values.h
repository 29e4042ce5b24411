#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How values are written as the text of an INI entry, and read back: integers, colours,
// rectangles and fonts. Texts are code-page bytes. TMemIniFileEx's typed accessors use these.
namespace kavio {

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
};

struct TFontStyles {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const TFontStyles&) const = default;
};

struct TFontSpec {
    uint8_t Charset = 0;   // 128 is Shift_JIS
    uint32_t Color = 0;
    std::string Name;      // code-page bytes
    int Size = 0;          // points
    TFontStyles Style;
    bool operator==(const TFontSpec&) const = default;
};

// Red in the low byte, green, blue; FF in the top byte with an index names a system colour.
using TColor = uint32_t;

constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clNone = 0x1FFFFFFF;

// The number rules of ReadInteger: "0x"/"0X" + hex when longer than two characters, "$" + hex,
// or decimal; false when the text is none of these or does not fit 32 bits.
bool ParseIniInteger(std::string_view text, int32_t& value);
// The integer `text` stands for, or `def` when it stands for none.
int32_t IniIntegerOr(std::string_view text, int32_t def);
// Decimal, with a "-" when negative.
std::string IniIntegerText(int64_t value);

// The colour's name ("clBtnFace"), or "$" and eight upper-case hex digits.
std::string ColorToString(TColor color);
// A colour name (any letter case) or a whole number; false for anything else.
bool StringToColor(std::string_view text, TColor& color);

// "%d,%d,%d,%d" in the order top, left, bottom, right. An empty or unreadable piece reads as
// the default's field.
std::string RectToString(const TRect& rect);
TRect StringToRect(std::string_view text, const TRect& def);

// "charset,colour,face,size,[fsBold,...]"; a piece that cannot be read is 0 (or empty).
std::string FontToString(const TFontSpec& font);
TFontSpec StringToFont(std::string_view text);

// A style set: its bracketed, comma-separated list of names in the order fsBold, fsItalic,
// fsUnderline, fsStrikeOut, "[]" for none. Names are read in any order and letter case; unknown
// ones are ignored.
std::string StylesToString(const TFontStyles& style);
TFontStyles StringToStyles(std::string_view text);
// The same set as bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
int StyleBits(const TFontStyles& style);
TFontStyles StylesOfBits(int bits);

}  // namespace kavio
