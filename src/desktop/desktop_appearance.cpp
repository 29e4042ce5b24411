// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/desktop_appearance.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

namespace kavio::qt {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal's value as the variant it arrives in: ReadOne gives the value, the older Read
// gives it wrapped in a second variant.
QVariant Unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

}  // namespace

QDBusConnection SessionBusWhereThereIsOne()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus")).exists()))
        return QDBusConnection(QString());
    return QDBusConnection::sessionBus();
}

bool PaletteIsDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

TDesktopAppearance::TDesktopAppearance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus), m_paletteDark(PaletteIsDark(QGuiApplication::palette()))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    if (!m_bus.isConnected()) {
        m_answered = true;
        return;
    }
    read(QStringLiteral("ReadOne"));
}

bool TDesktopAppearance::PrefersDark() const
{
    switch (m_portal) {
    case TPortal::Dark: return true;
    case TPortal::Light: return false;
    case TPortal::Unknown:
    case TPortal::NoPreference: break;
    }
    return m_paletteDark;
}

void TDesktopAppearance::read(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kNamespace << kKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* finished) { readFinished(finished, method); });
}

void TDesktopAppearance::readFinished(QDBusPendingCallWatcher* call, const QString& method)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        // A portal older than ReadOne (version 2) still has Read.
        if (method == QLatin1String("ReadOne") && reply.error().type() == QDBusError::UnknownMethod) {
            read(QStringLiteral("Read"));
            return;
        }
        m_answered = true;
        take(TPortal::Unknown);
        return;
    }
    m_answered = true;
    // The portal's changes are listened to once it has answered: a match asked for on a session
    // bus connection that is still being set up (as it is right after its first use) is
    // refused by the bus library now and then, and the changes would never arrive.
    if (!m_listening)
        m_listening = m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                                    SLOT(settingChanged(QString,QString,QDBusVariant)));
    const QVariant value = Unwrapped(reply.argumentAt<0>().variant());
    // 0: no preference, 1: prefer dark, 2: prefer light; anything else counts as none.
    const uint scheme = value.toUInt();
    take(scheme == 1 ? TPortal::Dark : scheme == 2 ? TPortal::Light : TPortal::NoPreference);
}

void TDesktopAppearance::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace != kNamespace || key != kKey)
        return;
    const uint scheme = Unwrapped(value.variant()).toUInt();
    take(scheme == 1 ? TPortal::Dark : scheme == 2 ? TPortal::Light : TPortal::NoPreference);
}

void TDesktopAppearance::take(TPortal portal)
{
    const bool before = PrefersDark();
    m_portal = portal;
    if (PrefersDark() != before)
        emit changed();
}

bool TDesktopAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
        const bool before = PrefersDark();
        m_paletteDark = PaletteIsDark(QGuiApplication::palette());
        if (PrefersDark() != before)
            emit changed();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kavio::qt
