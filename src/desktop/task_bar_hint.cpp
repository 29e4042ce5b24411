#include "desktop/task_bar_hint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kavio::qt {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Adds the two states to the window's _NET_WM_STATE while it is not mapped; Qt keeps states it
// does not manage itself when it maps the window.
void AddSkipStates(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t atom = Atom(connection, name);
        if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
            atoms.push_back(atom);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
}

// Asks the window manager to add the two states to a mapped window, or to take them away.
void RequestSkipStates(QWidget* window, bool add = true)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = Atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = add ? 1 : 0;  // add or remove
    message.data.data32[1] = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    message.data.data32[2] = Atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    message.data.data32[3] = 1;  // from an application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

class TaskBarHint : public QObject {
public:
    explicit TaskBarHint(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("kavioTaskBarHint"));
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            // The show event comes before the window is mapped: the states go with the map
            // request. A window manager that drops them when it takes the window back (openbox
            // does, after a hide) is asked again once the window is on the screen.
            AddSkipStates(m_window);
            m_pending = true;
            if (QWindow* handle = m_window->windowHandle(); handle && !m_watchingHandle) {
                handle->installEventFilter(this);
                m_watchingHandle = true;
            }
        } else if (event->type() == QEvent::Expose && m_pending && m_window->windowHandle() &&
                   m_window->windowHandle()->isExposed()) {
            m_pending = false;
            RequestSkipStates(m_window);
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_pending = false;
    bool m_watchingHandle = false;
};

}  // namespace

void KeepOutOfTaskBar(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        window->findChild<QObject*>(QStringLiteral("kavioTaskBarHint"), Qt::FindDirectChildrenOnly))
        return;
    new TaskBarHint(window);
    // A window on the screen already is asked at once.
    if (window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed())
        RequestSkipStates(window);
}

void LetIntoTaskBar(QWidget* window)
{
    QObject* hint = window->findChild<QObject*>(QStringLiteral("kavioTaskBarHint"), Qt::FindDirectChildrenOnly);
    if (!hint)
        return;
    delete hint;
    if (window->isVisible())
        RequestSkipStates(window, false);
}

}  // namespace kavio::qt
