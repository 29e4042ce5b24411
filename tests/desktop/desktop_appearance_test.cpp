// Following the desktop's light or dark look, against a stand-in appearance portal on a private
// session bus: the portal's answer (through ReadOne, or Read where the portal is older), its
// changes, no preference and no portal at all (the palette decides), and a start that never
// waits for the bus.

#include "desktop/desktop_appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kavio::qt;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The settings portal as far as the look goes. `readOne` false: a portal of version 1, which
// knows Read only. `delay` holds the answer back, as a portal that is being started does.
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    uint scheme = 0;
    bool readOne = true;
    int delay = 0;
    QStringList calls;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        calls << message.member();
        if (message.interface() != kInterface)
            return false;
        const QStringList args{message.arguments().value(0).toString(), message.arguments().value(1).toString()};
        QDBusMessage reply;
        if (message.member() == QLatin1String("ReadOne") && !readOne) {
            reply = message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
        } else if (args != QStringList{"org.freedesktop.appearance", "color-scheme"}) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("Requested setting not found"));
        } else if (message.member() == QLatin1String("ReadOne")) {
            reply = message.createReply(QVariant::fromValue(QDBusVariant(scheme)));
        } else if (message.member() == QLatin1String("Read")) {
            // Version 1 wraps the value in a second variant.
            reply = message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)))));
        } else {
            return false;
        }
        message.setDelayedReply(true);
        QTimer::singleShot(delay, [connection, reply] { QDBusConnection(connection).send(reply); });
        return true;
    }

    void Change(const QDBusConnection& connection, uint value)
    {
        scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection(connection).send(signal);
    }
};

QPalette PaletteWithWindow(const QColor& color)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, color);
    return palette;
}

}  // namespace

class DesktopAppearanceTest : public QObject {
    Q_OBJECT

    QProcess m_bus;
    QString m_address;
    int m_connections = 0;
    QPalette m_palette;

    QDBusConnection Connect()
    {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("appearance-test-%1").arg(++m_connections));
    }

    // A portal owning the portal's name on a connection of its own, until the test ends.
    struct Portal {
        FakeSettingsPortal object;
        QDBusConnection connection{QString()};
    };
    std::unique_ptr<Portal> StartPortal(uint scheme, bool readOne = true, int delay = 0)
    {
        auto portal = std::make_unique<Portal>();
        portal->object.scheme = scheme;
        portal->object.readOne = readOne;
        portal->object.delay = delay;
        portal->connection = Connect();
        portal->connection.registerVirtualObject(kPath, &portal->object);
        if (!portal->connection.registerService(kService))
            return nullptr;
        return portal;
    }
    void StopPortal(std::unique_ptr<Portal>& portal)
    {
        portal->connection.unregisterService(kService);
        portal->connection.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(portal->connection.name());
        portal.reset();
    }

private slots:
    void initTestCase()
    {
        m_palette = QApplication::palette();
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed");
        QTRY_VERIFY(m_bus.canReadLine());
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    }
    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished(3000);
    }
    void cleanup() { QApplication::setPalette(m_palette); }

    // Catches a portal answer that is not taken, or taken from the wrong method: 1 asks for a
    // dark look and 2 for a light one whatever the palette says; 0 (no preference) and values
    // the portal does not define leave the palette to decide.
    void portalAnswerDecides_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("readOne");
        QTest::addColumn<bool>("darkPalette");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << 1u << true << false << true;
        QTest::newRow("light on a dark palette") << 2u << true << true << false;
        QTest::newRow("no preference: the palette") << 0u << true << true << true;
        QTest::newRow("unknown value: the palette") << 7u << true << false << false;
        QTest::newRow("dark through Read (portal version 1)") << 1u << false << false << true;
    }
    void portalAnswerDecides()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, readOne);
        QFETCH(bool, darkPalette);
        QFETCH(bool, dark);
        QApplication::setPalette(PaletteWithWindow(darkPalette ? QColor(30, 30, 30) : QColor(240, 240, 240)));
        auto portal = StartPortal(scheme, readOne);
        QVERIFY(portal);
        TDesktopAppearance appearance(Connect());
        QTRY_VERIFY(appearance.PortalAnswered());
        QCOMPARE(appearance.PrefersDark(), dark);
        QCOMPARE(portal->object.calls.contains(QStringLiteral("Read")), !readOne);
        StopPortal(portal);
    }

    // Catches a desktop switched to dark (and back) while Kavio runs that is not followed.
    void portalChangesAreFollowed()
    {
        QApplication::setPalette(PaletteWithWindow(QColor(240, 240, 240)));
        auto portal = StartPortal(2);
        QVERIFY(portal);
        TDesktopAppearance appearance(Connect());
        QTRY_VERIFY(appearance.PortalAnswered());
        QSignalSpy changed(&appearance, &TDesktopAppearance::changed);
        portal->object.Change(portal->connection, 1);
        QTRY_VERIFY(appearance.PrefersDark());
        QCOMPARE(changed.count(), 1);
        // Another setting of the same portal changes nothing.
        QDBusMessage other = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        other << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("accent-color")
              << QVariant::fromValue(QDBusVariant(2u));
        portal->connection.send(other);
        portal->object.Change(portal->connection, 2);
        QTRY_VERIFY(!appearance.PrefersDark());
        QCOMPARE(changed.count(), 2);
        StopPortal(portal);
    }

    // Catches a start held up while the portal is slow to answer, and a bus without the portal
    // (or no bus) that is not left to the palette, whose changes are then followed.
    void withoutAnAnswerThePaletteDecides()
    {
        QApplication::setPalette(PaletteWithWindow(QColor(30, 30, 30)));
        auto slow = StartPortal(2, true, 3000);
        QVERIFY(slow);
        QElapsedTimer clock;
        clock.start();
        TDesktopAppearance waiting(Connect());
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(!waiting.PortalAnswered());
        QVERIFY(waiting.PrefersDark());
        StopPortal(slow);

        TDesktopAppearance noPortal(Connect());
        QTRY_VERIFY(noPortal.PortalAnswered());
        QVERIFY(noPortal.PrefersDark());
        TDesktopAppearance noBus{QDBusConnection(QString())};
        QVERIFY(noBus.PortalAnswered());
        QSignalSpy changed(&noBus, &TDesktopAppearance::changed);
        QApplication::setPalette(PaletteWithWindow(QColor(240, 240, 240)));
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(!noBus.PrefersDark());
        QVERIFY(!noPortal.PrefersDark());
    }
};

QTEST_MAIN(DesktopAppearanceTest)
#include "desktop_appearance_test.moc"
