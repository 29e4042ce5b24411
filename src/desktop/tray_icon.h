#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

class QMenu;
class QTimer;

namespace kavio::qt {

// The program's icon in the desktop's notification area (a StatusNotifierItem where the desktop
// offers one, an XEmbed icon otherwise), with the tip, a double click, and the menu of the
// right button. A single click is reported only once the double-click time has passed without
// a second click, so a double click never acts as a single click first. A notification area
// that appears after the icon was asked for (a panel started late or restarted) gets the icon:
// Qt follows the tray's selection on X11 and the watcher's name on D-Bus.
class TTrayIcon : public QObject {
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

    // The shell's reports; public so that tests can play the desktop's part.
    void Activated(QSystemTrayIcon::ActivationReason reason);

    std::function<void()> OnDblClick;
    std::function<void()> OnMouseClick;

    QSystemTrayIcon* SystemIcon() const { return m_icon; }

private:
    QSystemTrayIcon* m_icon;
    QTimer* m_clickTimer;
    bool m_visible = false;
};

}  // namespace kavio::qt
