/*
 * Converts INI value text to and from integers, colours, rectangles, fonts and font-style lists.
 * ParseIniInteger is the single number reader under everything: hex after "0x" or "$", otherwise
 * signed decimal, always within 32 bits. Rectangles and fonts are comma-separated pieces taken by
 * NextPiece. A piece that is missing or unreadable falls back to the caller's default for
 * rectangles and to 0 for font numbers.
 */
#include "config/ini_values.h"

#include "base/codepage.h"
#include "base/split_token.h"

#include <cstdio>
#include <limits>

namespace kavio {
namespace {

// Style lists are parsed here directly, so blanks around the brackets and names are stripped here
// too.
std::string_view Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    // A trailing byte 0..32 is never the second byte of a double-byte character.
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

// Takes 1 to 8 hex digits of either case and nothing else, not even a sign. Eight digits fill 32
// bits exactly, so the sum cannot overflow. A value above 7FFFFFFF wraps when cast, so "FFFFFFFF"
// gives -1.
bool ParseHex(std::string_view digits, int32_t& value)
{
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t result = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        result = result * 16 + static_cast<uint32_t>(d);
    }
    value = static_cast<int32_t>(result);
    return true;
}

// Takes one optional sign and then 1 to 10 digits. A lone "+" or "-" is refused as empty. Ten
// digits stay below 10^10, so the int64 sum never overflows before the range check.
bool ParseDecimal(std::string_view text, int32_t& value)
{
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 10)
        return false;
    int64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    // The sign is applied after summing, so "-2147483648" sums to 2147483648 in int64 and then
    // fits int32.
    if (negative)
        result = -result;
    // "2147483648" fails here. `value` is written only on success.
    if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(result);
    return true;
}

// The next comma-separated piece from `pos`. Without a further comma the piece is empty and
// `pos` stays, so the following piece is searched from the same place.
std::string_view NextPiece(std::string_view text, size_t& pos)
{
    size_t comma = FindSingleByte(text, ',', pos);
    if (comma == std::string_view::npos)
        return {};
    std::string_view piece = text.substr(pos, comma - pos);
    pos = comma + 1;
    return piece;
}

struct ColorName {
    const char* name;
    TColor value;
};

// Both directions search this table in order. A colour listed here is written as its name, and any
// other colour is written in hex.
constexpr ColorName kColorNames[] = {
    {"clBlack", 0x00000000},     {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},     {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},      {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},      {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},      {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},      {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},      {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0}, {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},     {"clMedGray", 0x00A4A0A0},
    {"clActiveBorder", 0xFF00000A}, {"clActiveCaption", 0xFF000002},
    {"clAppWorkSpace", 0xFF00000C}, {"clBackground", 0xFF000001},
    {"clBtnFace", 0xFF00000F},   {"clBtnHighlight", 0xFF000014},
    {"clBtnShadow", 0xFF000010}, {"clBtnText", 0xFF000012},
    {"clCaptionText", 0xFF000009}, {"clDefault", 0x20000000},
    {"clGradientActiveCaption", 0xFF00001B}, {"clGradientInactiveCaption", 0xFF00001C},
    {"clGrayText", 0xFF000011},  {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E}, {"clHotLight", 0xFF00001A},
    {"clInactiveBorder", 0xFF00000B}, {"clInactiveCaption", 0xFF000003},
    {"clInactiveCaptionText", 0xFF000013}, {"clInfoBk", 0xFF000018},
    {"clInfoText", 0xFF000017},  {"clMenu", 0xFF000004},
    {"clMenuBar", 0xFF00001E},   {"clMenuHighlight", 0xFF00001D},
    {"clMenuText", 0xFF000007},  {"clNone", 0x1FFFFFFF},
    {"clScrollBar", 0xFF000000}, {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},   {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006}, {"clWindowText", 0xFF000008},
};

constexpr const char* kStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Index 0..3, in the order of kStyleNames and of the bits in StyleBits.
bool* StyleFlag(TFontStyles& style, size_t index)
{
    bool* flags[] = {&style.Bold, &style.Italic, &style.Underline, &style.StrikeOut};
    return flags[index];
}

}  // namespace

// There is no trimming, so " 5" or "-0x5" fails. "0x" alone falls through to the decimal reader
// and fails there.
bool ParseIniInteger(std::string_view text, int32_t& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseHex(text.substr(2), value);
    if (!text.empty() && text[0] == '$')
        return ParseHex(text.substr(1), value);
    return ParseDecimal(text, value);
}

// Example: 0x00123456 is written as "$00123456", which StringToColor reads back through the "$"
// branch.
std::string ColorToString(TColor color)
{
    for (const ColorName& c : kColorNames)
        if (c.value == color)
            return c.name;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%08X", color);
    return buffer;
}

// Names are tried before numbers, and their letters compare without regard to case.
bool StringToColor(std::string_view text, TColor& color)
{
    for (const ColorName& c : kColorNames) {
        if (cp932::EqualsIgnoreCase(text, c.name)) {
            color = c.value;
            return true;
        }
    }
    int32_t value;
    if (!ParseIniInteger(text, value))
        return false;
    color = static_cast<TColor>(value);
    return true;
}

int32_t IniIntegerOr(std::string_view text, int32_t def)
{
    int32_t value;
    return ParseIniInteger(text, value) ? value : def;
}

// Takes int64 so that it can print any int32, including the casts of unsigned fields.
std::string IniIntegerText(int64_t value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return buffer;
}

// Works on a copy because StyleFlag needs a mutable object. Bold with Underline gives
// "[fsBold,fsUnderline]", and no style gives "[]".
std::string StylesToString(const TFontStyles& style)
{
    TFontStyles copy = style;
    std::string text = "[";
    for (size_t i = 0; i < 4; ++i) {
        if (!*StyleFlag(copy, i))
            continue;
        if (text.size() > 1)
            text += ',';
        text += kStyleNames[i];
    }
    return text + "]";
}

// The brackets are optional. Unknown or repeated names change nothing.
TFontStyles StringToStyles(std::string_view text)
{
    TFontStyles style;
    text = Trim(text);
    if (!text.empty() && text.front() == '[')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == ']')
        text.remove_suffix(1);
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view name = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        for (size_t i = 0; i < 4; ++i)
            if (cp932::EqualsIgnoreCase(name, kStyleNames[i]))
                *StyleFlag(style, i) = true;
    }
    return style;
}

int StyleBits(const TFontStyles& style)
{
    return (style.Bold ? 1 : 0) | (style.Italic ? 2 : 0) | (style.Underline ? 4 : 0) | (style.StrikeOut ? 8 : 0);
}

TFontStyles StylesOfBits(int bits)
{
    return TFontStyles{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

// The field order top, left, bottom, right must match StringToRect.
std::string RectToString(const TRect& rect)
{
    return IniIntegerText(rect.Top) + "," + IniIntegerText(rect.Left) + "," + IniIntegerText(rect.Bottom) + "," +
           IniIntegerText(rect.Right);
}

// NextPiece leaves `pos` in place when no comma follows, so the last field still takes the rest.
// For example, "10,20" gives Top 10 and Right 20, with Left and Bottom from `def`. In "1,2,3,4,5",
// Right reads "4,5", which fails and so takes def.Right.
TRect StringToRect(std::string_view text, const TRect& def)
{
    size_t pos = 0;
    TRect rect;
    rect.Top = IniIntegerOr(NextPiece(text, pos), def.Top);
    rect.Left = IniIntegerOr(NextPiece(text, pos), def.Left);
    rect.Bottom = IniIntegerOr(NextPiece(text, pos), def.Bottom);
    rect.Right = IniIntegerOr(text.substr(pos), def.Right);
    return rect;
}

// The colour is printed as a signed int32, so 0xFF000005 becomes "-16777211". The reader casts it
// back.
std::string FontToString(const TFontSpec& font)
{
    return IniIntegerText(font.Charset) + "," + IniIntegerText(static_cast<int32_t>(font.Color)) + "," + font.Name +
           "," + IniIntegerText(font.Size) + "," + StylesToString(font.Style);
}

// The style list holds commas of its own, so it comes last and takes everything after the fourth
// comma. The charset is narrowed to uint8, so 300 becomes 44.
TFontSpec StringToFont(std::string_view text)
{
    size_t pos = 0;
    TFontSpec font;
    font.Charset = static_cast<uint8_t>(IniIntegerOr(NextPiece(text, pos), 0));
    font.Color = static_cast<uint32_t>(IniIntegerOr(NextPiece(text, pos), 0));
    font.Name = std::string(NextPiece(text, pos));
    font.Size = IniIntegerOr(NextPiece(text, pos), 0);
    font.Style = StringToStyles(text.substr(pos));
    return font;
}

}  // namespace kavio
