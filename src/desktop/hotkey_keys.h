#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Hotkey values (the key code in the low byte, 0x1000 Win, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt)
// in the terms of the X keyboard and of the desktop's shortcut portal.
namespace kavio::qt {

struct THotkeyKeySym {
    uint32_t sym;           // the X keysym of the unshifted key
    std::string_view name;  // its xkb name ("a", "F5", "Page_Up")
};

// The keysym a key code stands for; none for a code no keyboard key gives.
std::optional<THotkeyKeySym> HotkeyKeySym(uint8_t keyCode);

// The trigger text of the freedesktop shortcut format ("CTRL+ALT+k", "LOGO+SHIFT+F5"); "" when
// the value has no key the format can name.
std::string PortalTrigger(uint16_t hotkey);

// The modifier set the system reports with a hotkey: 1 Alt, 2 Ctrl, 4 Shift, 8 Win.
uint16_t SystemModifiers(uint16_t hotkey);

}  // namespace kavio::qt
