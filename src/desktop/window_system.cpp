#include "desktop/window_system.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kavio::qt {
namespace {

// The offscreen platform offers the X11 interface with a null connection.
xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

bool PointerButtonsDown()
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return false;
    constexpr uint16_t kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                  XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    const bool down = (reply->mask & kButtons) != 0;
    std::free(reply);
    return down;
}

void FlushWindowSystem()
{
    if (xcb_connection_t* connection = X11Connection())
        xcb_flush(connection);
}

// Changing a widget's window flags makes Qt destroy the native window and create a new one
// (a new X window id, placed anew by the window manager). The stacking hint alone is a state
// the window system can change on the living window, so the widget's record of its flags is
// updated without telling it and the native window is asked directly.
void SetStaysOnTop(QWidget& window, bool on)
{
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    QWindow* handle = window.windowHandle();
    if (!handle || !window.testAttribute(Qt::WA_WState_Created)) {
        if (flags != window.windowFlags())
            window.setWindowFlags(flags);
        return;
    }
    if (flags != window.windowFlags())
        window.overrideWindowFlags(flags);
    if (handle->flags() != flags)
        handle->setFlags(flags);
    FlushWindowSystem();
}

}  // namespace kavio::qt
