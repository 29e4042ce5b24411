// The global hotkey component's state machine over a recorded system registry, the key names
// the desktops are given, the platform choice on Wayland sessions, and the tray icon's clicks.

#include "base/shortcut_text.h"
#include "config/ini_file.h"
#include "desktop/app_icon.h"
#include "desktop/global_hotkey.h"
#include "desktop/hotkey_keys.h"
#include "desktop/session_platform.h"
#include "desktop/tray_icon.h"
#include "support/recording_hotkeys.h"

#include <QApplication>
#include <QTest>

using namespace kavio;
using namespace kavio::qt;
using kavio::test::HotkeyRegistry;
using kavio::test::RecordingHotkeyService;

namespace {

constexpr uint16_t kCtrlAltK = kCtrl | kAlt | 'K';
constexpr uint16_t kCtrlAltL = kCtrl | kAlt | 'L';

struct Component {
    HotkeyRegistry registry;
    std::unique_ptr<TGlobalHotkey> hotkeys;
    QStringList fired;

    Component()
    {
        hotkeys = std::make_unique<TGlobalHotkey>(std::make_unique<RecordingHotkeyService>(registry));
        AddMainWindowHotkeyItems(*hotkeys);
        for (int i = 0; i < hotkeys->Count(); ++i)
            hotkeys->Items(i).OnHotkey = [this](THotkeyItem& item, uint16_t modifiers, uint16_t key) {
                fired.append(QStringLiteral("%1 %2 %3").arg(QString::fromStdString(item.Name)).arg(modifiers).arg(key, 0, 16));
            };
    }
    THotkeyItem& item(int index) { return hotkeys->Items(index); }
    QStringList takeCalls()
    {
        QStringList calls;
        for (const std::string& call : registry.calls)
            calls.append(QString::fromStdString(call));
        registry.calls.clear();
        return calls;
    }
};

}  // namespace

class PresenceTest : public QObject {
    Q_OBJECT
private slots:
    // Registration follows the combination and Enabled: an unchanged combination leaves the
    // registration alone, 0 is never registered, and a combination stored while the component
    // is off is registered when it is turned on.
    void itemStateMachine()
    {
        Component c;
        THotkeyItem& show = c.item(3);
        show.SetHotKey(kCtrlAltK);
        QVERIFY(show.Registered());
        QCOMPARE(c.takeCalls(), QStringList{"register 3 0xc04b"});
        show.SetHotKey(kCtrlAltK);
        QCOMPARE(c.takeCalls(), QStringList{});
        show.SetHotKey(kCtrlAltL);
        QCOMPARE(c.takeCalls(), (QStringList{"unregister 3", "register 3 0xc04c"}));
        show.SetHotKey(0);
        QVERIFY(!show.Registered());
        QCOMPARE(c.takeCalls(), QStringList{"unregister 3"});

        show.SetHotKey(kCtrlAltK);
        c.item(0).SetHotKey(kCtrlAltL);
        c.takeCalls();
        c.hotkeys->SetEnabled(false);
        QCOMPARE(c.takeCalls(), (QStringList{"unregister 0", "unregister 3"}));
        QVERIFY(c.registry.registered.empty());
        c.item(4).SetHotKey(kCtrl | kShift | 'V');  // stored while off
        QCOMPARE(c.takeCalls(), QStringList{});
        QVERIFY(!c.item(4).Registered());
        c.hotkeys->SetEnabled(true);
        QCOMPARE(c.takeCalls(), (QStringList{"register 0 0xc04c", "register 3 0xc04b", "register 4 0x6056"}));
        // The destruction withdraws everything.
        c.hotkeys.reset();
        QVERIFY(c.registry.registered.empty());
    }

    // One combination held by another program: it is reported with its label and text, it
    // stays unregistered but stored, and every other item is still registered.
    void refusalReportedOthersRegistered()
    {
        Component c;
        c.registry.heldElsewhere.insert(kCtrlAltL);
        TMemIniFileEx ini{std::string()};
        ini.WriteString("Hotkeys", "DoCameWindow", "Ctrl+Alt+K");
        ini.WriteString("Hotkeys", "DoMakeNewPage", "Ctrl+Alt+L");
        ini.WriteString("Hotkeys", "DoPasteNewLine", "Ctrl+Alt+M");
        QString message;
        try {
            c.hotkeys->LoadHotkeys(ini, "Hotkeys");
        } catch (const EKavioError& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(QStringLiteral("「新規ページにコピー」(Ctrl+Alt+L)")), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("システムエラー。コード：10.")));
        QVERIFY(!message.contains(QStringLiteral("Ctrl+Alt+K")));
        QVERIFY(c.item(0).Registered());
        QVERIFY(!c.item(2).Registered());
        QCOMPARE(c.item(2).HotKey(), kCtrlAltL);
        QVERIFY(c.item(4).Registered());
        // The next Enabled cycle (the preferences dialog closing) tries again.
        c.registry.heldElsewhere.clear();
        c.hotkeys->SetEnabled(false);
        c.hotkeys->SetEnabled(true);
        QVERIFY(c.item(2).Registered());
    }

    // A desktop without system-wide keys says why once a run, not once per item or per load.
    void unavailableSaidOnce()
    {
        Component c;
        c.registry.unavailable = "no hotkeys here";
        TMemIniFileEx ini{std::string()};
        ini.WriteString("Hotkeys", "DoCameWindow", "Ctrl+Alt+K");
        ini.WriteString("Hotkeys", "DoJumpMouse", "Ctrl+Alt+J");
        QString message;
        try {
            c.hotkeys->LoadHotkeys(ini, "Hotkeys");
        } catch (const EKavioError& e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message.count(QStringLiteral("no hotkeys here")), 1);
        ini.WriteString("Hotkeys", "DoCameWindow", "Ctrl+Alt+Q");
        c.hotkeys->LoadHotkeys(ini, "Hotkeys");
        QVERIFY(!c.item(0).Registered());
    }

    // Stored texts in any letter case read as their combination and are written back in the
    // canonical form; a missing or unknown text is no hotkey; only SaveLoad items take part.
    void loadAndSave()
    {
        Component c;
        c.item(1).SaveLoad = false;
        TMemIniFileEx ini{std::string()};
        ini.WriteString("Hotkeys", "DoCameWindow", "win+ctrl+k");
        ini.WriteString("Hotkeys", "DoJumpMouse", "Ctrl+J");
        ini.WriteString("Hotkeys", "DoMakeNewPage", "^shift+f5");
        ini.WriteString("Hotkeys", "DoWindowShowHide", "Ctrl+Bogus");
        c.hotkeys->LoadHotkeys(ini, "Hotkeys");
        QCOMPARE(c.item(0).HotKey(), uint16_t(kWin | kCtrl | 'K'));
        QCOMPARE(c.item(1).HotKey(), uint16_t(0));
        QCOMPARE(c.item(2).HotKey(), uint16_t(kCtrl | kShift | 0x74));
        QCOMPARE(c.item(3).HotKey(), uint16_t(0));
        QCOMPARE(c.item(4).HotKey(), uint16_t(0));
        TMemIniFileEx out{std::string()};
        c.hotkeys->SaveHotkeys(out, "Hotkeys");
        QCOMPARE(QString::fromStdString(out.ReadString("Hotkeys", "DoCameWindow", "?")), QStringLiteral("Win+Ctrl+K"));
        QCOMPARE(QString::fromStdString(out.ReadString("Hotkeys", "DoJumpMouse", "?")), QStringLiteral("?"));
        QCOMPARE(QString::fromStdString(out.ReadString("Hotkeys", "DoMakeNewPage", "?")), QStringLiteral("Shift+Ctrl+F5"));
        QCOMPARE(QString::fromStdString(out.ReadString("Hotkeys", "DoWindowShowHide", "?")), QString());
    }

    // A press fires its item with the system's modifiers and key; a press that arrives for an
    // item no longer registered (the preferences dialog is open) fires nothing.
    void pressFiresRegisteredItemsOnly()
    {
        Component c;
        c.item(3).SetHotKey(kCtrlAltK);
        c.registry.service->Press(3);
        QCOMPARE(c.fired, QStringList{"DoWindowShowHide 3 4b"});
        c.fired.clear();
        c.hotkeys->SetEnabled(false);
        c.hotkeys->HotkeyReceived(3, 3, 'K');
        QVERIFY(c.fired.isEmpty());
    }

    // CanRegister answers for the system whatever Enabled says, and leaves no registration.
    void canRegister()
    {
        Component c;
        c.hotkeys->SetEnabled(false);
        c.registry.heldElsewhere.insert(kCtrlAltL);
        QVERIFY(!c.hotkeys->CanRegister(kCtrlAltL));
        QVERIFY(c.hotkeys->CanRegister(kCtrlAltK));
        QVERIFY(c.registry.registered.empty());
    }

    // Assign copies the description and sets the combination through the state machine.
    void assign()
    {
        Component c;
        HotkeyRegistry otherRegistry;
        TGlobalHotkey copy(std::make_unique<RecordingHotkeyService>(otherRegistry));
        copy.SetEnabled(false);
        THotkeyItem& item = copy.AddItem();
        QCOMPARE(QString::fromStdString(item.Name), QStringLiteral("DoHotkey0"));
        c.item(2).SetHotKey(kCtrlAltL);
        item.Assign(c.item(2));
        QCOMPARE(QString::fromStdString(item.Name), QStringLiteral("DoMakeNewPage"));
        QCOMPARE(item.HotKey(), kCtrlAltL);
        QVERIFY(!item.Registered());  // the editing copy registers nothing
    }

    void portalTriggers_data()
    {
        QTest::addColumn<int>("hotkey");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("letter") << int(kCtrlAltK) << "CTRL+ALT+k";
        QTest::newRow("win and shift") << int(kWin | kShift | 0x74) << "SHIFT+LOGO+F5";
        QTest::newRow("digit") << int(kCtrl | '7') << "CTRL+7";
        QTest::newRow("page up") << int(kAlt | 0x21) << "ALT+Page_Up";
        QTest::newRow("keypad plus") << int(kCtrl | 0x6B) << "CTRL+KP_Add";
        QTest::newRow("oem comma") << int(kCtrl | 0xBC) << "CTRL+comma";
        QTest::newRow("no key") << int(kCtrl | 0xFF) << "";
    }

    // The combination as the freedesktop shortcut format names it, for the portal.
    void portalTriggers()
    {
        QFETCH(int, hotkey);
        QFETCH(QString, trigger);
        QCOMPARE(QString::fromStdString(PortalTrigger(static_cast<uint16_t>(hotkey))), trigger);
    }

    void preferredPlatform_data()
    {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("platform");
        QTest::newRow("wayland with xwayland") << "wayland-0" << "wayland" << ":0" << "" << "xcb";
        QTest::newRow("session type only") << "" << "wayland" << ":1" << "" << "xcb";
        QTest::newRow("user chose wayland") << "wayland-0" << "wayland" << ":0" << "wayland" << "";
        QTest::newRow("no xwayland") << "wayland-0" << "wayland" << "" << "" << "";
        QTest::newRow("x11 session") << "" << "x11" << ":0" << "" << "";
        QTest::newRow("nothing") << "" << "" << "" << "" << "";
    }

    // On a Wayland session with XWayland the program asks for X11; a user's choice stands.
    void preferredPlatform()
    {
        QFETCH(QString, wayland);
        QFETCH(QString, sessionType);
        QFETCH(QString, display);
        QFETCH(QString, chosen);
        QFETCH(QString, platform);
        const TSessionEnvironment env{wayland.toStdString(), sessionType.toStdString(), display.toStdString(),
                                      chosen.toStdString()};
        QCOMPARE(QString::fromStdString(PreferredPlatform(env)), platform);
    }

    // The first click of a double click is not a click: only the double click is reported. A
    // lone click is reported once the double-click time has passed.
    void trayClicks()
    {
        TTrayIcon tray;
        int clicks = 0, doubles = 0;
        tray.OnMouseClick = [&] { ++clicks; };
        tray.OnDblClick = [&] { ++doubles; };
        emit tray.SystemIcon()->activated(QSystemTrayIcon::Trigger);
        emit tray.SystemIcon()->activated(QSystemTrayIcon::DoubleClick);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QCOMPARE(doubles, 1);
        QCOMPARE(clicks, 0);
        emit tray.SystemIcon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(clicks, 0);
        QTRY_COMPARE(clicks, 1);
        QCOMPARE(doubles, 1);
        emit tray.SystemIcon()->activated(QSystemTrayIcon::Context);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QCOMPARE(clicks, 1);
    }

    // The icon's PNGs are built into the program at every size, each drawn at its own size.
    void appIcon()
    {
        const QIcon icon = AppIcon();
        const QList<QSize> sizes = icon.availableSizes();
        QCOMPARE(sizes.size(), 8);
        for (const QSize& size : sizes) {
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), size);
            QVERIFY(image.pixelColor(size.width() / 2, size.height() / 2).alpha() == 255);
        }
    }
};

QTEST_MAIN(PresenceTest)
#include "presence_test.moc"
