// A stand-in for the desktop's GlobalShortcuts portal, for tests on a private session bus. It
// owns org.freedesktop.portal.Desktop, answers CreateSession and BindShortcuts through Request
// objects the way the real portal does, and writes each call it gets to stdout as one line:
//
//   CreateSession
//   BindShortcuts <session> <parent window> <id>=<trigger>|<description> ...
//   Close <session>
//
// Lines on stdin steer it: "activate <id>" emits Activated for the newest session, "refuse"
// makes the next BindShortcuts answer "cancelled" (1), "quit" ends it. "ready" is written
// once the name is owned.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Every request and session path the portal hands out is built under this object path.
const QString kRoot = QStringLiteral("/org/freedesktop/portal/desktop");

// Flushes after each line, because the test reads stdout through a pipe and waits for whole lines.
void Say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Turns the caller's unique bus name into the path form used in request and session handles:
// ":1.42" becomes "1_42".
QString Escaped(QString sender)
{
    return sender.mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Registered with SubPath, so it receives every call under kRoot: portal methods on the root
// itself and Close on session paths.
class Portal : public QDBusVirtualObject {
public:
    // Overwritten by each CreateSession, so "activate" always targets the newest session.
    QString session;
    // One-shot: the next BindShortcuts answers 1 and clears it.
    bool refuse = false;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        // Any property read gets the unsigned 1, whatever property is named.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        // A Close sent anywhere but the root is a session closing, and it is logged with that
        // session's path.
        if (member == QLatin1String("Close") && message.path() != kRoot) {
            Say(QStringLiteral("Close ") + message.path());
            connection.send(message.createReply());
            return true;
        }
        // CreateSession carries its options first; BindShortcuts carries session, shortcuts and
        // parent window, then options at index 3.
        const QVariantMap options = qdbus_cast<QVariantMap>(args.value(member == QLatin1String("CreateSession") ? 0 : 3));
        // The request path is built from the caller's name and its handle_token, the same path a
        // client derives from those two values.
        const QString request = kRoot + QStringLiteral("/request/") + Escaped(message.service()) + QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        uint response = 0;
        QVariantMap results;
        if (member == QLatin1String("CreateSession")) {
            session = kRoot + QStringLiteral("/session/") + Escaped(message.service()) + QLatin1Char('/') +
                      options.value(QStringLiteral("session_handle_token")).toString();
            results.insert(QStringLiteral("session_handle"), session);
            Say(QStringLiteral("CreateSession"));
        } else if (member == QLatin1String("BindShortcuts")) {
            // Argument 0 is the session handle and argument 2 the parent window, which is logged
            // as it was sent.
            QString line = QStringLiteral("BindShortcuts %1 %2").arg(args.value(0).value<QDBusObjectPath>().path(),
                                                                     args.value(2).toString());
            // The shortcut list arrives still marshalled as an array of (id, options) structures
            // and is read field by field.
            const QDBusArgument list = args.value(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap shortcut;
                list.beginStructure();
                list >> id >> shortcut;
                list.endStructure();
                line += QStringLiteral(" %1=%2|%3").arg(id, shortcut.value(QStringLiteral("preferred_trigger")).toString(),
                                                        shortcut.value(QStringLiteral("description")).toString());
            }
            list.endArray();
            Say(line);
            if (refuse) {
                refuse = false;
                response = 1;
            }
        } else {
            // Any other method gets UnknownMethod, and no request or Response is made for it.
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
            return true;
        }
        // The reply carrying the request path goes out first, and the Response signal follows 20
        // ms later on a timer, so the client has the request path before the signal on it arrives.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << response << results;
        // The connection and signal are copied into the lambda, so they outlive this call.
        QTimer::singleShot(20, [connection, signal] { QDBusConnection(connection).send(signal); });
        return true;
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Portal portal;
    // The object is registered before the name is claimed, so calls that arrive once the name is
    // owned find a handler.
    if (!bus.registerVirtualObject(kRoot, &portal, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "portal_stand_in: cannot own the portal's name on the bus\n");
        return 1;
    }
    // Watches stdin from the event loop, so steering lines and bus traffic are handled on the same
    // thread.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        // One read can hold several lines; a trailing empty piece matches none of the commands.
        for (const QByteArray& line : QByteArray(buffer, int(n)).split('\n')) {
            if (line.startsWith("activate ")) {
                // Sent from the root path with the newest session, the id after the 9-character
                // "activate " prefix, timestamp 0 and no options.
                QDBusMessage signal = QDBusMessage::createSignal(kRoot, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                                 QStringLiteral("Activated"));
                signal << QVariant::fromValue(QDBusObjectPath(portal.session)) << QString::fromUtf8(line.mid(9).trimmed())
                       << qulonglong(0) << QVariantMap();
                bus.send(signal);
            } else if (line.trimmed() == "refuse") {
                portal.refuse = true;
            } else if (line.trimmed() == "quit") {
                app.quit();
            }
        }
    });
    // Written only after the name is owned, so a test that waits for it can call the portal at
    // once.
    Say(QStringLiteral("ready"));
    return app.exec();
}
