#include "desktop/tray_icon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kavio::qt {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

TTrayIcon::TTrayIcon(QObject* parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_clickTimer(new QTimer(this)),
      m_recheck(new QTimer(this))
{
    m_clickTimer->setSingleShot(true);
    connect(m_clickTimer, &QTimer::timeout, this, [this] {
        if (OnMouseClick)
            OnMouseClick();
    });
    connect(m_icon, &QSystemTrayIcon::activated, this, &TTrayIcon::Activated);
    // Qt takes the tray's news first; the answer is read once it has.
    m_recheck->setSingleShot(true);
    m_recheck->setInterval(250);
    connect(m_recheck, &QTimer::timeout, this, [this] { CheckAvailability(); });
    WatchAvailability();
}

TTrayIcon::~TTrayIcon()
{
    m_icon->hide();
}

// No timer polls: an XEmbed tray announces itself to every client with a MANAGER message on
// the root window and its going shows as the destruction of its selection owner, which Qt
// watches; a StatusNotifierItem watcher comes and goes as a name on the session bus.
void TTrayIcon::WatchAvailability()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    m_available = Available();
    if (xcb_connection_t* connection = X11Connection()) {
        m_managerAtom = Atom(connection, "MANAGER");
        // The tray of the default screen, the one Qt puts the icon on.
        m_selectionAtom = Atom(connection, "_NET_SYSTEM_TRAY_S0");
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, m_selectionAtom), nullptr);
        m_trayOwner = owner ? owner->owner : 0;
        std::free(owner);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(kWatcherService, bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, m_recheck, qOverload<>(&QTimer::start));
    }
}

bool TTrayIcon::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & ~0x80) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == m_managerAtom && client->format == 32 && client->data.data32[1] == m_selectionAtom) {
            m_trayOwner = client->data.data32[2];
            m_recheck->start();
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (m_trayOwner != 0 && destroyed->window == m_trayOwner) {
            m_trayOwner = 0;
            m_recheck->start();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void TTrayIcon::CheckAvailability()
{
    const bool available = Available();
    if (available == m_available)
        return;
    m_available = available;
    // The icon asked for while there was no tray is put there now (Qt does this on X11 by
    // itself; asking again does no harm).
    if (available && m_visible)
        m_icon->show();
    emit availabilityChanged();
}

void TTrayIcon::SetIcon(const QIcon& icon)
{
    m_icon->setIcon(icon.isNull() ? QApplication::windowIcon() : icon);
}

void TTrayIcon::SetTipHelp(const QString& tip)
{
    m_icon->setToolTip(tip);
}

void TTrayIcon::SetRButtonPopupMenu(QMenu* menu)
{
    m_icon->setContextMenu(menu);
}

void TTrayIcon::SetVisible(bool on)
{
    m_visible = on;
    // The offscreen platform has no notification area and never gets one.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        m_icon->setVisible(on);
}

bool TTrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TTrayIcon::Shown() const
{
    return m_visible && Available();
}

// Qt puts its icon on the session bus when, the first time it looks, a StatusNotifierItem
// watcher runs with a host registered, and keeps to that choice for the whole run; the same
// question is asked here once.
bool TTrayIcon::ClickActivates()
{
    if (!m_onStatusNotifierHost) {
        m_onStatusNotifierHost = false;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kWatcherService)) {
            QDBusInterface watcher(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService, bus);
            m_onStatusNotifierHost = watcher.property("IsStatusNotifierHostRegistered").toBool();
        }
    }
    return *m_onStatusNotifierHost;
}

void TTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // The first click of a double click arrives here too: wait for a second one.
        if (!m_clickTimer->isActive())
            m_clickTimer->start(QApplication::doubleClickInterval());
        break;
    case QSystemTrayIcon::DoubleClick:
        m_clickTimer->stop();
        if (OnDblClick)
            OnDblClick();
        break;
    default:
        // The right button's menu is opened by Qt itself (or by the desktop, for a D-Bus icon).
        break;
    }
}

}  // namespace kavio::qt
