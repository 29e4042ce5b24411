// The window's ways back from hiding: the global hotkeys' routes into the commands, the tray
// icon's double click, start-up minimised, and the task-bar button kept where no notification
// area could hold the icon.

#include "app/form_fixture.h"
#include "app/single_instance.h"
#include "desktop/global_hotkey.h"
#include "desktop/tray_icon.h"
#include "desktop/window_placement.h"
#include "support/recording_hotkeys.h"

#include <QClipboard>
#include <QCursor>
#include <QScreen>

#include <future>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

class PresenceFormTest : public FormFixture {
    Q_OBJECT

    HotkeyRegistry m_registry;

    void StartWithHotkeys(const std::string& settings)
    {
        m_registry = HotkeyRegistry();
        m_makeHotkeys = [this] { return std::make_unique<RecordingHotkeyService>(m_registry); };
        WriteSettings(settings);
        Start();
    }
    // The user pressed the hotkey of the item named `name`.
    void Press(const char* name)
    {
        m_registry.service->Press(m_form->GlobalHotkey().FindItemByName(name)->ID());
    }

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup()
    {
        Cleanup();
        m_makeHotkeys = nullptr;
    }

    // Each hotkey plays "OnHotkey" and runs its command: show/hide toggles the window, the
    // clipboard becomes a new page or a new line. A command that is disabled does nothing from
    // its hotkey either, and an item whose command this window lacks does nothing at all.
    void hotkeyRoutes()
    {
        StartWithHotkeys("[Hotkeys]\r\nDoWindowShowHide=Ctrl+Alt+K\r\nDoMakeNewPage=Ctrl+Alt+N\r\n"
                         "DoPasteNewLine=Ctrl+Alt+P\r\nDoCameWindow=Ctrl+Alt+C\r\nDoJumpMouse=Ctrl+Alt+J\r\n");
        QCOMPARE(m_registry.registered.size(), size_t(5));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_sounds.clear();

        Press("DoWindowShowHide");
        QVERIFY(m_form->IsWindowHidden());
        Press("DoWindowShowHide");
        QVERIFY(!m_form->IsWindowHidden());
        QCOMPARE(m_sounds, (QStringList{"OnHotkey", "OnHide", "OnHotkey", "OnRestore"}));

        QApplication::clipboard()->setText(QStringLiteral("from the clipboard"));
        Press("DoMakeNewPage");
        QCOMPARE(Pages().Count(), 2);
        QCOMPARE(BodyOf(PagePath(m_form->cPageList->ItemIndex())), Lines{"from the clipboard"});
        m_form->SetSelection(m_form->TextLength(), 0);
        Press("DoPasteNewLine");
        QCOMPARE(BodyOf(PagePath(m_form->cPageList->ItemIndex())), (Lines{"from the clipboard", "from the clipboard"}));

        // The page's file is gone: the pad takes no text, so the paste command is off.
        const int page = m_form->cPageList->ItemIndex();
        std::filesystem::remove(PagePath(page));
        m_form->cPageList->SetItemIndex(0);
        m_form->cPageList->SetItemIndex(page);
        Press("DoPasteNewLine");
        QVERIFY(!kavio::test::Exists(PagePath(page)));
        QVERIFY(m_errors.isEmpty());

        // The window comes to the mouse from hidden, and the mouse goes to the window.
        Press("DoWindowShowHide");
        QVERIFY(m_form->IsWindowHidden());
        const QRect area = m_form->screen()->availableGeometry();
        const QPoint mouse = area.center() + QPoint(40, 30);
        QCursor::setPos(mouse);
        Press("DoCameWindow");
        QVERIFY(!m_form->IsWindowHidden());
        QTRY_COMPARE(m_form->pos(), mouse - QPoint(m_form->width() / 2, m_form->height() / 2));
        QCursor::setPos(area.topLeft() + QPoint(5, 5));
        Press("DoJumpMouse");
        QCOMPARE(QCursor::pos(), WindowCentre(m_form->frameGeometry()));
        QVERIFY(m_errors.isEmpty());
    }

    // A combination another program holds is reported once, naming the item; the window starts
    // all the same and its other hotkeys work.
    void refusedHotkeyReported()
    {
        m_registry.heldElsewhere.insert(kCtrl | kAlt | 'N');
        m_makeHotkeys = [this] { return std::make_unique<RecordingHotkeyService>(m_registry); };
        WriteSettings("[Hotkeys]\r\nDoWindowShowHide=Ctrl+Alt+K\r\nDoMakeNewPage=Ctrl+Alt+N\r\n");
        Start();
        QTRY_COMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains(QStringLiteral("新規ページにコピー")), qPrintable(m_errors.first()));
        m_errors.clear();
        QVERIFY(m_form->GlobalHotkey().FindItemByName("DoWindowShowHide")->Registered());
        m_form->show();
        Press("DoWindowShowHide");
        QVERIFY(m_form->IsWindowHidden());
    }

    // The tray icon's double click runs ShowHideWindow; it hides and brings back the window.
    void trayDoubleClickToggles()
    {
        Start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        emit m_form->TrayIcon().SystemIcon()->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(m_form->IsWindowHidden());
        emit m_form->TrayIcon().SystemIcon()->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(!m_form->IsWindowHidden());
    }

    // With neither a task-bar button nor a notification area a hidden window could not come
    // back: the window keeps its task-bar button for the run, and minimises to it.
    void noNotificationAreaKeepsTheTaskBarButton()
    {
        WriteSettings("[Window]\r\nShowTaskBar=0\r\nShowTaskTray=1\r\n");
        Start();
        QVERIFY(!TTrayIcon::Available());  // the offscreen platform has none
        QVERIFY(m_form->AppSettings().ShowTaskBar);
        QVERIFY((m_form->windowFlags() & Qt::WindowType_Mask) != Qt::Tool);
        m_form->ShowAtStart();
        m_form->SetWindowHidden(true, false);
        QVERIFY(m_form->isMinimized());
    }

    // Start-up minimised waits on the task bar; a second start of the program brings the window
    // back, restored.
    void startMinimisedAndBroughtBack()
    {
        WriteSettings("[Window]\r\nShowTaskBar=1\r\nStartOnMinimize=1\r\n");
        Start();
        QVERIFY(m_form->StartHidden());
        m_form->ShowAtStart();
        QVERIFY(m_form->isMinimized());
        QVERIFY(m_form->IsWindowHidden());
        m_form->BringToFront();
        QVERIFY(!m_form->IsWindowHidden());
        QVERIFY(m_form->isVisible());
    }

    // A later copy reaches the running one: a request that comes before the window exists is
    // kept for it, one that comes after runs at once; with nobody listening the asking copy
    // gives up in time instead of hanging.
    void secondStartReachesTheFirst()
    {
        const QString folder = QString::fromStdString(m_dir->path());
        TSingleInstance first(QStringLiteral("presence test"), folder);
        QVERIFY(first.TryLock());
        TSingleInstance second(QStringLiteral("presence test"), folder);
        QVERIFY(!second.TryLock());
        auto ask = [&second](int timeout) { return std::async(std::launch::async, [&second, timeout] { return second.RequestShow(timeout); }); };

        auto unanswered = ask(300);
        QVERIFY(QTest::qWaitFor([&] { return unanswered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 3000));
        QVERIFY(!unanswered.get());

        first.ListenForShowRequests();
        int shown = 0;
        auto early = ask(3000);
        QVERIFY(QTest::qWaitFor([&] { return early.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
        QVERIFY(early.get());
        QCOMPARE(shown, 0);
        first.SetShowHandler([&shown] { ++shown; });
        QCOMPARE(shown, 1);
        auto later = ask(3000);
        QVERIFY(QTest::qWaitFor([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
        QVERIFY(later.get());
        QTRY_COMPARE(shown, 2);
    }
};

QTEST_MAIN(PresenceFormTest)
#include "presence_test.moc"
