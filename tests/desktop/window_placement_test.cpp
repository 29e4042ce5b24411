/*
 * Data-driven tests for the pure placement functions (the came-window position, a dialog beside
 * its owner, the window centre, snapping to the work area and bringing bounds back on screen),
 * plus two stateful objects: TWindowActivity, which holds back activation changes during a move or
 * resize, and TTranslucency, which sets a window's opacity from its alpha, active and moving
 * states. Each _data slot supplies rows that the slot of the same name runs through one call and
 * compares against the expected result.
 */
#include "desktop/translucency.h"
#include "desktop/window_activity.h"
#include "desktop/window_placement.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using kavio::qt::BesidePosition;
using kavio::qt::BringOnScreen;
using kavio::qt::CameWindowPosition;
using kavio::qt::SnapToWorkArea;
using kavio::qt::TTranslucency;
using kavio::qt::TWindowActivity;
using kavio::qt::WindowCentre;

class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    // The window centred on the mouse, then kept in the work area; the right and bottom edges
    // are tested last, so a window larger than the work area ends on them.
    void cameWindow_data()
    {
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1600, 876);
        // 593/2 = 296 and 330/2 = 165, so 800 − 296 = 504 and 400 − 165 = 235.
        QTest::newRow("centred on the mouse") << QPoint(800, 400) << QSize(593, 330) << screen
                                             << QPoint(504, 235);
        // Halves round down: 357/2 = 178 gives 622, and 205/2 = 102 gives 298.
        QTest::newRow("odd sizes halve down") << QPoint(800, 400) << QSize(357, 205) << screen
                                              << QPoint(622, 298);
        QTest::newRow("top-left corner") << QPoint(3, 2) << QSize(593, 330) << screen << QPoint(0, 0);
        // Centring would give 1303 and 710, but the right edge allows at most 1600 − 593 = 1007
        // and the bottom edge 876 − 330 = 546.
        QTest::newRow("bottom-right corner") << QPoint(1599, 875) << QSize(593, 330) << screen
                                             << QPoint(1007, 546);
        // Clamped first to 0 on the left and top, then moved to 1600 − 1700 = −100 and 876 − 900 =
        // −24 by the right and bottom edges.
        QTest::newRow("larger than the work area")
            << QPoint(10, 10) << QSize(1700, 900) << screen << QPoint(-100, -24);
        // y is 1000 − 165 = 835, past the bottom limit 24 + 1000 − 330 = 694, and x 1629 is left
        // of 1920.
        QTest::newRow("a screen right of the first")
            << QPoint(1925, 1000) << QSize(593, 330) << QRect(1920, 24, 1280, 1000)
            << QPoint(1920, 694);
    }
    void cameWindow()
    {
        QFETCH(QPoint, mouse);
        QFETCH(QSize, size);
        QFETCH(QRect, workArea);
        QFETCH(QPoint, expected);
        QCOMPARE(CameWindowPosition(mouse, size, workArea), expected);
    }

    // Catches a dialog placed over the window whose preview or page it is about although the
    // screen has room beside it, and one placed beside it off the screen.
    void besideTheOwner_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        const QSize search(560, 360);
        // The owner ends at 693; with the gap of 8 the dialog starts at 701 and ends at 1261,
        // within the screen.
        QTest::newRow("right where there is room") << QRect(100, 100, 593, 330) << search << QPoint(701, 100);
        QTest::newRow("left where the right has none") << QRect(1000, 100, 593, 330) << search << QPoint(432, 100);
        // 1032 + 568 = 1600 exactly.
        QTest::newRow("right fits to the pixel") << QRect(100, 100, 924, 330) << QSize(568, 360)
                                                << QPoint(1032, 100);
        // Beside would start at 1033 and end at 1601; the left has no room, so the dialog stays
        // beside and is moved in by one pixel.
        QTest::newRow("one pixel short: beside, pushed in by it") << QRect(100, 100, 925, 330) << QSize(568, 360)
                                                                  << QPoint(1032, 100);
        // The right has 1600 − 1208 = 392, over half of 560, so the dialog goes right and is
        // pushed to 1600 − 560 = 1040, over the owner's edge.
        QTest::newRow("short of room: over the window's edge") << QRect(100, 100, 1100, 330) << search
                                                               << QPoint(1040, 100);
        // The right has 92 and the left 492; the left wins, and 500 − 8 − 560 = −68 is clamped to
        // 0.
        QTest::newRow("the roomier side is the left") << QRect(500, 100, 1000, 330) << search << QPoint(0, 100);
        // The right has only 192 and the left 92, both under 280, so the dialog is centred over
        // the owner: 750 − 280 = 470 and 265 − 180 = 85.
        QTest::newRow("less than half beside it: over it") << QRect(100, 100, 1300, 330) << search
                                                           << QPoint(470, 85);
        // 700 + 360 passes 876, so y becomes 876 − 360 = 516.
        QTest::newRow("low on the screen: raised into it") << QRect(100, 700, 593, 176) << search << QPoint(701, 516);
        QTest::newRow("larger than the screen: top-left on it") << QRect(0, 0, 400, 300) << QSize(1700, 900)
                                                                << QPoint(0, 0);
        // There is no room on either side, so the dialog is centred: 800 − 280 = 520 and 438 − 180
        // = 258.
        QTest::newRow("a maximised owner: over it, in the work area") << QRect(0, 0, 1600, 876) << search
                                                                       << QPoint(520, 258);
    }
    void besideTheOwner()
    {
        QFETCH(QRect, owner);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        const QRect screen(0, 0, 1600, 876);
        const QPoint at = BesidePosition(owner, size, screen, 8);
        QCOMPARE(at, expected);
        // A dialog wider than the screen cannot fit, so only that row is excused from the
        // containment check.
        QVERIFY(screen.contains(QRect(at, size)) || size.width() > screen.width());
    }

    // 101 + 593/2 = 397 and 50 + 331/2 = 215, with halves rounded down.
    void windowCentre() { QCOMPARE(WindowCentre(QRect(101, 50, 593, 331)), QPoint(397, 215)); }

    // Edges within the distance, inside or outside the work area, land on it; the left and top
    // edges win where both would snap.
    void snap_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("near the left and top") << QRect(7, 30, 300, 200) << QPoint(0, 24);
        QTest::newRow("past the left edge") << QRect(-10, 100, 300, 200) << QPoint(0, 100);
        QTest::newRow("just too far") << QRect(11, 100, 300, 200) << QPoint(11, 100);
        // The right edge 1595 lies 5 from 1600 and the bottom edge 871 lies 5 from 876, so the
        // window moves to 1300, 676.
        QTest::newRow("near the right and bottom") << QRect(1295, 671, 300, 200) << QPoint(1300, 676);
        QTest::newRow("past the right and bottom") << QRect(1309, 684, 300, 200) << QPoint(1300, 676);
        // Both edges are near the sides; the left one wins, leaving the window 4 pixels past the
        // right edge.
        QTest::newRow("as wide as the area") << QRect(5, 100, 1596, 200) << QPoint(0, 100);
        QTest::newRow("in the middle") << QRect(400, 300, 300, 200) << QPoint(400, 300);
    }
    void snap()
    {
        QFETCH(QRect, bounds);
        QFETCH(QPoint, expected);
        QCOMPARE(SnapToWorkArea(bounds, QRect(0, 24, 1600, 852)), expected);
    }

    // Bounds from a screen that is gone come back onto the primary screen; bounds the user can
    // still reach stay where they are.
    void bringOnScreen_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QRect>("expected");
        const QRect left(0, 0, 1600, 900);
        QTest::newRow("on the screen") << QRect(100, 100, 593, 330) << QRect(100, 100, 593, 330);
        QTest::newRow("on the second screen") << QRect(1700, 200, 593, 330) << QRect(1700, 200, 593, 330);
        QTest::newRow("half off the right edge") << QRect(3100, 100, 593, 330) << QRect(3100, 100, 593, 330);
        // The bounds start past the second screen's right edge at 3520, so they are moved in to
        // 1600 − 593 = 1007; y 500 still fits.
        QTest::newRow("on an unplugged screen") << QRect(3600, 500, 593, 330) << QRect(1007, 500, 593, 330);
        QTest::newRow("title above the screens") << QRect(300, -330, 593, 330) << QRect(300, 24, 593, 330);
        // Only 13 pixels, from −580 to 13, remain on screen, and that does not count as reachable.
        QTest::newRow("a sliver of title left") << QRect(-580, 100, 593, 330) << QRect(0, 100, 593, 330);
        QTest::newRow("larger than the work area")
            << QRect(-5000, 0, 2000, 1000) << QRect(0, 24, 1600, 876);
    }
    void bringOnScreen()
    {
        QFETCH(QRect, bounds);
        QFETCH(QRect, expected);
        const QList<QRect> screens{QRect(0, 0, 1600, 900), QRect(1600, 0, 1920, 1080)};
        QCOMPARE(BringOnScreen(bounds, screens, QRect(0, 24, 1600, 876), 18), expected);
    }

    // The window manager's hold on the pointer during a move looks like the activation going
    // away and coming back: only the state after the move counts.
    void activationHeldThroughMoves()
    {
        TWindowActivity activity;
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QSignalSpy active(&activity, &TWindowActivity::activeChanged);
        QSignalSpy moving(&activity, &TWindowActivity::movingOrSizingChanged);

        activity.BeginMoveSize();
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // A move that loses activation and regains it reports no activeChanged at all; moving is
        // still reported right after EndMoveSize and clears later, so it changes twice.
        activity.EndMoveSize();
        QVERIFY(activity.MovingOrSizing());
        QTRY_VERIFY(!activity.MovingOrSizing());
        QCOMPARE(active.size(), 0);
        QCOMPARE(moving.size(), 2);

        // Lost during the move and not back when it settles: reported then, before the move's
        // end, so the window is never shown opaque and inactive for a moment.
        QList<QString> order;
        connect(&activity, &TWindowActivity::activeChanged, this,
                [&](bool on) { order.append(on ? "active" : "inactive"); });
        connect(&activity, &TWindowActivity::movingOrSizingChanged, this,
                [&](bool on) { order.append(on ? "moving" : "still"); });
        activity.BeginMoveSize();
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        activity.EndMoveSize();
        // The held inactive change is reported before the move's end, not after it.
        QTRY_COMPARE(order, (QList<QString>{"moving", "inactive", "still"}));

        // Outside a move every change is reported at once.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(order.last(), QStringLiteral("active"));
    }

    void translucency_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<double>("opacity");
        // Opacity is alpha/255 only while the window is inactive and not moving; active, moving or
        // an alpha of 255 gives 1.0.
        QTest::newRow("inactive") << false << false << 128 << 128 / 255.0;
        QTest::newRow("active") << true << false << 128 << 1.0;
        QTest::newRow("moved while inactive") << false << true << 128 << 1.0;
        QTest::newRow("opaque setting") << false << false << 255 << 1.0;
        QTest::newRow("least opacity") << false << false << 30 << 30 / 255.0;
    }
    void translucency()
    {
        QFETCH(bool, active);
        QFETCH(bool, moving);
        QFETCH(int, alpha);
        QFETCH(double, opacity);
        QWidget window;
        window.show();
        TTranslucency translucency(&window);
        translucency.SetAlphaValue(alpha);
        translucency.SetActive(active);
        translucency.SetMovingOrSizing(moving);
        QCOMPARE(window.windowOpacity(), opacity);
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
