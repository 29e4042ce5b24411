#include "desktop/tray_icon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

namespace kavio::qt {

TTrayIcon::TTrayIcon(QObject* parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_clickTimer(new QTimer(this))
{
    m_clickTimer->setSingleShot(true);
    connect(m_clickTimer, &QTimer::timeout, this, [this] {
        if (OnMouseClick)
            OnMouseClick();
    });
    connect(m_icon, &QSystemTrayIcon::activated, this, &TTrayIcon::Activated);
}

TTrayIcon::~TTrayIcon()
{
    m_icon->hide();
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
