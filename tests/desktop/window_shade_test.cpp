/*
 * Tests how TWinShader rolls a frameless window up to an 18-pixel strip and back, and how
 * TShadeModes maps four main-window modes onto the shader's triggers. Each test builds its own
 * ShadeFixture, which shows a window and attaches a shader to it. The tests then drive the shader
 * through SetShade, application-state signals, window activation events, caption double clicks and
 * synthetic enter/leave events. They check the Shade() flag, the window's geometry and size
 * limits, OpenSize() and the shadeChanged reports. Geometry is checked with QTRY macros, which
 * keep polling while the event loop runs.
 */
#include "desktop/shade_modes.h"
#include "desktop/win_shader.h"

#include "base/error.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using kavio::EKavioError;
using kavio::TShadeMode;
using kavio::qt::TShadeDir;
using kavio::qt::TShadeModes;
using kavio::qt::TShadeType;
using kavio::qt::TWinShader;

// QTest data columns and QFETCH can only carry types registered with the meta-type system, so both
// enums are declared here.
Q_DECLARE_METATYPE(TShadeType)
Q_DECLARE_METATYPE(TShadeMode)

namespace {

// The rolled-up height handed to SetMinSize; the shaded window's height, minimum and maximum must
// all equal it.
constexpr int kStrip = 18;
// The open height the fixture gives the window, and what OpenSize() and the unrolled height are
// expected to be.
constexpr int kOpen = 274;

// A shown window of 300 × 274 that may not get lower than 150, and its shader rolling it up to
// an 18-pixel strip.
struct ShadeFixture {
    // The shader is made only after the wait for exposure, and `shown` keeps that wait's result so
    // each test can QVERIFY it instead of failing inside the constructor.
    ShadeFixture()
    {
        form.setWindowFlags(Qt::FramelessWindowHint);
        // These minimums must come back after unrolling: 150 in height (shadeAndReleaseExactly)
        // and 100 in width (widthDirection).
        form.setMinimumSize(100, 150);
        form.setGeometry(100, 100, 300, kOpen);
        form.show();
        shown = QTest::qWaitForWindowExposed(&form);
        shader = new TWinShader(&form);
        shader->SetMinSize(kStrip);
    }
    QWidget form;
    TWinShader* shader = nullptr;
    bool shown = false;
};

// Counts the double clicks that reach it.
class Caption : public QWidget {
public:
    using QWidget::QWidget;
    // Stays 0 while the shader swallows the double click and rises once the click is let through.
    int doubleClicks = 0;

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
};

// Sends a synthetic Enter or Leave straight to the form, so no real pointer movement is involved;
// the enter point is local (5, 5) together with its global mapping.
void SendEnterLeave(QWidget& form, QEvent::Type type)
{
    if (type == QEvent::Enter) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), form.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&form, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&form, &leave);
    }
}

}  // namespace

class WindowShadeTest : public QObject {
    Q_OBJECT
private slots:
    // A shader needs a window of its own to roll up.
    void creationNeedsAWindow()
    {
        QWidget window;
        QWidget child(&window);
        // Both a child widget and a null owner must make the constructor throw EKavioError.
        for (QWidget* owner : {&child, static_cast<QWidget*>(nullptr)}) {
            try {
                TWinShader shader(owner);
                QFAIL("a shader was made on something that is not a window");
            } catch (const EKavioError& e) {
                // The error text is compared exactly, so any change to the message breaks this
                // test.
                QCOMPARE(QString::fromUtf8(e.what()),
                         QStringLiteral("このコンポーネントをTForm以外の場所に、設置することはできません"));
            }
        }
        // A failed construction must leave nothing parented to the window, so its only child is
        // still `child`.
        QCOMPARE(window.children().size(), 1);
    }

    // Catches a second report of the same state, a report after the resize, a height that is
    // not given back to the pixel, and a minimum height that keeps the strip from forming.
    void shadeAndReleaseExactly()
    {
        ShadeFixture f;
        QVERIFY(f.shown);
        // Storing the height at the moment of the signal shows its order against the resize: a
        // shade report carries 274 and a release report carries 18.
        QList<QPair<bool, int>> reports;  // the state and the height when it was reported
        connect(f.shader, &TWinShader::shadeChanged, this,
                [&](bool shade) { reports.append({shade, f.form.height()}); });

        f.shader->SetShade(true);
        // The repeated request must produce no second report, because the list checked below holds
        // exactly two entries.
        f.shader->SetShade(true);
        QTRY_COMPARE(f.form.height(), kStrip);
        QCOMPARE(f.form.minimumHeight(), kStrip);
        // While shaded, both size limits are pinned to the strip so that nothing can stretch the
        // window.
        QCOMPARE(f.form.maximumHeight(), kStrip);
        QCOMPARE(f.shader->OpenSize(), kOpen);

        f.shader->SetShade(false);
        QTRY_COMPARE(f.form.height(), kOpen);
        QCOMPARE(f.form.minimumHeight(), 150);
        // QWIDGETSIZE_MAX means the maximum height is unbounded again after unrolling.
        QCOMPARE(f.form.maximumHeight(), QWIDGETSIZE_MAX);
        QCOMPARE(reports, (QList<QPair<bool, int>>{{true, kOpen}, {false, kStrip}}));
    }

    // Writes to Shade that must change nothing and report nothing.
    void shadeWritesThatDoNothing_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<TShadeType>("type");
        QTest::newRow("shading switched off") << false << TShadeType::stManual;
        QTest::newRow("the caption decides") << true << TShadeType::stBarClick;
        QTest::newRow("the activation decides") << true << TShadeType::stActivateApp;
        QTest::newRow("the window's activation decides") << true << TShadeType::stActivate;
    }
    void shadeWritesThatDoNothing()
    {
        QFETCH(bool, enabled);
        QFETCH(TShadeType, type);
        ShadeFixture f;
        QVERIFY(f.shown);
        f.shader->SetShadeEnabled(enabled);
        f.shader->SetShadeType(type);
        QSignalSpy reports(f.shader, &TWinShader::shadeChanged);
        f.shader->SetShade(true);
        // Gives any deferred resize time to happen before the test asserts that nothing changed.
        QTest::qWait(20);
        QVERIFY(!f.shader->Shade());
        QCOMPARE(f.form.height(), kOpen);
        QCOMPARE(reports.size(), 0);
    }

    // Each type listens to its own trigger only.
    void triggersOfTheTypes_data()
    {
        QTest::addColumn<TShadeType>("type");
        QTest::addColumn<bool>("byApplication");
        QTest::addColumn<bool>("byWindow");
        QTest::newRow("application") << TShadeType::stActivateApp << true << false;
        QTest::newRow("window") << TShadeType::stActivate << false << true;
        QTest::newRow("caption") << TShadeType::stBarClick << false << false;
        QTest::newRow("manual") << TShadeType::stManual << false << false;
    }
    void triggersOfTheTypes()
    {
        QFETCH(TShadeType, type);
        QFETCH(bool, byApplication);
        QFETCH(bool, byWindow);
        ShadeFixture f;
        QVERIFY(f.shown);
        f.shader->SetShadeType(type);

        // Emitting the signal directly imitates the application losing focus without a window
        // manager; only stActivateApp should react to it.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(f.shader->Shade(), byApplication);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!f.shader->Shade());

        // sendEvent delivers synchronously, so Shade() can be checked on the very next line.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&f.form, &deactivate);
        QCOMPARE(f.shader->Shade(), byWindow);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&f.form, &activate);
        QVERIFY(!f.shader->Shade());
    }

    // A double click on the caption toggles the shade and goes no further.
    void captionDoubleClick()
    {
        ShadeFixture f;
        QVERIFY(f.shown);
        auto* caption = new Caption(&f.form);
        caption->setGeometry(0, 0, 300, kStrip);
        caption->show();
        f.shader->SetCaption(caption);
        f.shader->SetShadeType(TShadeType::stBarClick);
        QWindow* window = f.form.windowHandle();
        // The point (150, 9) lies inside the caption's 300×18 area.
        QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(150, 9));
        QVERIFY(f.shader->Shade());
        QTRY_COMPARE(f.form.height(), kStrip);
        QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(150, 9));
        QVERIFY(!f.shader->Shade());
        QTRY_COMPARE(f.form.height(), kOpen);
        // Zero shows that the shader consumed both double clicks before the caption saw them.
        QCOMPARE(caption->doubleClicks, 0);

        f.shader->SetShadeType(TShadeType::stManual);
        QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(150, 9));
        QVERIFY(!f.shader->Shade());
        // Under stManual the shader ignores the click and the caption receives it.
        QCOMPARE(caption->doubleClicks, 1);
    }

    // Whatever resizes the rolled-up window, it stays a strip; the open window's resizes are
    // remembered, its maximised size is not.
    void heldShadedAndOpenSizeFollowed()
    {
        ShadeFixture f;
        QVERIFY(f.shown);
        f.shader->SetShade(true);
        QTRY_COMPARE(f.form.height(), kStrip);
        // The new width of 320 and the move are accepted, but the height must be forced back to
        // the strip.
        f.form.resize(320, 240);
        f.form.move(130, 90);
        QTest::qWait(20);
        QTRY_COMPARE(f.form.geometry(), QRect(130, 90, 320, kStrip));

        f.shader->SetShade(false);
        QTRY_COMPARE(f.form.height(), kOpen);
        f.form.resize(320, 260);
        // A resize of the open window updates OpenSize, here to 260.
        QTRY_COMPARE(f.shader->OpenSize(), 260);
        f.form.showMaximized();
        QTRY_VERIFY(f.form.isMaximized());
        QTest::qWait(20);
        // The maximised height must not replace the last normal open size.
        QCOMPARE(f.shader->OpenSize(), 260);
    }

    // The five steps stop short by the truncated remainder; the exact size comes last.
    void animation()
    {
        // Worked numbers: (274 − 18) / 5 = 51 with a remainder of 1, giving steps of 274 − 51 =
        // 223 down to 19. The final exact 18 is applied after the steps. Going up: 18 + 51 = 69 up
        // to 273, then 274.
        QCOMPARE(TWinShader::AnimationSteps(274, 18), (QList<int>{223, 172, 121, 70, 19}));
        QCOMPARE(TWinShader::AnimationSteps(18, 274), (QList<int>{69, 120, 171, 222, 273}));

        ShadeFixture f;
        QVERIFY(f.shown);
        f.shader->SetAnimation(true);
        QList<int> heights;
        // Records the height of every resize the form receives. Returning false lets each event
        // still reach the form.
        struct Recorder : QObject {
            QList<int>* heights = nullptr;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Resize)
                    heights->append(static_cast<QWidget*>(watched)->height());
                return false;
            }
        } recorder;
        recorder.heights = &heights;
        f.form.installEventFilter(&recorder);
        f.shader->SetShade(true);
        // The animation is still running right after SetShade, so the steps happen later in the
        // event loop.
        QVERIFY(f.shader->Animating());
        QTRY_VERIFY(!f.shader->Animating());
        QTRY_COMPARE(heights, (QList<int>{223, 172, 121, 70, 19, 18}));
        heights.clear();
        f.shader->SetShade(false);
        QTRY_COMPARE(heights, (QList<int>{69, 120, 171, 222, 273, 274}));
    }

    void widthDirection()
    {
        ShadeFixture f;
        QVERIFY(f.shown);
        f.shader->SetDirection(TShadeDir::sdWidth);
        // With sdWidth the open size is measured as the width, 300.
        QCOMPARE(f.shader->OpenSize(), 300);
        f.shader->SetShade(true);
        QTRY_COMPARE(f.form.size(), QSize(kStrip, kOpen));
        f.shader->SetShade(false);
        QTRY_COMPARE(f.form.size(), QSize(300, kOpen));
        QCOMPARE(f.form.minimumWidth(), 100);
    }

    // The four modes of the main window, each against every trigger; a move from one control of
    // the window to another (the pointer still inside) never rolls it up.
    void shadeModes_data()
    {
        QTest::addColumn<TShadeMode>("mode");
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<bool>("byDeactivation");
        QTest::addColumn<bool>("byLeaving");
        QTest::newRow("disabled") << TShadeMode::smDisable << false << false << false;
        QTest::newRow("when inactive") << TShadeMode::smWhenDisactive << false << true << false;
        QTest::newRow("when the mouse leaves") << TShadeMode::smWhenMouseLeave << false << false << true;
        QTest::newRow("by the title strip") << TShadeMode::smWhenTitleBar << true << false << false;
    }
    void shadeModes()
    {
        QFETCH(TShadeMode, mode);
        QFETCH(bool, byTitle);
        QFETCH(bool, byDeactivation);
        QFETCH(bool, byLeaving);
        ShadeFixture f;
        QVERIFY(f.shown);
        TShadeModes modes(*f.shader);
        modes.SetMode(mode);
        // In the title strip, which the window keeps when rolled up.
        const QPoint inside = f.form.frameGeometry().topLeft() + QPoint(20, 5);
        // Well beyond the bottom-right corner, outside the window.
        const QPoint outside = f.form.frameGeometry().bottomRight() + QPoint(40, 40);

        // TitleDoubleClick returns whether it toggled anything; the second call unrolls the window
        // again.
        QCOMPARE(modes.TitleDoubleClick(), byTitle);
        QCOMPARE(f.shader->Shade(), byTitle);
        QCOMPARE(modes.TitleDoubleClick(), byTitle);
        QVERIFY(!f.shader->Shade());

        modes.SetApplicationActive(false);
        QCOMPARE(f.shader->Shade(), byDeactivation);
        modes.SetApplicationActive(true);
        QVERIFY(!f.shader->Shade());

        QCursor::setPos(inside);
        // A Leave while the cursor is still inside the window counts as a move between controls
        // and must not roll it up.
        SendEnterLeave(f.form, QEvent::Leave);
        QVERIFY(!f.shader->Shade());
        QCursor::setPos(outside);
        SendEnterLeave(f.form, QEvent::Leave);
        QCOMPARE(f.shader->Shade(), byLeaving);
        QCursor::setPos(inside);
        // Entering again unrolls the window in every mode.
        SendEnterLeave(f.form, QEvent::Enter);
        QVERIFY(!f.shader->Shade());
    }

    // Choosing any mode unrolls the window first.
    void choosingAModeUnrolls()
    {
        ShadeFixture f;
        QVERIFY(f.shown);
        TShadeModes modes(*f.shader);
        f.shader->SetShade(true);
        QTRY_COMPARE(f.form.height(), kStrip);
        // Setting the mode alone clears the shade and restores the 274 height.
        modes.SetMode(TShadeMode::smWhenDisactive);
        QVERIFY(!f.shader->Shade());
        QTRY_COMPARE(f.form.height(), kOpen);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(WindowShadeTest)
#include "window_shade_test.moc"
