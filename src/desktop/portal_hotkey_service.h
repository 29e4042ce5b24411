#pragma once

#include "desktop/global_hotkey.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <map>

class QDBusMessage;

namespace kavio::qt {

// Hotkeys through the desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts),
// the way a Wayland desktop lets a program have keys that work in other programs' windows.
//
// The portal binds a whole set of shortcuts to a session and answers later, possibly after
// asking the user; so Register only records the wish and one binding of every registered item
// follows when the event loop next runs. The stored combinations are offered as the preferred
// triggers; the desktop may let the user choose others. A changed set is bound in a new
// session. Shortcuts withdrawn without a change of set stay bound to the desktop; their presses
// reach no registered item and are dropped. A refusal arrives through OnFailed.
class TPortalHotkeyService : public QObject, public HotkeyService {
    Q_OBJECT
public:
    // `parentWindow` identifies the window a portal dialog belongs to ("x11:<hex id>", or "").
    explicit TPortalHotkeyService(const QDBusConnection& bus, QString parentWindow = QString());
    ~TPortalHotkeyService() override;

    void Register(int id, uint16_t hotkey, const std::string& name, const std::string& label) override;
    void Unregister(int id) override;
    // The portal settles clashes itself and offers no trial: always true.
    bool CanRegister(uint16_t hotkey) override;

    // Whether the bus offers the portal; "" when it does, else the reason.
    QString Unavailability();
    std::string WhyUnavailable() override { return Unavailability().toStdString(); }
    void SetParentWindow(const QString& parentWindow) { m_parentWindow = parentWindow; }

private slots:
    void OnResponse(const QDBusMessage& message);
    void OnActivated(const QDBusMessage& message);

private:
    struct TShortcut {
        int id = 0;
        QString trigger;
        QString description;
        bool operator==(const TShortcut&) const = default;
    };
    enum class TStage { Idle, CreatingSession, Binding };

    void ScheduleBind();
    void Bind();
    // Calls a portal method that answers through a Request object; its Response goes to
    // OnResponse. False when the call itself failed (the reason has been passed on).
    bool CallWithRequest(const QString& method, const QList<QVariant>& arguments, const QString& token);
    void CloseSession();
    void Fail(const QString& message);

    QDBusConnection m_bus;
    QString m_parentWindow;
    QString m_availability;
    bool m_availabilityKnown = false;
    std::map<QString, TShortcut> m_wanted;  // by the item's name
    std::map<QString, TShortcut> m_bound;
    QString m_session;
    QString m_requestPath;
    TStage m_stage = TStage::Idle;
    bool m_bindScheduled = false;
    int m_tokenCounter = 0;
};

}  // namespace kavio::qt
