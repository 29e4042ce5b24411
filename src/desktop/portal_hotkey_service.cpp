/*
 * Keeps a set of wanted global shortcuts and binds them through the desktop portal over D-Bus,
 * using one session for each changed set. Register stores a wish in m_wanted and schedules Bind
 * for the next event-loop turn. Bind opens a session with CreateSession, then OnResponse sends
 * BindShortcuts with every wanted entry and copies that set to m_bound; a later Response either
 * ends the round or reports a refusal. m_stage keeps a single request outstanding, m_requestPath
 * names the Request object being listened on, and OnActivated maps a pressed shortcut's name back
 * to its id through m_bound.
 */
#include "desktop/portal_hotkey_service.h"

#include "desktop/hotkey_keys.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace kavio::qt::portal {

// One entry of BindShortcuts' list: the shortcut's id and its description and trigger.
struct TShortcutEntry {
    QString id;
    QVariantMap options;
};

// Writes an entry as the D-Bus structure (sa{sv}) that BindShortcuts takes, id first; the reading
// operator below takes the same two fields in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const TShortcutEntry& entry)
{
    argument.beginStructure();
    argument << entry.id << entry.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TShortcutEntry& entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.options;
    argument.endStructure();
    return argument;
}

}  // namespace kavio::qt::portal

Q_DECLARE_METATYPE(kavio::qt::portal::TShortcutEntry)

namespace kavio::qt {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// Milliseconds that each blocking call waits for the portal's reply.
constexpr int kCallTimeout = 5000;

// The window a portal dialog belongs to: the program's shown window, where it is an X11 one.
QString ShownX11Window()
{
    // A window can be named to the portal only on the X11 platform; the first visible top-level
    // window that is not a pop-up or tool tip is used, with its id in hex, so id 0x3a00007 gives
    // x11:3a00007.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->type() != Qt::Popup && window->type() != Qt::ToolTip)
            return QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
    return {};
}

QString PathText(const QVariant& value)
{
    // A reply may give a path either as an object-path variant or as a plain string; both come
    // back as text.
    if (value.canConvert<QDBusObjectPath>() && value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace

TPortalHotkeyService::TPortalHotkeyService(const QDBusConnection& bus, QString parentWindow)
    : m_bus(bus), m_parentWindow(std::move(parentWindow))
{
    // Registering the entry type and its list lets Qt marshal the list of (sa{sv}) structures;
    // Activated is heard from any sender on the portal object, even before a session exists.
    qDBusRegisterMetaType<portal::TShortcutEntry>();
    qDBusRegisterMetaType<QList<portal::TShortcutEntry>>();
    if (m_bus.isConnected())
        m_bus.connect(QString(), kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(OnActivated(QDBusMessage)));
}

TPortalHotkeyService::~TPortalHotkeyService()
{
    CloseSession();
}

QString TPortalHotkeyService::Unavailability()
{
    // The first answer is kept for the object's lifetime; an empty result means the portal
    // replied.
    if (m_availabilityKnown)
        return m_availability;
    m_availabilityKnown = true;
    if (!m_bus.isConnected()) {
        m_availability = QStringLiteral("セッションの D-Bus に接続できないため、デスクトップのショートカットポータルを使えません。");
        return m_availability;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    // Reading the interface's version property shows whether the portal exists; any error reply
    // marks it missing and names the error.
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, kCallTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
        m_availability = QStringLiteral("このデスクトップにはショートカットのポータル (%1) がありません。\n(%2)")
                             .arg(kInterface, reply.errorName());
    return m_availability;
}

void TPortalHotkeyService::Register(int id, uint16_t hotkey, const std::string& name, const std::string& label)
{
    const QString reason = Unavailability();
    if (!reason.isEmpty())
        throw EHotkeyUnavailable(Utf8(reason));
    // An empty trigger means the hotkey has no portal spelling.
    const QString trigger = QString::fromStdString(PortalTrigger(hotkey));
    if (trigger.isEmpty())
        throw EKavioError("このキーはデスクトップのショートカットに指定できません。");
    // Wishes are keyed by name, so registering the same name again replaces its id, trigger and
    // description; an empty label falls back to the name.
    m_wanted[QString::fromStdString(name)] =
        TShortcut{id, trigger, label.empty() ? QString::fromStdString(name) : QString::fromStdString(label)};
    ScheduleBind();
}

void TPortalHotkeyService::Unregister(int id)
{
    // Only the wish is dropped and no binding is scheduled, so the desktop keeps the shortcut and
    // OnActivated ignores its presses.
    std::erase_if(m_wanted, [id](const auto& entry) { return entry.second.id == id; });
}

bool TPortalHotkeyService::CanRegister(uint16_t hotkey)
{
    return !PortalTrigger(hotkey).empty();
}

void TPortalHotkeyService::ScheduleBind()
{
    // Registrations made in the same event-loop turn share one deferred Bind.
    if (m_bindScheduled)
        return;
    m_bindScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_bindScheduled = false;
        Bind();
    });
}

void TPortalHotkeyService::Bind()
{
    if (m_stage != TStage::Idle)
        return;  // the answer under way schedules the next binding
    // Nothing new to bind: every wanted shortcut is bound as it is.
    const bool covered = std::all_of(m_wanted.begin(), m_wanted.end(), [this](const auto& entry) {
        const auto bound = m_bound.find(entry.first);
        return bound != m_bound.end() && bound->second == entry.second;
    });
    if (covered)
        return;
    // Otherwise the whole set is bound again in a fresh session, since one session carries one
    // set.
    CloseSession();
    m_bound.clear();
    m_stage = TStage::CreatingSession;
    // Each request gets a new token from one counter, for example kavio3 together with the session
    // token kavio_session3.
    const QString token = QStringLiteral("kavio%1").arg(++m_tokenCounter);
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("kavio_session%1").arg(m_tokenCounter)}};
    // A failed call has already been reported through Fail.
    if (!CallWithRequest(QStringLiteral("CreateSession"), {options}, token))
        m_stage = TStage::Idle;
}

bool TPortalHotkeyService::CallWithRequest(const QString& method, const QList<QVariant>& arguments,
                                           const QString& token)
{
    // The Response may come at once: listen on the request's path before calling.
    QString sender = m_bus.baseService().mid(1);
    // The unique name :1.42 becomes 1_42, which gives the path .../request/1_42/kavio3 where the
    // portal is expected to answer.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_bus.connect(QString(), m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                  QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeout);
    // When the call fails, the listener is removed again and the caller resets its stage.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_bus.disconnect(QString(), m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                         QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
        Fail(QStringLiteral("デスクトップのショートカットポータルを呼び出せません (%1)。\n%2")
                 .arg(method, reply.errorMessage()));
        return false;
    }
    // Portals older than the request-token convention answer on a path of their own.
    const QString handle = reply.arguments().isEmpty() ? QString() : PathText(reply.arguments().first());
    if (!handle.isEmpty() && handle != m_requestPath) {
        m_bus.disconnect(QString(), m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                         QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
        m_requestPath = handle;
        m_bus.connect(QString(), m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                      QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
    }
    return true;
}

void TPortalHotkeyService::OnResponse(const QDBusMessage& message)
{
    // Responses on any other Request path are ignored; the listener is removed and the stage set
    // to Idle before handling, so the calls below can start a new request.
    if (message.path() != m_requestPath)
        return;
    m_bus.disconnect(QString(), m_requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
    m_requestPath.clear();
    const QList<QVariant> arguments = message.arguments();
    // Response code 0 means success; after CreateSession the results dictionary carries
    // session_handle.
    const uint response = arguments.value(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments.value(1));
    const TStage stage = m_stage;
    m_stage = TStage::Idle;
    if (stage == TStage::CreatingSession) {
        m_session = PathText(results.value(QStringLiteral("session_handle")));
        if (response != 0 || m_session.isEmpty()) {
            m_session.clear();
            Fail(QStringLiteral("デスクトップのショートカットポータルがセッションを作りませんでした (応答 %1)。").arg(response));
            return;
        }
        QList<portal::TShortcutEntry> entries;
        for (const auto& [name, shortcut] : m_wanted)
            entries.append({name,
                            {{QStringLiteral("description"), shortcut.description},
                             {QStringLiteral("preferred_trigger"), shortcut.trigger}}});
        m_stage = TStage::Binding;
        // m_bound takes the set before the answer arrives, so that Bind sees it as bound and
        // presses can be matched by name.
        m_bound = m_wanted;
        const QString token = QStringLiteral("kavio%1").arg(++m_tokenCounter);
        // BindShortcuts gets the session path, the entries, the window to parent a dialog to (the
        // one given, or else the shown X11 window), and its own handle token.
        if (!CallWithRequest(QStringLiteral("BindShortcuts"),
                             {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(entries),
                              m_parentWindow.isEmpty() ? ShownX11Window() : m_parentWindow, QVariantMap{{QStringLiteral("handle_token"), token}}},
                             token)) {
            m_stage = TStage::Idle;
            m_bound.clear();
        }
        return;
    }
    if (stage == TStage::Binding && response != 0) {
        // A refusal closes the session, with code 1 reported as the user cancelling; the refused
        // set is put back into m_bound after Fail, so the comparison in Bind treats it as done.
        const std::map<QString, TShortcut> refused = m_bound;
        m_bound.clear();
        CloseSession();
        Fail(response == 1
                 ? QStringLiteral("デスクトップでホットキーの登録が取り消されました。")
                 : QStringLiteral("デスクトップのショートカットポータルがホットキーを登録しませんでした (応答 %1)。").arg(response));
        // Asked again only when the wanted set changes.
        m_bound = refused;
        return;
    }
    // Bound; wishes that came in meanwhile get their own binding.
    ScheduleBind();
}

void TPortalHotkeyService::OnActivated(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    // Activated carries the session handle and the shortcut's id, which is the item's name;
    // signals for another session or with too few arguments are dropped.
    if (arguments.size() < 2 || m_session.isEmpty() || PathText(arguments.at(0)) != m_session)
        return;
    const auto bound = m_bound.find(arguments.at(1).toString());
    if (bound == m_bound.end())
        return;
    const int id = bound->second.id;
    // The shortcut may have been withdrawn since it was bound.
    const bool wanted = std::any_of(m_wanted.begin(), m_wanted.end(),
                                    [id](const auto& entry) { return entry.second.id == id; });
    if (wanted && OnPressed)
        OnPressed(id);
}

void TPortalHotkeyService::CloseSession()
{
    if (m_session.isEmpty())
        return;
    // Close is sent without waiting for a reply, so the destructor does not block; the handle is
    // forgotten either way.
    if (m_bus.isConnected())
        m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                                       QStringLiteral("Close")));
    m_session.clear();
}

void TPortalHotkeyService::Fail(const QString& message)
{
    // Failures are passed on as UTF-8 text, and only when a handler is set.
    if (OnFailed)
        OnFailed(Utf8(message));
}

}  // namespace kavio::qt
