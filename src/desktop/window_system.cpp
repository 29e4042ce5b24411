#include "desktop/window_system.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <cstring>

namespace kavio::qt {
namespace {

// The offscreen platform offers the X11 interface with a null connection.
xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// _NET_ACTIVE_WINDOW with the source indication of a direct user action (2): window managers
// that keep programs from taking the focus on their own let the user's request through.
void RequestActivation(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
    if (!screen || active == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = active;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, false, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// Qt keeps the focus window of a window hidden while it had the focus. When the window shows
// again and the window manager gives it the focus back, Qt sees no change and never makes the
// widget active again: keys would reach no widget.
void SyncActiveWidget(QWidget& window)
{
    if (QGuiApplication::focusWindow() == window.windowHandle() && QApplication::activeWindow() != &window)
        QApplication::setActiveWindow(&window);
}

// Waits for a window that is being mapped to show, then asks for its activation once.
class ActivateWhenExposed : public QObject {
public:
    ActivateWhenExposed(QWidget& widget, QWindow* window) : QObject(window), m_widget(&widget)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            if (xcb_connection_t* connection = X11Connection())
                RequestActivation(connection, xcb_window_t(window->winId()));
            if (m_widget)
                SyncActiveWidget(*m_widget);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

// The X server's position of the window's top-left corner; none when it cannot be asked.
std::optional<QPoint> ServerPosition(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint position(reply->dst_x, reply->dst_y);
    std::free(reply);
    return position;
}

class MappedPositionWatch : public QObject {
public:
    explicit MappedPositionWatch(QWidget& window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show) {
            // The native window exists from here on; it is another one after a recreation.
            QWindow* handle = m_window.windowHandle();
            if (handle && handle != m_handle) {
                m_handle = handle;
                m_exposed = false;
                handle->installEventFilter(this);
            }
        } else if (watched == m_handle && event->type() == QEvent::Expose) {
            const bool exposed = m_handle->isExposed();
            if (exposed && !m_exposed)
                Check();
            m_exposed = exposed;
        }
        return false;
    }

private:
    // The window manager maps a window once it has placed it: from its exposure on, the server's
    // position is the one the window has. A move the program asked for as the window showed (the
    // window coming to the mouse from hidden) may not have reached the window manager yet, and
    // the server still has the old place: a difference counts only when it is still there a
    // moment later with neither side changed.
    void Check()
    {
        const std::optional<QPoint> server = Server();
        if (!server || *server == m_window.geometry().topLeft())
            return;
        const QPoint recorded = m_window.geometry().topLeft();
        QTimer::singleShot(kConfirmMs, this, [this, first = *server, recorded] {
            const std::optional<QPoint> server = Server();
            if (server && *server == first && m_window.geometry().topLeft() == recorded && *server != recorded)
                m_window.move(*server);
        });
    }

    std::optional<QPoint> Server() const
    {
        xcb_connection_t* connection = X11Connection();
        if (!connection || !m_window.isVisible() || !m_handle)
            return std::nullopt;
        return ServerPosition(connection, xcb_window_t(m_handle->winId()));
    }

    static constexpr int kConfirmMs = 150;

    QWidget& m_window;
    QPointer<QWindow> m_handle;
    bool m_exposed = false;
};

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

void ActivateForUser(QWidget& window)
{
    window.raise();
    window.activateWindow();
    xcb_connection_t* connection = X11Connection();
    QWindow* handle = window.windowHandle();
    if (!connection || !handle || !window.isVisible())
        return;
    if (!handle->isExposed()) {
        if (!handle->findChild<ActivateWhenExposed*>(QString(), Qt::FindDirectChildrenOnly))
            new ActivateWhenExposed(window, handle);
        return;
    }
    RequestActivation(connection, xcb_window_t(handle->winId()));
    SyncActiveWidget(window);
}

void PassFocusFromOwnWindow(QWidget& window)
{
    if (xcb_connection_t* connection = X11Connection()) {
        QWindow* handle = window.windowHandle();
        if (handle && window.isVisible() && !window.isMinimized() && handle->isExposed())
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(handle->winId()),
                                XCB_CURRENT_TIME);
    }
    ActivateForUser(window);
}

void WatchMappedPosition(QWidget& window)
{
    new MappedPositionWatch(window);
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
