// The window's ways back from hiding: the global hotkeys' routes into the commands, the tray
// icon's clicks and menu, start-up minimised, the task-bar button kept where no notification
// area could hold the icon, and the window commands a later copy hands over.

#include "app/form_fixture.h"
#include "app/single_instance.h"
#include "desktop/global_hotkey.h"
#include "desktop/tray_icon.h"
#include "desktop/window_placement.h"
#include "support/recording_hotkeys.h"

#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QMenu>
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
        m_form->Api().SetSelection(m_form->Api().TextLength(), 0);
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
        // Said once, on the status line, not in a box.
        QTRY_VERIFY(m_form->HintLabel->text().contains(QStringLiteral("通知領域")));
        QVERIFY(m_errors.isEmpty());
        m_form->SetWindowHidden(true, false);
        QVERIFY(m_form->isMinimized());
        // The stored choice stays: the button stood in for the missing tray only.
        m_form->close();
        QVERIFY(ReadRaw(Personal() + "Kavio.ini").find("ShowTaskBar=1") == std::string::npos);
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

    // A later copy reaches the running one: a request that comes before the window exists
    // waits for it, one that comes after is answered at once; texts arrive byte for byte, a
    // refusal's reason whole; with nobody listening the asking copy gives up in time instead
    // of hanging, and nothing was handed over.
    void requestsReachTheRunningCopy()
    {
        const QString folder = QString::fromStdString(m_dir->path());
        TSingleInstance first(QStringLiteral("presence test"), folder);
        QVERIFY(first.TryLock());
        TSingleInstance second(QStringLiteral("presence test"), folder);
        QVERIFY(!second.TryLock());
        auto ask = [&second](TInstanceRequest request, int connectMs) {
            return std::async(std::launch::async, [&second, request, connectMs] {
                TInstanceReply reply;
                const TSendResult result = second.Send(request, reply, connectMs, 5000);
                return std::make_pair(result, reply);
            });
        };
        auto settle = [](auto& future) {
            QVERIFY(QTest::qWaitFor([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 8000));
        };

        auto unanswered = ask({QStringLiteral("show"), QByteArray()}, 300);
        settle(unanswered);
        QCOMPARE(unanswered.get().first, TSendResult::NotReached);

        first.ListenForRequests();
        QList<TInstanceRequest> seen;
        auto early = ask({QStringLiteral("show"), QByteArray()}, 3000);
        QTest::qWait(300);
        QVERIFY(early.wait_for(std::chrono::seconds(0)) != std::future_status::ready);  // waits for the window
        first.SetRequestHandler([&seen](const TInstanceRequest& request) {
            seen.append(request);
            if (request.Text.startsWith("refuse"))
                return TInstanceReply{false, QStringLiteral("だめです。\n二行目")};
            return TInstanceReply{true, QString()};
        });
        settle(early);
        QCOMPARE(early.get(), std::make_pair(TSendResult::Answered, TInstanceReply{true, QString()}));

        struct Case {
            TInstanceRequest request;
            TInstanceReply reply;
        };
        const QByteArray large(3 * 1024 * 1024, 'x');
        const Case cases[] = {
            {{QStringLiteral("new-page"), QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80\nline\0with NUL", 25)}, {true, QString()}},
            {{QStringLiteral("new-page"), QByteArray("")}, {true, QString()}},
            {{QStringLiteral("new-page"), large}, {true, QString()}},
            {{QStringLiteral("new-page"), QByteArray("refuse me")}, {false, QStringLiteral("だめです。\n二行目")}},
        };
        for (const Case& c : cases) {
            seen.clear();
            auto later = ask(c.request, 3000);
            settle(later);
            const auto [result, reply] = later.get();
            QCOMPARE(result, TSendResult::Answered);
            QCOMPARE(reply, c.reply);
            QCOMPARE(seen.size(), 1);
            QCOMPARE(seen.first().Command, c.request.Command);
            QCOMPARE(seen.first().Text, c.request.Text);
        }
    }

    // The command line's window commands: shown, hidden, switched; a new page by the new-page
    // command's rules (the sound, the title from the first line, the page selected); and each
    // refusal says why and changes nothing: a text the code page cannot hold (no "?" in a page),
    // a text that is not UTF-8, a question waiting for its answer, an unknown command.
    void windowCommands()
    {
        Start();
        m_form->ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        struct Step {
            const char* command;
            bool hiddenAfter;
        };
        for (const Step& step : {Step{"hide", true}, Step{"hide", true}, Step{"show", false}, Step{"show", false},
                                 Step{"toggle", true}, Step{"toggle", false}}) {
            QCOMPARE(m_form->WindowCommand(QString::fromLatin1(step.command), QByteArray()), QString());
            QCOMPARE(m_form->IsWindowHidden(), step.hiddenAfter);
        }

        // The sounds are those of the clipboard's new-page command.
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        m_sounds.clear();
        m_form->Action(QStringLiteral("AddNewPageWithCopy"))->trigger();
        const QStringList clipboardSounds = m_sounds;
        QCOMPARE(clipboardSounds.value(0), QStringLiteral("OnNewPage"));

        const int pages = Pages().Count();
        m_sounds.clear();
        QCOMPARE(m_form->WindowCommand(QStringLiteral("new-page"), QByteArray("買い物\n牛乳")), QString());
        QCOMPARE(Pages().Count(), pages + 1);
        QCOMPARE(m_form->cPageList->ItemIndex(), pages);
        QCOMPARE(Pages().GetTitle(pages), Sj("買い物"));
        QCOMPARE(BodyOf(PagePath(pages)), (Lines{Sj("買い物"), Sj("牛乳")}));
        QCOMPARE(m_sounds, clipboardSounds);

        struct Refusal {
            QString command;
            QByteArray text;
            QStringList named;  // what the reason must name
        };
        const Refusal refusals[] = {
            {QStringLiteral("new-page"), QString::fromUtf8("é€한😀 and ü").toUtf8(),
             {QString::fromUtf8("é"), QString::fromUtf8("한"), QString::fromUtf8("😀"), QString::fromUtf8("ü")}},
            {QStringLiteral("new-page"), QByteArray("ab\xff"), {QStringLiteral("UTF-8")}},
            {QStringLiteral("format-disk"), QByteArray(), {QStringLiteral("format-disk")}},
        };
        for (const Refusal& r : refusals) {
            const QString reason = m_form->WindowCommand(r.command, r.text);
            for (const QString& part : r.named)
                QVERIFY2(reason.contains(part), qPrintable(reason));
            QCOMPARE(Pages().Count(), pages + 1);
        }

        // While a question waits, nothing edits the page under it.
        QDialog question(m_form.get());
        question.setModal(true);
        question.show();
        QVERIFY(!m_form->WindowCommand(QStringLiteral("new-page"), QByteArray("later")).isEmpty());
        QVERIFY(!m_form->WindowCommand(QStringLiteral("paste-new-line"), QByteArray()).isEmpty());
        question.hide();
        QCOMPARE(Pages().Count(), pages + 1);
        QCOMPARE(m_form->WindowCommand(QStringLiteral("new-page"), QByteArray("later")), QString());
        QCOMPARE(Pages().Count(), pages + 2);
        QVERIFY(m_errors.isEmpty());
    }

    // The tray's clicks: a double click is reported once and never as a click first; a single
    // click (a StatusNotifierItem's Activate) is reported once the double-click time has passed,
    // however many reports it made. On a tray that is not a StatusNotifierItem host a single
    // click leaves the window alone; its menu's first item shows and hides the window.
    void trayClicks()
    {
        Start();
        m_form->ShowAtStart();
        TTrayIcon& tray = m_form->TrayIcon();
        int clicks = 0;
        int doubles = 0;
        auto formClick = tray.OnMouseClick;
        tray.OnMouseClick = [&clicks] { ++clicks; };
        tray.OnDblClick = [&doubles] { ++doubles; };
        tray.Activated(QSystemTrayIcon::Trigger);
        tray.Activated(QSystemTrayIcon::DoubleClick);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QCOMPARE(std::make_pair(clicks, doubles), std::make_pair(0, 1));
        tray.Activated(QSystemTrayIcon::Trigger);
        tray.Activated(QSystemTrayIcon::Trigger);
        QCOMPARE(clicks, 0);
        QTRY_COMPARE(clicks, 1);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QCOMPARE(clicks, 1);

        tray.OnMouseClick = formClick;
        QVERIFY(!tray.ClickActivates());  // no session bus here
        tray.Activated(QSystemTrayIcon::Trigger);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!m_form->IsWindowHidden());

        QMenu* menu = tray.SystemIcon()->contextMenu();
        QVERIFY(menu);
        QAction* item = menu->actions().first();
        emit menu->aboutToShow();
        QCOMPARE(item->text(), QStringLiteral("ウィンドウを隠す(&H)"));
        item->trigger();
        QVERIFY(m_form->IsWindowHidden());
        emit menu->aboutToShow();
        QCOMPARE(item->text(), QStringLiteral("ウィンドウを表示(&S)"));
        item->trigger();
        QVERIFY(!m_form->IsWindowHidden());
    }
};

QTEST_MAIN(PresenceFormTest)
#include "presence_test.moc"
