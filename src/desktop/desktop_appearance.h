// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

class QDBusPendingCallWatcher;
class QPalette;

namespace kavio::qt {

// Whether the desktop asks programs to look dark. Where the desktop has the freedesktop
// appearance portal (org.freedesktop.portal.Settings, "org.freedesktop.appearance"
// "color-scheme") and it states a preference, that decides, and its changes are followed;
// elsewhere, and while its answer is awaited, the application palette's window colour decides.
// The portal is asked without waiting for it: nothing holds the start up.
class TDesktopAppearance : public QObject {
    Q_OBJECT
public:
    // Asks the portal on `bus` (SessionBusWhereThereIsOne(), say) at once.
    explicit TDesktopAppearance(const QDBusConnection& bus, QObject* parent = nullptr);

    bool PrefersDark() const;
    // The portal's answer was received (a preference or none), or it is known to have none.
    bool PortalAnswered() const { return m_answered; }

signals:
    // PrefersDark() changed: the portal's setting changed, or (without a portal preference) the
    // application palette did.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The portal's signal, for every setting of the desktop.
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    enum class TPortal { Unknown, NoPreference, Dark, Light };

    void read(const QString& method);
    void readFinished(QDBusPendingCallWatcher* call, const QString& method);
    void take(TPortal portal);

    QDBusConnection m_bus;
    TPortal m_portal = TPortal::Unknown;
    bool m_answered = false;
    bool m_listening = false;
    bool m_paletteDark = false;
};

// The user's session bus where the session has one (its address is set, or the runtime folder
// holds the bus socket); else a connection that is not connected. QDBusConnection::sessionBus()
// alone would have the bus library start a bus of its own for the display (autolaunch) where
// there is none.
QDBusConnection SessionBusWhereThereIsOne();

// The palette's guess: its window colour is darker than a mid grey.
bool PaletteIsDark(const QPalette& palette);

}  // namespace kavio::qt
