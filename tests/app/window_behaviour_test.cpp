// The main window as a window, against real files: rolling up in each shade mode, the shade
// state and the bounds kept over restarts, the program's own maximise, coming to the mouse,
// staying on top without a new native window, the frame settings, and dialogs that belong to
// the window.

#include "form_fixture.h"

#include "controls/cute_splitter.h"
#include "controls/frame_controls.h"
#include "desktop/translucency.h"
#include "desktop/win_shader.h"
#include "desktop/window_placement.h"
#include "dialogs/dialog_base.h"
#include "qt/main_window.h"

#include <QCursor>
#include <QScreen>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

namespace {

constexpr int kStrip = 18;
// In the window: the title strip left of the page title, the page title, the page list and the
// memo pad.
const QPoint kTitleStrip(25, 11);
const QPoint kPageTitle(100, 11);
const QPoint kPageList(40, 100);
const QPoint kMemoPad(300, 100);

}  // namespace

class WindowBehaviourTest : public FormFixture {
    Q_OBJECT

    void Trigger(const char* name) { m_form->Action(QString::fromLatin1(name))->trigger(); }

    bool ShowForm()
    {
        m_form->show();
        return QTest::qWaitForWindowExposed(m_form.get());
    }

    void DoubleClick(const QPoint& at)
    {
        QTest::mouseDClick(m_form->windowHandle(), Qt::LeftButton, {}, at);
    }

    // The controls that give way to the title strip while the window is rolled up.
    QList<QWidget*> Hidden() const
    {
        QList<QWidget*> widgets;
        for (const char* name : {"SizeBoxE", "PadPanel", "SizeBoxW", "PanelBar", "TopEdge", "BottomEdge"})
            widgets.append(m_form->findChild<QWidget*>(QString::fromLatin1(name)));
        return widgets;
    }

    void VerifyRolledUp(bool rolledUp, int openHeight)
    {
        QTRY_COMPARE(m_form->WinShader().Shade(), rolledUp);
        QTRY_COMPARE(m_form->height(), rolledUp ? kStrip : openHeight);
        for (QWidget* widget : Hidden())
            QCOMPARE(widget->isHidden(), rolledUp);
    }

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup()
    {
        SetDialogRunHook({});
        Cleanup();
    }

    // A double click on the title strip or the page title rolls the window up and down in the
    // title-strip mode only, with the sounds; otherwise the page title's retitles the page in a
    // dialog that belongs to the window, and the strip's does nothing.
    void doubleClicksOnTheTitle()
    {
        Start();
        QVERIFY(ShowForm());
        const int open = m_form->height();
        // Each dialog run: its parent, if it is a dialog-type window (a transient child).
        QList<QWidget*> dialogs;
        SetDialogRunHook([&](QDialog& dialog) {
            dialogs.append(dialog.windowType() == Qt::Dialog ? dialog.parentWidget() : nullptr);
            return int(QDialog::Rejected);
        });

        Trigger("ShadeWhenTitleBar");
        DoubleClick(kTitleStrip);
        VerifyRolledUp(true, open);
        DoubleClick(kPageTitle);
        VerifyRolledUp(false, open);
        QCOMPARE(m_sounds, (QStringList{"OnShade", "OnUnShade"}));
        QCOMPARE(m_form->SizeRec().FormState(), TFormState::mfNormal);
        QCOMPARE(dialogs.size(), 0);

        Trigger("ShadeDisable");
        DoubleClick(kTitleStrip);
        DoubleClick(kPageTitle);
        QTest::qWait(20);
        VerifyRolledUp(false, open);
        QCOMPARE(m_form->SizeRec().FormState(), TFormState::mfNormal);
        QCOMPARE(dialogs, (QList<QWidget*>{m_form.get()}));
    }

    // The mouse going from one control to another keeps the window open; leaving the window
    // rolls it up, and coming back onto the strip unrolls it.
    void mouseLeavingTheWindow()
    {
        Start();
        QVERIFY(ShowForm());
        const int open = m_form->height();
        Trigger("ShadeWhenMouseLeave");
        const QPoint origin = m_form->geometry().topLeft();
        for (const QPoint& at : {kPageList, kMemoPad, kPageList, kTitleStrip}) {
            QCursor::setPos(origin + at);
            QTest::qWait(20);
        }
        VerifyRolledUp(false, open);
        QCursor::setPos(m_form->geometry().bottomRight() + QPoint(50, 50));
        VerifyRolledUp(true, open);
        QCursor::setPos(origin + kTitleStrip);
        VerifyRolledUp(false, open);
        QCOMPARE(m_sounds, (QStringList{"OnShade", "OnUnShade"}));
    }

    // Losing the activation rolls up and turns translucent; choosing another mode while rolled
    // up unrolls at once.
    void inactiveWindow()
    {
        WriteSettings("[Window]\r\nAlphaValue=128\r\nShade=1");
        Start();
        QVERIFY(ShowForm());
        const int open = m_form->height();
        QVERIFY(m_form->Action(QStringLiteral("ShadeWhenDisactive"))->isChecked());
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        VerifyRolledUp(true, open);
        QCOMPARE(m_form->windowOpacity(), 128 / 255.0);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        VerifyRolledUp(false, open);
        QCOMPARE(m_form->windowOpacity(), 1.0);

        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        VerifyRolledUp(true, open);
        Trigger("ShadeWhenMouseLeave");
        VerifyRolledUp(false, open);
    }

    // Rolled up at shut-down with the shade state kept: the settings hold the open height, and
    // the next start rolls up and unrolls to that height exactly.
    void shadeStateOverARestart()
    {
        WriteSettings("[Window]\r\nSaveShadeState=1\r\nFormSize=60,50,393,643");
        Start();
        QCOMPARE(m_form->geometry(), QRect(50, 60, 593, 333));
        m_form->WinShader().SetShade(true);
        QCOMPARE(m_form->height(), kStrip);
        Stop();
        const std::string ini = ReadRaw(Personal() + "Kavio.ini");
        QVERIFY(ini.find("FormSize=60,50,393,643\r\n") != std::string::npos);
        QVERIFY(ini.find("FormShade=1\r\n") != std::string::npos);

        Start();
        QVERIFY(ShowForm());
        VerifyRolledUp(true, 333);
        m_form->WinShader().SetShade(false);
        VerifyRolledUp(false, 333);
        QCOMPARE(m_form->geometry(), QRect(50, 60, 593, 333));
    }

    // Bounds stored on a screen that is gone come back onto the primary screen.
    void boundsFromAnUnpluggedScreen()
    {
        WriteSettings("[Window]\r\nFormSize=300,5000,630,5593");
        Start();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(area.contains(m_form->geometry()), qPrintable(QStringLiteral("%1,%2").arg(m_form->x()).arg(m_form->y())));
        QCOMPARE(m_form->size(), QSize(593, 330));
    }

    // Maximised and restored right after start: exactly the bounds before, with the sounds and
    // the button's picture following the state.
    void maximiseTwice()
    {
        Start();
        QVERIFY(ShowForm());
        const QRect before = m_form->geometry();
        QAction* maximize = m_form->Action(QStringLiteral("Maximizewindow"));
        const qint64 normalIcon = maximize->icon().cacheKey();
        Trigger("Maximizewindow");
        QTRY_COMPARE(m_form->geometry(), m_form->SizeRec().MaximumRect());
        QVERIFY(maximize->icon().cacheKey() != normalIcon);
        Trigger("Maximizewindow");
        QTRY_COMPARE(m_form->geometry(), before);
        QCOMPARE(m_sounds, (QStringList{"OnMaximize", "OnRestore"}));
    }

    // The window comes to the mouse in the bottom-right corner wholly inside the work area,
    // touching its right and bottom edges; the mouse jumps to the middle of the window.
    void cameWindowAndJumpMouse()
    {
        Start();
        QVERIFY(ShowForm());
        const QRect area = m_form->screen()->availableGeometry();
        const QSize size = m_form->size();
        QCursor::setPos(area.bottomRight());
        Trigger("CameWindow");
        QTRY_COMPARE(m_form->geometry(),
                     QRect(QPoint(area.right() + 1 - size.width(), area.bottom() + 1 - size.height()), size));
        QCursor::setPos(area.topLeft() + QPoint(5, 5));
        Trigger("JumpMouse");
        QCOMPARE(QCursor::pos(), WindowCentre(m_form->frameGeometry()));
        QCOMPARE(m_form->size(), size);
    }

    // Staying on top is a state of the window the window system shows: the native window stays
    // the same (same id, same place), shown.
    void topMostKeepsTheWindow()
    {
        Start();
        QVERIFY(ShowForm());
        m_form->move(70, 40);
        QTRY_COMPARE(m_form->pos(), QPoint(70, 40));
        const WId id = m_form->winId();
        const QRect bounds = m_form->geometry();
        for (bool on : {true, false}) {
            Trigger("TopMost");
            QCOMPARE(bool(m_form->windowFlags() & Qt::WindowStaysOnTopHint), on);
            QCOMPARE(bool(m_form->windowHandle()->flags() & Qt::WindowStaysOnTopHint), on);
            QCOMPARE(m_form->winId(), id);
            QVERIFY(m_form->isVisible());
            QTest::qWait(20);
            QCOMPARE(m_form->geometry(), bounds);
        }
    }

    // The frame's settings: the splitters' thickness and band, snapping to the screen's edges.
    void frameSettings_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("thickness");
        QTest::addColumn<bool>("band");
        QTest::addColumn<int>("snap");
        QTest::newRow("defaults") << QString() << 3 << false << 0;
        QTest::newRow("all on") << QStringLiteral("[Window]\r\nScreenSnap=1\r\n[Splitter]\r\nSize=8\r\nDesign=1")
                                << 8 << true << kScreenSnapDistance;
    }
    void frameSettings()
    {
        QFETCH(QString, lines);
        QFETCH(int, thickness);
        QFETCH(bool, band);
        QFETCH(int, snap);
        WriteSettings(lines.toStdString());
        Start();
        for (const char* name : {"HSplitter", "VSplitter"}) {
            const auto* splitter = m_form->findChild<TCuteSplitter*>(QString::fromLatin1(name));
            QVERIFY(splitter);
            QCOMPARE(splitter->handleWidth(), thickness);
            QCOMPARE(splitter->BandVisible(), band);
            QCOMPARE(splitter->BandType(), TCuteBandType::cbtOrangeLED);
        }
        QCOMPARE(m_form->findChild<TSizeBox*>(QStringLiteral("TitleSizeBox"))->SnapDistance(), snap);
        QCOMPARE(MainWindow(), m_form.get());
    }
};

QTEST_MAIN(WindowBehaviourTest)
#include "window_behaviour_test.moc"
