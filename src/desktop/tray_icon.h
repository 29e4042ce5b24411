#pragma once

#include <QAbstractNativeEventFilter>
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>

class QMenu;
class QTimer;

namespace kavio::qt {

// The program's icon in the desktop's notification area (a StatusNotifierItem where the desktop
// offers one, an XEmbed icon otherwise), with the tip, a double click, and the menu of the
// right button. A single click is reported only once the double-click time has passed without
// a second click, so a double click never acts as a single click first. A notification area
// that appears after the icon was asked for (a panel started late or restarted) gets the icon:
// Qt follows the tray's selection on X11 and the watcher's name on D-Bus.
class TTrayIcon : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    void SetIcon(const QIcon& icon);
    void SetTipHelp(const QString& tip);
    // The menu of the right button; the icon does not own it.
    void SetRButtonPopupMenu(QMenu* menu);
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    // Whether the desktop has a notification area right now.
    static bool Available();
    // Whether the icon sits in a notification area now.
    bool Shown() const;
    // Whether a single click is the icon's activation: on a StatusNotifierItem host, which
    // reports a click (its Activate) and never a double click. On an XEmbed tray the double
    // click is.
    bool ClickActivates();

    // The shell's reports; public so that tests can play the desktop's part.
    void Activated(QSystemTrayIcon::ActivationReason reason);

    std::function<void()> OnDblClick;
    std::function<void()> OnMouseClick;

    QSystemTrayIcon* SystemIcon() const { return m_icon; }

signals:
    // A notification area appeared or went away.
    void availabilityChanged();

protected:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void WatchAvailability();
    void CheckAvailability();

    QSystemTrayIcon* m_icon;
    QTimer* m_clickTimer;
    QTimer* m_recheck;
    bool m_visible = false;
    bool m_available = false;
    uint32_t m_trayOwner = 0;     // the X11 tray's selection owner when last looked at
    uint32_t m_managerAtom = 0;   // MANAGER
    uint32_t m_selectionAtom = 0; // _NET_SYSTEM_TRAY_S<screen>
    std::optional<bool> m_onStatusNotifierHost;
};

}  // namespace kavio::qt
