/*
 * Reads the session's display variables and picks the session kind and the Qt platform from them.
 */
#include "desktop/session_platform.h"

#include <cstdlib>

namespace kavio::qt {
namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as empty, the same as one set to nothing.
    return value ? value : "";
}

}  // namespace

TSessionEnvironment TSessionEnvironment::FromProcess()
{
    return {Variable("WAYLAND_DISPLAY"), Variable("XDG_SESSION_TYPE"), Variable("DISPLAY"),
            Variable("QT_QPA_PLATFORM")};
}

TSessionKind SessionKind(const TSessionEnvironment& env)
{
    // Wayland is checked first, so XDG_SESSION_TYPE x11 together with WAYLAND_DISPLAY wayland-0
    // still counts as Wayland.
    if (env.sessionType == "wayland" || !env.waylandDisplay.empty())
        return TSessionKind::Wayland;
    if (env.sessionType == "x11" || !env.display.empty())
        return TSessionKind::X11;
    return TSessionKind::Other;
}

std::string PreferredPlatform(const TSessionEnvironment& env)
{
    if (!env.qpaPlatform.empty())
        return {};
    if (SessionKind(env) == TSessionKind::Wayland && !env.display.empty())
        return "xcb";
    return {};
}

}  // namespace kavio::qt
