#include "desktop/hotkey_keys.h"

#include "base/shortcut_text.h"

namespace kavio::qt {
namespace {

struct KeySymRow {
    uint8_t code;
    uint32_t sym;
    const char* name;
};

// Keys that are neither letters, digits nor function keys. The punctuation rows are the keys of
// the common US layout; a grab finds whichever key of the current layout gives that keysym.
constexpr KeySymRow kKeySyms[] = {
    {0x08, 0xff08, "BackSpace"}, {0x09, 0xff09, "Tab"},       {0x0C, 0xff0b, "Clear"},
    {0x0D, 0xff0d, "Return"},    {0x13, 0xff13, "Pause"},     {0x14, 0xffe5, "Caps_Lock"},
    {0x1B, 0xff1b, "Escape"},    {0x1C, 0xff23, "Henkan"},    {0x1D, 0xff22, "Muhenkan"},
    {0x20, 0x0020, "space"},     {0x21, 0xff55, "Page_Up"},   {0x22, 0xff56, "Page_Down"},
    {0x23, 0xff57, "End"},       {0x24, 0xff50, "Home"},      {0x25, 0xff51, "Left"},
    {0x26, 0xff52, "Up"},        {0x27, 0xff53, "Right"},     {0x28, 0xff54, "Down"},
    {0x2C, 0xff61, "Print"},     {0x2D, 0xff63, "Insert"},    {0x2E, 0xffff, "Delete"},
    {0x5D, 0xff67, "Menu"},      {0x6A, 0xffaa, "KP_Multiply"}, {0x6B, 0xffab, "KP_Add"},
    {0x6D, 0xffad, "KP_Subtract"}, {0x6E, 0xffae, "KP_Decimal"}, {0x6F, 0xffaf, "KP_Divide"},
    {0x90, 0xff7f, "Num_Lock"},  {0x91, 0xff14, "Scroll_Lock"}, {0xBA, 0x003b, "semicolon"},
    {0xBB, 0x003d, "equal"},     {0xBC, 0x002c, "comma"},     {0xBD, 0x002d, "minus"},
    {0xBE, 0x002e, "period"},    {0xBF, 0x002f, "slash"},     {0xC0, 0x0060, "grave"},
    {0xDB, 0x005b, "bracketleft"}, {0xDC, 0x005c, "backslash"}, {0xDD, 0x005d, "bracketright"},
    {0xDE, 0x0027, "apostrophe"}, {0xE2, 0x005c, "backslash"},
};

constexpr const char* kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char* kKeypadDigits[] = {"KP_0", "KP_1", "KP_2", "KP_3", "KP_4",
                                         "KP_5", "KP_6", "KP_7", "KP_8", "KP_9"};
constexpr const char* kFunctionKeys[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                         "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                         "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

}  // namespace

std::optional<THotkeyKeySym> HotkeyKeySym(uint8_t code)
{
    if (code >= 'A' && code <= 'Z')
        return THotkeyKeySym{uint32_t('a' + (code - 'A')), kLetters[code - 'A']};
    if (code >= '0' && code <= '9')
        return THotkeyKeySym{uint32_t(code), kDigits[code - '0']};
    if (code >= 0x60 && code <= 0x69)
        return THotkeyKeySym{0xffb0u + (code - 0x60), kKeypadDigits[code - 0x60]};
    if (code >= 0x70 && code <= 0x87)
        return THotkeyKeySym{0xffbeu + (code - 0x70), kFunctionKeys[code - 0x70]};
    for (const KeySymRow& row : kKeySyms)
        if (row.code == code)
            return THotkeyKeySym{row.sym, row.name};
    return std::nullopt;
}

std::string PortalTrigger(uint16_t hotkey)
{
    const auto key = HotkeyKeySym(static_cast<uint8_t>(hotkey & kKeyMask));
    if (!key)
        return {};
    std::string text;
    if (hotkey & kCtrl)
        text += "CTRL+";
    if (hotkey & kAlt)
        text += "ALT+";
    if (hotkey & kShift)
        text += "SHIFT+";
    if (hotkey & kWin)
        text += "LOGO+";
    return text + std::string(key->name);
}

uint16_t SystemModifiers(uint16_t hotkey)
{
    uint16_t modifiers = 0;
    if (hotkey & kAlt)
        modifiers |= 1;
    if (hotkey & kCtrl)
        modifiers |= 2;
    if (hotkey & kShift)
        modifiers |= 4;
    if (hotkey & kWin)
        modifiers |= 8;
    return modifiers;
}

}  // namespace kavio::qt
