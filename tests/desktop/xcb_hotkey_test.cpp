// Hotkeys as key grabs on a real X server (run under xvfb-run with the xcb platform): a key
// pressed with xdotool reaches its item whatever Caps Lock and Num Lock say, a combination
// another client holds is refused and CanRegister says so without taking anything, and a
// withdrawn combination is free for other clients again.

#include "base/shortcut_text.h"
#include "desktop/global_hotkey.h"
#include "config/app_settings.h"
#include "support/paths_in.h"
#include "desktop/xcb_hotkey_service.h"
#include "dialogs/preference_dialog.h"
#include "dialogs/shortcut_edit.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

using namespace kavio;
using namespace kavio::qt;

class XcbHotkeyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TGlobalHotkey> m_hotkeys;
    QStringList m_fired;

    static void Key(const QString& keys)
    {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    }
    // Starts a client that holds the combination (the key grabber); null when it could not.
    static std::unique_ptr<QProcess> Hold(const QString& keysym, const QString& modifiers)
    {
        auto grabber = std::make_unique<QProcess>();
        grabber->start(QCoreApplication::applicationDirPath() + QStringLiteral("/key_grabber"), {keysym, modifiers});
        if (!grabber->waitForReadyRead(5000) || grabber->readLine().trimmed() != "grabbed")
            return nullptr;
        return grabber;
    }

private slots:
    void initTestCase()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            QSKIP("needs an X server (xvfb-run) and the xcb platform");
    }

    void init()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_hotkeys = std::make_unique<TGlobalHotkey>(std::make_unique<TXcbHotkeyService>(x11->connection()));
        AddMainWindowHotkeyItems(*m_hotkeys);
        m_fired.clear();
        for (int i = 0; i < m_hotkeys->Count(); ++i)
            m_hotkeys->Items(i).OnHotkey = [this](THotkeyItem& item, uint16_t, uint16_t) {
                m_fired.append(QString::fromStdString(item.Name));
            };
    }

    void cleanup() { m_hotkeys.reset(); }

    // The lock keys change the state a key arrives with; the grab takes every variant.
    void pressWithAndWithoutLocks()
    {
        m_hotkeys->Items(3).SetHotKey(kCtrl | kAlt | 'K');
        m_hotkeys->Items(2).SetHotKey(kWin | kShift | 0x74);
        Key(QStringLiteral("ctrl+alt+k"));
        QTRY_COMPARE(m_fired, QStringList{"DoWindowShowHide"});
        Key(QStringLiteral("super+shift+F5"));
        QTRY_COMPARE(m_fired.size(), 2);
        QCOMPARE(m_fired.last(), QStringLiteral("DoMakeNewPage"));
        for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
            Key(QString::fromLatin1(lock));
            Key(QStringLiteral("ctrl+alt+k"));
            QTRY_COMPARE(m_fired.size(), 3);
            QCOMPARE(m_fired.last(), QStringLiteral("DoWindowShowHide"));
            Key(QString::fromLatin1(lock));
            m_fired.removeLast();
        }
        // Turned off, the key passes on to whoever has the focus.
        m_hotkeys->SetEnabled(false);
        Key(QStringLiteral("ctrl+alt+k"));
        QTest::qWait(300);
        QCOMPARE(m_fired.size(), 2);
    }

    // Held by another client: refused as the system refuses it, CanRegister false and nothing
    // of it taken; once the other client lets go, the combination can be had.
    void heldElsewhere()
    {
        const auto grabber = Hold(QStringLiteral("0x67"), QStringLiteral("12"));  // Ctrl+Alt+G
        QVERIFY(grabber);
        const uint16_t ctrlAltG = kCtrl | kAlt | 'G';
        QVERIFY(!m_hotkeys->CanRegister(ctrlAltG));
        QString message;
        try {
            m_hotkeys->Items(2).SetHotKey(ctrlAltG);
        } catch (const EKavioError& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(QStringLiteral("コード：10.")), qPrintable(message));
        QVERIFY(!m_hotkeys->Items(2).Registered());
        grabber->closeWriteChannel();
        QVERIFY(grabber->waitForFinished(5000));
        QVERIFY(m_hotkeys->CanRegister(ctrlAltG));
        // The trial left nothing behind: another client can take it now.
        const auto again = Hold(QStringLiteral("0x67"), QStringLiteral("12"));
        QVERIFY(again);
        again->closeWriteChannel();
        again->waitForFinished(5000);
    }

    // The preferences dialog's note: a combination another client holds, or another item has,
    // is flagged while the user picks it; a free one is not. The dialog's own component takes
    // nothing meanwhile.
    void preferencesNoteCombinationsHeldElsewhere()
    {
        kavio::test::TempDir dir;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        TPreferenceHost host;
        host.Paths = kavio::test::PathsIn(dir.path());
        host.Hotkeys = std::make_unique<TXcbHotkeyService>(x11->connection());
        TKavioPrefererenceDialog dialog(std::move(host), TAppSettings());
        const auto grabber = Hold(QStringLiteral("0x67"), QStringLiteral("12"));  // Ctrl+Alt+G
        QVERIFY(grabber);

        dialog.HotkeyList->setCurrentRow(0);
        dialog.TestHotKey->SetShortCut(kCtrl | kAlt | 'G');
        QVERIFY(!dialog.DupeHotkey->isHidden());
        dialog.TestHotKey->SetShortCut(kCtrl | kAlt | 'H');
        QVERIFY(dialog.DupeHotkey->isHidden());
        dialog.HotkeyList->setCurrentRow(1);
        QVERIFY(dialog.DupeHotkey->isHidden());
        dialog.TestHotKey->SetShortCut(kCtrl | kAlt | 'H');
        QVERIFY(!dialog.DupeHotkey->isHidden());
        // Only flagged: both items keep what the user gave them.
        QCOMPARE(dialog.Hotkeys().Items(0).HotKey(), uint16_t(kCtrl | kAlt | 'H'));
        QCOMPARE(dialog.Hotkeys().Items(1).HotKey(), uint16_t(kCtrl | kAlt | 'H'));
        QVERIFY(!dialog.Hotkeys().Items(0).Registered());
        // Ctrl+Alt+H is still free for this program's own component.
        m_hotkeys->Items(3).SetHotKey(kCtrl | kAlt | 'H');
        QVERIFY(m_hotkeys->Items(3).Registered());
        grabber->closeWriteChannel();
        QVERIFY(grabber->waitForFinished(5000));
    }
};

QTEST_MAIN(XcbHotkeyTest)
#include "xcb_hotkey_test.moc"
