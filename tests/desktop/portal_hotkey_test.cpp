// Hotkeys through the desktop's shortcut portal, against a stand-in portal on a private
// session bus (dbus-daemon and tests/desktop/portal_stand_in): the calls made, the
// combinations offered, activations reaching registered items only, a refusal reported, and a
// bus without the portal named as the reason.

#include "base/shortcut_text.h"
#include "desktop/global_hotkey.h"
#include "desktop/portal_hotkey_service.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

using namespace kavio;
using namespace kavio::qt;

class PortalHotkeyTest : public QObject {
    Q_OBJECT

    QProcess m_bus;
    QProcess m_portal;
    QString m_address;
    QStringList m_calls;
    int m_connections = 0;

    QDBusConnection Connect()
    {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("portal-test-%1").arg(++m_connections));
    }
    void StartPortal()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_portal.setProcessEnvironment(env);
        connect(&m_portal, &QProcess::readyReadStandardOutput, this, [this] {
            while (m_portal.canReadLine())
                m_calls.append(QString::fromUtf8(m_portal.readLine()).trimmed());
        });
        m_portal.start(QCoreApplication::applicationDirPath() + QStringLiteral("/portal_stand_in"), {});
        QTRY_VERIFY(m_calls.contains(QStringLiteral("ready")));
        m_calls.clear();
    }
    void Tell(const QByteArray& line) { m_portal.write(line + '\n'); }
    // Waits for the portal's next call and returns it.
    QString NextCall()
    {
        if (!QTest::qWaitFor([this] { return !m_calls.isEmpty(); }, 5000))
            return {};
        return m_calls.takeFirst();
    }

private slots:
    void initTestCase()
    {
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed");
        QTRY_VERIFY(m_bus.canReadLine());
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    }

    void cleanupTestCase()
    {
        m_portal.closeWriteChannel();
        m_portal.waitForFinished(3000);
        m_bus.terminate();
        m_bus.waitForFinished(3000);
    }

    // A session bus without the portal: registering says why, once; nothing is registered.
    void noPortalNamesTheReason()
    {
        TGlobalHotkey hotkeys(std::make_unique<TPortalHotkeyService>(Connect()));
        AddMainWindowHotkeyItems(hotkeys);
        QString message;
        try {
            hotkeys.Items(3).SetHotKey(kCtrl | kAlt | 'K');
        } catch (const EHotkeyUnavailable& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(QStringLiteral("org.freedesktop.portal.GlobalShortcuts")), qPrintable(message));
        hotkeys.Items(0).SetHotKey(kCtrl | kAlt | 'C');  // said once only
        QVERIFY(!hotkeys.Items(3).Registered());
    }

    // Every registered item is bound in one session with its combination as the preferred
    // trigger and its label as the description; an activation fires its item, but not while
    // the component is off; a changed combination is bound in a new session.
    void bindAndActivate()
    {
        StartPortal();
        TGlobalHotkey hotkeys(std::make_unique<TPortalHotkeyService>(Connect()));
        AddMainWindowHotkeyItems(hotkeys);
        QStringList fired;
        for (int i = 0; i < hotkeys.Count(); ++i)
            hotkeys.Items(i).OnHotkey = [&](THotkeyItem& item, uint16_t, uint16_t) {
                fired.append(QString::fromStdString(item.Name));
            };
        hotkeys.Items(3).SetHotKey(kCtrl | kAlt | 'K');
        hotkeys.Items(0).SetHotKey(kWin | 0x74);
        QCOMPARE(NextCall(), QStringLiteral("CreateSession"));
        const QString bind = NextCall();
        QVERIFY2(bind.startsWith(QStringLiteral("BindShortcuts /org/freedesktop/portal/desktop/session/")), qPrintable(bind));
        QVERIFY2(bind.contains(QStringLiteral(" DoWindowShowHide=CTRL+ALT+k|ウィンドウ表示/非表示")), qPrintable(bind));
        QVERIFY2(bind.contains(QStringLiteral(" DoCameWindow=LOGO+F5|フォームを取り寄せる")), qPrintable(bind));
        const QString session = bind.section(QLatin1Char(' '), 1, 1);

        Tell("activate DoWindowShowHide");
        QTRY_COMPARE(fired, QStringList{"DoWindowShowHide"});
        hotkeys.SetEnabled(false);
        Tell("activate DoWindowShowHide");
        QTest::qWait(300);
        QCOMPARE(fired.size(), 1);
        hotkeys.SetEnabled(true);
        QTest::qWait(300);
        QVERIFY2(m_calls.isEmpty(), qPrintable(m_calls.join(QLatin1Char('\n'))));  // the same set: no new binding
        Tell("activate DoCameWindow");
        QTRY_COMPARE(fired, (QStringList{"DoWindowShowHide", "DoCameWindow"}));

        hotkeys.Items(3).SetHotKey(kCtrl | kAlt | 'L');
        QCOMPARE(NextCall(), QStringLiteral("Close ") + session);
        QCOMPARE(NextCall(), QStringLiteral("CreateSession"));
        QVERIFY(NextCall().contains(QStringLiteral(" DoWindowShowHide=CTRL+ALT+l|")));
    }

    // The desktop (or its user) refuses the binding: the component hears it once.
    void refusalReported()
    {
        if (m_portal.state() != QProcess::Running)
            StartPortal();
        m_calls.clear();
        TGlobalHotkey hotkeys(std::make_unique<TPortalHotkeyService>(Connect()));
        AddMainWindowHotkeyItems(hotkeys);
        QStringList failures;
        hotkeys.OnFailed = [&](const std::string& message) { failures.append(QString::fromStdString(message)); };
        Tell("refuse");
        QTest::qWait(100);
        hotkeys.Items(4).SetHotKey(kCtrl | kAlt | 'P');
        QTRY_COMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(QStringLiteral("取り消され")), qPrintable(failures.first()));
        QTest::qWait(300);
        QCOMPARE(failures.size(), 1);
    }
};

QTEST_MAIN(PortalHotkeyTest)
#include "portal_hotkey_test.moc"
