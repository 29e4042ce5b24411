#pragma once

#include <string>

// Which kind of desktop session the program runs in, and the Qt platform it should use there.
namespace kavio::qt {

struct TSessionEnvironment {
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string display;         // DISPLAY
    std::string qpaPlatform;     // QT_QPA_PLATFORM

    static TSessionEnvironment FromProcess();
};

enum class TSessionKind { X11, Wayland, Other };

TSessionKind SessionKind(const TSessionEnvironment& env);

// The platform to ask Qt for, or "" to leave Qt's own choice. On a Wayland session with an X
// server beside it (XWayland) the window runs on X11, since a native Wayland client can neither
// place its window, keep it on top, nor bring it to the mouse; a platform the user chose
// stays.
std::string PreferredPlatform(const TSessionEnvironment& env);

}  // namespace kavio::qt
