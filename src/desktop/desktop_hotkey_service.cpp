// The hotkey service of the desktop the program runs on.

#include "desktop/global_hotkey.h"
#include "desktop/portal_hotkey_service.h"
#include "desktop/session_platform.h"
#include "desktop/xcb_hotkey_service.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace kavio::qt {
namespace {

// A desktop that gives no system-wide keys: every registration says why.
class TUnavailableHotkeyService : public HotkeyService {
public:
    explicit TUnavailableHotkeyService(std::string reason) : m_reason(std::move(reason)) {}
    void Register(int, uint16_t, const std::string&, const std::string&) override
    {
        throw EHotkeyUnavailable(m_reason);
    }
    void Unregister(int) override {}
    bool CanRegister(uint16_t) override { return false; }
    std::string WhyUnavailable() override { return m_reason; }

private:
    std::string m_reason;
};

}  // namespace

std::unique_ptr<HotkeyService> MakeDesktopHotkeyService()
{
    const QString platform = QGuiApplication::platformName();
    const TSessionKind session = SessionKind(TSessionEnvironment::FromProcess());
    // X11 grabs under XWayland see only keys pressed in X11 windows: a Wayland session gets its
    // keys from the desktop's portal.
    if (session == TSessionKind::Wayland || platform.startsWith(QLatin1String("wayland")))
        return std::make_unique<TPortalHotkeyService>(QDBusConnection::sessionBus());
    if (platform == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 && x11->connection())
            return std::make_unique<TXcbHotkeyService>(x11->connection());
        return std::make_unique<TUnavailableHotkeyService>("X サーバーに接続していないため、グローバルホットキーを使えません。");
    }
    return std::make_unique<TUnavailableHotkeyService>(
        "この画面 (" + platform.toStdString() + ") にはシステム全体のキーを受け取る仕組みがありません。");
}

}  // namespace kavio::qt
