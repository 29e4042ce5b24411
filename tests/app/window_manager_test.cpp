// The commands the global hotkeys run, on the X11 platform under a real window manager
// (openbox): the window comes to the mouse in the screen's bottom-right corner and takes the
// focus, from behind another program's window and from hidden; the mouse jumps to the window's
// middle. Run by ctest under xvfb-run and with_openbox.sh.

#include "form_fixture.h"

#include "desktop/window_placement.h"

#include <QCursor>
#include <QProcess>
#include <QScreen>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

class WindowManagerTest : public FormFixture {
    Q_OBJECT

    void Trigger(const char* name) { m_form->Action(QString::fromLatin1(name))->trigger(); }

    static QString Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(5000);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X11 platform and a window manager");
        InitTestCase();
    }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void cameWindowToTheCorner_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("shown") << "shown";
        QTest::newRow("behind another program") << "behind";
        QTest::newRow("hidden") << "hidden";
    }
    void cameWindowToTheCorner()
    {
        QFETCH(QString, from);
        // A task-bar button: this desktop has no notification area to hold the icon.
        WriteSettings("[Window]\r\nShowTaskBar=1\r\n");
        Start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->move(40, 40);
        QTRY_COMPARE(m_form->pos(), QPoint(40, 40));
        QProcess other;
        if (from == "behind") {
            // Another program's window, active over ours.
            other.start(QStringLiteral("xmessage"), {"-name", "other", "-geometry", "+20+20", "another program"});
            QVERIFY(other.waitForStarted());
            QString id;
            QTRY_VERIFY((id = Run("xdotool", {"search", "--onlyvisible", "--classname", "other"})).size() > 0);
            Run("xdotool", {"windowactivate", "--sync", id.section(QLatin1Char('\n'), 0, 0)});
            QTRY_VERIFY(!m_form->isActiveWindow());
        } else if (from == "hidden") {
            m_form->hide();
            QTRY_VERIFY(!m_form->isVisible());
        }
        const QRect area = m_form->screen()->availableGeometry();
        const QSize size = m_form->size();
        QCursor::setPos(area.bottomRight());
        QTRY_COMPARE(QCursor::pos(), area.bottomRight());

        Trigger("CameWindow");
        QTRY_VERIFY(m_form->isVisible());
        const QRect corner(QPoint(area.right() + 1 - size.width(), area.bottom() + 1 - size.height()), size);
        QTRY_COMPARE(m_form->geometry(), corner);
        QTRY_VERIFY(m_form->isActiveWindow());
        QVERIFY(QApplication::focusWidget());

        QCursor::setPos(area.topLeft() + QPoint(3, 3));
        Trigger("JumpMouse");
        QTRY_COMPARE(QCursor::pos(), WindowCentre(m_form->frameGeometry()));
        QCOMPARE(m_form->geometry(), corner);
        other.kill();
        other.waitForFinished();
    }
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
