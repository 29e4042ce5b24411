#include "app/first_frame.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

using kavio::qt::TFirstFrame;

// Start-up work that waits for the window: a notice must not open (or steal the first frame)
// before the window has been painted, and must still come when the window is never shown.
class FirstFrameTest : public QObject {
    Q_OBJECT
private slots:
    void waitsForTheFirstPaintOnceArmed()
    {
        QWidget window;
        window.resize(200, 100);
        TFirstFrame frame(window, 60000);
        int runs = 0;
        frame.Defer([&] { ++runs; });
        frame.Arm();
        QTest::qWait(50);
        QCOMPARE(runs, 0);  // shown at start, but not painted yet
        window.show();
        QTRY_COMPARE(runs, 1);
        frame.Defer([&] { ++runs; });  // after the first frame: at the next turn
        QTRY_COMPARE(runs, 2);
    }

    void unarmedWorkRunsAtTheNextTurn()
    {
        // Nothing shows the window (a window built without ShowAtStart): no waiting.
        QWidget window;
        TFirstFrame frame(window, 60000);
        bool ran = false;
        frame.Defer([&] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void releaseAndFallbackEndTheWait()
    {
        QWidget hidden;
        TFirstFrame started(hidden, 60000);
        bool released = false;
        started.Defer([&] { released = true; });
        started.Arm();
        started.Release();  // started hidden or minimised
        QTRY_VERIFY(released);

        QWidget neverPainted;
        TFirstFrame late(neverPainted, 100);
        bool fellBack = false;
        late.Defer([&] { fellBack = true; });
        late.Arm();
        QTest::qWait(20);
        QVERIFY(!fellBack);
        QTRY_VERIFY(fellBack);
    }
};

QTEST_MAIN(FirstFrameTest)
#include "first_frame_test.moc"
