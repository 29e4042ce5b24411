/*
 * Tests the borderless main window's pieces by building real widgets, driving them through setters
 * or synthetic mouse events sent to the native window handle, then comparing geometry, signal
 * counts or grabbed pixels. Most slots start from FormFixture, so every expected rectangle follows
 * from a 300 × 200 window at (100, 100) with a 200 × 150 minimum. Geometry is checked with
 * QTRY_COMPARE because the window system applies moves and resizes later. A short qWait comes
 * before checks that something stayed put, so a late event still has time to undo it.
 */
#include "controls/bordered_panel.h"
#include "controls/command_images.h"
#include "controls/no_caption_button.h"
#include "controls/size_box.h"
#include "controls/size_rec.h"
#include "controls/title_label.h"
#include "support/pixel_box.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using kavio::qt::TBevelKind;
using kavio::qt::TBorderdPanel;
using kavio::qt::TFormState;
using kavio::qt::TitleButton;
using kavio::qt::TitleButtonImage;
using kavio::qt::TNoCaptiondSpeedBtn;
using kavio::qt::TResizePart;
using kavio::qt::TSizeBox;
using kavio::qt::TSizeRec;
using kavio::qt::TTitleLabel;

// Registers TResizePart as a metatype so it can serve as a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(TResizePart)

using kavio::test::PixelBox;

namespace {

// A shown top-level window of 300 × 200 that may not get smaller than 200 × 150.
struct FormFixture {
    FormFixture()
    {
        // With no frame, the widget geometry and the window handle geometry can be compared with
        // the same expected rectangle.
        form.setWindowFlags(Qt::FramelessWindowHint);
        // This minimum is what the "stops at the minimum" rows run into: width 200, height 150.
        form.setMinimumSize(200, 150);
        form.setGeometry(100, 100, 300, 200);
        form.show();
        // False when the window is never exposed, for example without a display. Every slot
        // verifies it before trusting any geometry.
        started = QTest::qWaitForWindowExposed(&form);
    }
    QWidget form;
    bool started = false;
};

}  // namespace

// The pieces of the borderless main window: the areas that move and resize it, its own
// maximised state, the title label, bordered panels and the glyph-only caption buttons.
class WindowFrameTest : public QObject {
    Q_OBJECT
private slots:
    void sizeRecFollowsNormalBounds();
    void sizeRecHoldsMaximisedRect();
    void sizeRecToggleRestoresExactly();

    void sizeBoxFollowsMouse_data();
    void sizeBoxFollowsMouse();
    void sizeBoxFollowsHandedOnPress();
    void sizeBoxDoubleClick();
    void sizeBoxReportsMovesAndSnaps();

    void titleLabelShadow();
    void borderdPanelBevels_data();
    void borderdPanelBevels();
    void speedButtonShowsNoCaption();
};

void WindowFrameTest::sizeRecFollowsNormalBounds()
{
    // A window that starts hidden never sees a move event, yet its bounds are what is stored.
    QWidget hidden;
    TSizeRec hiddenRec(&hidden);
    hidden.setGeometry(40, 50, 360, 210);
    QCOMPARE(hiddenRec.NormalRect(), QRect(40, 50, 360, 210));

    FormFixture f;
    QVERIFY(f.started);
    TSizeRec rec(&f.form);
    f.form.move(140, 120);
    f.form.resize(320, 210);
    // Waits until the window system has applied both the move and the resize, and only then reads
    // the stored bounds.
    QTRY_COMPARE(f.form.geometry(), QRect(140, 120, 320, 210));
    QCOMPARE(rec.NormalRect(), QRect(140, 120, 320, 210));
}

// The window may move while maximised only back onto the maximised rectangle, and the normal
// bounds stay as they were before maximising.
void WindowFrameTest::sizeRecHoldsMaximisedRect()
{
    FormFixture f;
    QVERIFY(f.started);
    TSizeRec rec(&f.form);
    const QRect normal = f.form.geometry();
    // Deliberately unlike the screen's available geometry, so reaching it proves that
    // SetMaximumRect is what is used.
    const QRect maximum(10, 20, 400, 300);
    rec.SetMaximumRect(maximum);
    rec.SetFormState(TFormState::mfMaximize);
    QTRY_COMPARE(f.form.geometry(), maximum);

    f.form.move(200, 200);
    // Without this wait, the QTRY below could pass before the move had taken effect at all. The
    // wait lets the move land, so the check shows it was pulled back.
    QTest::qWait(20);
    QTRY_COMPARE(f.form.geometry(), maximum);
    f.form.resize(250, 180);
    QTest::qWait(20);
    QTRY_COMPARE(f.form.geometry(), maximum);
    // The moves and resizes made while maximised must not leak into the stored normal bounds.
    QCOMPARE(rec.NormalRect(), normal);

    const QRect larger(0, 0, 500, 400);
    // Changing the maximum rectangle while maximised applies it to the window at once.
    rec.SetMaximumRect(larger);
    QTRY_COMPARE(f.form.geometry(), larger);
}

void WindowFrameTest::sizeRecToggleRestoresExactly()
{
    FormFixture f;
    QVERIFY(f.started);
    TSizeRec rec(&f.form);
    // Before SetMaximumRect is called, the maximum is the primary screen's available geometry.
    QCOMPARE(rec.MaximumRect(), QGuiApplication::primaryScreen()->availableGeometry());
    rec.SetMaximumRect(QRect(0, 0, 640, 480));
    // Odd sizes and positions, so any rounding or drift on restore would show.
    f.form.setGeometry(123, 77, 311, 222);
    QTRY_COMPARE(f.form.geometry(), QRect(123, 77, 311, 222));

    // Both switches before the window system answers either.
    rec.SetFormState(TFormState::mfMaximize);
    rec.SetFormState(TFormState::mfNormal);
    // Gives any late geometry events from the quick switch time to arrive. The end result must
    // still be the bounds from before maximising.
    QTest::qWait(20);
    QTRY_COMPARE(f.form.geometry(), QRect(123, 77, 311, 222));
    QCOMPARE(rec.NormalRect(), QRect(123, 77, 311, 222));

    // The same round trip again, this time letting the window system answer each step.
    rec.SetFormState(TFormState::mfMaximize);
    QTRY_COMPARE(f.form.geometry(), QRect(0, 0, 640, 480));
    rec.SetFormState(TFormState::mfNormal);
    QTRY_COMPARE(f.form.geometry(), QRect(123, 77, 311, 222));
}

void WindowFrameTest::sizeBoxFollowsMouse_data()
{
    QTest::addColumn<TResizePart>("part");
    QTest::addColumn<QRect>("area");  // in the 300 × 200 window at (100, 100)
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QRect>("expected");

    // Stored as int because the column is declared int and is cast back to Qt::MouseButton.
    const int left = int(Qt::LeftButton);
    QTest::newRow("title bar moves") << TResizePart::rpTitleBar << QRect(0, 0, 300, 18) << left
                                     << QPoint(30, -20) << QRect(130, 80, 300, 200);
    // Dragging 20 to the left moves the left edge from 100 to 80, so the width becomes 300 + 20 =
    // 320. The vertical 7 is ignored for a west edge.
    QTest::newRow("left edge widens") << TResizePart::rpSizeW << QRect(0, 0, 6, 200) << left
                                      << QPoint(-20, 7) << QRect(80, 100, 320, 200);
    // Dragging 150 to the right would leave a width of 150, below the minimum of 200. The right
    // edge stays at 400, so the left edge stops at 400 − 200 = 200.
    QTest::newRow("left edge stops at the minimum width")
        << TResizePart::rpSizeW << QRect(0, 0, 6, 200) << left << QPoint(150, 0)
        << QRect(200, 100, 200, 200);
    // Dragging 90 down would leave a height of 110. It is held at 150, so the top lands at 300 −
    // 150 = 150.
    QTest::newRow("top edge stops at the minimum height")
        << TResizePart::rpSizeN << QRect(0, 0, 300, 6) << left << QPoint(0, 90)
        << QRect(100, 150, 300, 150);
    QTest::newRow("bottom-right corner") << TResizePart::rpSizeSE << QRect(294, 194, 6, 6) << left
                                         << QPoint(40, 30) << QRect(100, 100, 340, 230);
    // The top-left corner moves both edges: the left becomes 100 − 10 = 90 and the top 100 − 15 =
    // 85. The size grows to 310 × 215.
    QTest::newRow("top-left corner") << TResizePart::rpSizeNW << QRect(0, 0, 6, 6) << left
                                     << QPoint(-10, -15) << QRect(90, 85, 310, 215);
    // The size box resizes from the bottom right like a corner grip. A width of 180 is clamped to
    // 200, and the height becomes 210.
    QTest::newRow("size box grows from the bottom right")
        << TResizePart::rpSizeBox << QRect(280, 180, 20, 20) << left << QPoint(-120, 10)
        << QRect(100, 100, 200, 210);
    // The drag is ignored, but the press is still reported: pressed fires once for every row.
    QTest::newRow("right button moves nothing") << TResizePart::rpTitleBar << QRect(0, 0, 300, 18)
                                                << int(Qt::RightButton) << QPoint(30, 20)
                                                << QRect(100, 100, 300, 200);
    // A close part takes the press without moving or resizing anything.
    QTest::newRow("close part moves nothing") << TResizePart::rpClose << QRect(280, 0, 20, 18)
                                              << left << QPoint(-200, 20)
                                              << QRect(100, 100, 300, 200);
}

// Without a window manager the window follows the mouse by hand. The release comes where the
// pointer is after the window followed it, as a real pointer would be.
void WindowFrameTest::sizeBoxFollowsMouse()
{
    QFETCH(TResizePart, part);
    QFETCH(QRect, area);
    QFETCH(int, button);
    QFETCH(QPoint, drag);
    QFETCH(QRect, expected);

    FormFixture f;
    QVERIFY(f.started);
    TSizeBox box(&f.form, part);
    box.setGeometry(area);
    box.show();
    QSignalSpy pressed(&box, &TSizeBox::pressed);
    QWindow* handle = f.form.windowHandle();
    const auto mouseButton = Qt::MouseButton(button);

    // The start is a global point, so the target stays meaningful after the window has moved under
    // the pointer. Each point is mapped into window coordinates just before it is sent.
    const QPoint start = box.mapToGlobal(box.rect().center());
    QTest::mousePress(handle, mouseButton, {}, handle->mapFromGlobal(start));
    QCOMPARE(pressed.size(), 1);
    const QPoint target = start + drag;
    QTest::mouseMove(handle, handle->mapFromGlobal(target));
    QTRY_COMPARE(f.form.geometry(), expected);
    // Checks the native window as well as the widget, so a widget geometry that never reached the
    // window system would fail.
    QTRY_COMPARE(handle->geometry(), expected);
    QTest::mouseRelease(handle, mouseButton, {}, handle->mapFromGlobal(target));
    // A move arriving after the release would show here. After the release, the box no longer
    // follows the pointer.
    QTest::qWait(20);
    QCOMPARE(f.form.geometry(), expected);
    QVERIFY(!box.Following());
}

// The title label hands its press on to the title bar; the window follows all the same.
void WindowFrameTest::sizeBoxFollowsHandedOnPress()
{
    FormFixture f;
    QVERIFY(f.started);
    TSizeBox title(&f.form);
    title.setGeometry(0, 0, 300, 18);
    QLabel label(QStringLiteral("title"), &f.form);
    label.setGeometry(20, 2, 100, 14);
    title.show();
    label.show();

    // Forwards the label's press to the title box's MouseDown with its global position. It returns
    // true, so the label itself never handles the press.
    struct HandOn : QObject {
        TSizeBox* box = nullptr;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                box->MouseDown(mouse->button(), mouse->globalPosition().toPoint());
                return true;
            }
            return false;
        }
    } handOn;
    handOn.box = &title;
    label.installEventFilter(&handOn);

    QWindow* handle = f.form.windowHandle();
    // The label point (10, 7) is form point (30, 9). A drag of (−40, 25) therefore moves the form
    // from (100, 100) to (60, 125).
    const QPoint start = label.mapToGlobal(QPoint(10, 7));
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start));
    // The box built without a part behaves here like a title bar.
    QVERIFY(title.Following());
    QTest::mouseMove(handle, handle->mapFromGlobal(start + QPoint(-40, 25)));
    QTRY_COMPARE(handle->geometry(), QRect(60, 125, 300, 200));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + QPoint(-40, 25)));
    QVERIFY(!title.Following());
    QCOMPARE(f.form.geometry(), QRect(60, 125, 300, 200));
}

void WindowFrameTest::sizeBoxDoubleClick()
{
    FormFixture f;
    QVERIFY(f.started);
    TSizeBox title(&f.form, TResizePart::rpTitleBar);
    title.setGeometry(0, 0, 300, 18);
    TSizeBox edge(&f.form, TResizePart::rpSizeE);
    edge.setGeometry(294, 18, 6, 182);
    title.show();
    edge.show();
    QWindow* handle = f.form.windowHandle();

    QSignalSpy titleToggles(&title, &TSizeBox::maximizeToggleRequested);
    QSignalSpy titleDoubles(&title, &TSizeBox::doubleClicked);
    // (150, 9) lies inside the title box. Both signals fire, yet the form keeps its geometry, so
    // the box leaves the actual maximising to whoever handles the request.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(150, 9));
    QCOMPARE(titleDoubles.size(), 1);
    QCOMPARE(titleToggles.size(), 1);
    QCOMPARE(f.form.geometry(), QRect(100, 100, 300, 200));

    QSignalSpy edgeToggles(&edge, &TSizeBox::maximizeToggleRequested);
    QSignalSpy edgeDoubles(&edge, &TSizeBox::doubleClicked);
    // (297, 100) lies within the edge box, which spans x 294–299 and y 18–199. An edge reports the
    // double click but never asks to toggle maximising.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(297, 100));
    QCOMPARE(edgeDoubles.size(), 1);
    QCOMPARE(edgeToggles.size(), 0);
}

// A press that does not go anywhere moves nothing and starts nothing (a double click stays one);
// a drag is reported from its start to its release, and with a snap distance the window lands
// on the work area's edge.
void WindowFrameTest::sizeBoxReportsMovesAndSnaps()
{
    FormFixture f;
    QVERIFY(f.started);
    TSizeBox title(&f.form, TResizePart::rpTitleBar);
    title.setGeometry(0, 0, 300, 18);
    title.show();
    QSignalSpy started(&title, &TSizeBox::moveSizeStarted);
    QSignalSpy finished(&title, &TSizeBox::moveSizeFinished);
    QWindow* handle = f.form.windowHandle();
    const QPoint grip(150, 9);

    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // A one-pixel move counts as no drag, so neither the window nor the start and finish signals
    // react.
    QTest::mouseMove(handle, grip + QPoint(1, 1));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(1, 1));
    QTest::qWait(20);
    QCOMPARE(f.form.geometry(), QRect(100, 100, 300, 200));
    QCOMPARE(started.size(), 0);
    QCOMPARE(finished.size(), 0);

    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(30, 20));
    QTRY_COMPARE(f.form.geometry(), QRect(130, 120, 300, 200));
    QCOMPARE(started.size(), 1);
    QCOMPARE(finished.size(), 0);
    // The release comes back at the grip, not at the moved pointer, and still ends the drag once.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    QCOMPARE(finished.size(), 1);

    const QRect area = f.form.screen()->availableGeometry();
    title.SetSnapDistance(10);
    const QPoint from = title.mapToGlobal(QPoint(150, 9));
    // This offset would put the window's top-left 7 and 6 pixels inside the work area's corner.
    // Both are within the snap distance of 10, so the window lands exactly on the corner.
    const QPoint to = from + QPoint(area.left() + 7 - f.form.x(), area.top() + 6 - f.form.y());
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(from));
    QTest::mouseMove(handle, handle->mapFromGlobal(to));
    QTRY_COMPARE(f.form.pos(), area.topLeft());
    // Released where the pointer sits once the window has snapped, keeping the grip at (150, 9)
    // inside the window.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(area.topLeft() + QPoint(150, 9)));
    QCOMPARE(started.size(), 2);
    QCOMPARE(finished.size(), 2);
}

// The shadow lies one pixel right and down of the text, and there is none without a colour.
void WindowFrameTest::titleLabelShadow()
{
    QWidget back;
    back.setAutoFillBackground(true);
    QPalette palette = back.palette();
    palette.setColor(QPalette::Window, Qt::green);
    palette.setColor(QPalette::WindowText, Qt::black);
    back.setPalette(palette);
    back.resize(140, 24);
    TTitleLabel label(&back);
    label.setGeometry(0, 0, 140, 24);
    QFont font = label.font();
    font.setPixelSize(14);
    // Without antialiasing the glyphs are pure black with no blended shades, which isOther would
    // otherwise catch.
    font.setStyleStrategy(QFont::NoAntialias);
    label.setFont(font);
    label.setText(QStringLiteral("IHI & H"));

    const auto isText = [](const QColor& c) { return c == QColor(Qt::black); };
    const auto isShadow = [](const QColor& c) { return c == QColor(Qt::red); };
    const auto isOther = [](const QColor& c) {
        return c != QColor(Qt::black) && c != QColor(Qt::red) && c != QColor(Qt::green);
    };

    QImage plain = back.grab().toImage();
    // The rectangle PixelBox gives for the black text pixels. It is the reference for the shadowed
    // grab.
    const QRect text = PixelBox(plain, isText);
    QVERIFY(!text.isEmpty());
    QVERIFY(PixelBox(plain, isShadow).isEmpty());
    QVERIFY(PixelBox(plain, isOther).isEmpty());  // nothing but text on the parent's background

    label.SetShadowColor(Qt::red);
    QImage shadowed = back.grab().toImage();
    // Adding the shadow must leave the text pixels exactly where they were.
    QCOMPARE(PixelBox(shadowed, isText), text);
    const QRect shadow = PixelBox(shadowed, isShadow);
    QVERIFY(!shadow.isEmpty());
    QCOMPARE(shadow.right(), text.right() + 1);
    QCOMPARE(shadow.bottom(), text.bottom() + 1);

    // An invalid QColor switches the shadow off again.
    label.SetShadowColor(QColor());
    QVERIFY(PixelBox(back.grab().toImage(), isShadow).isEmpty());
}

void WindowFrameTest::borderdPanelBevels_data()
{
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QColor>>("expected");
    QTest::addColumn<int>("margin");

    // Each colour matches one source: the Dark, Light and Window palette roles and the border
    // colour set in borderdPanelBevels. All are distinct, so every sampled pixel tells which part
    // drew it.
    const QColor dark(10, 10, 10), light(240, 240, 240), border(200, 0, 0), face(0, 0, 200);
    // A space bevel is a one-pixel ring in the border colour, sampled at all four corners. The
    // face already starts at (1, 1).
    QTest::newRow("space bevel in the border colour")
        << int(TBevelKind::Space) << int(TBevelKind::None)
        << QList<QPoint>{{0, 0}, {19, 0}, {0, 19}, {19, 19}, {1, 1}}
        << QList<QColor>{border, border, border, border, face} << 1;
    // A lowered bevel is dark on the top and left edges and light on the right (19, 5) and bottom
    // (5, 19).
    QTest::newRow("lowered: dark on the top and left")
        << int(TBevelKind::Lowered) << int(TBevelKind::None)
        << QList<QPoint>{{0, 0}, {5, 0}, {0, 5}, {19, 5}, {5, 19}, {1, 1}}
        << QList<QColor>{dark, dark, dark, light, light, face} << 1;
    // Sampling across row 5: the raised outer ring is light at column 0 and dark at 19. The inner
    // space ring is at columns 1 and 18, and the face begins at 2.
    QTest::newRow("raised outside, space inside")
        << int(TBevelKind::Raised) << int(TBevelKind::Space)
        << QList<QPoint>{{0, 5}, {19, 5}, {1, 5}, {18, 5}, {2, 5}}
        << QList<QColor>{light, dark, border, border, face} << 2;
}

void WindowFrameTest::borderdPanelBevels()
{
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QColor>, expected);
    QFETCH(int, margin);

    TBorderdPanel panel;
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Dark, QColor(10, 10, 10));
    palette.setColor(QPalette::Light, QColor(240, 240, 240));
    palette.setColor(QPalette::Window, QColor(0, 0, 200));
    panel.setPalette(palette);
    panel.resize(20, 20);
    panel.SetBorderColor(QColor(200, 0, 0));
    panel.SetBevelOuter(TBevelKind(outer));
    panel.SetBevelInner(TBevelKind(inner));

    const QImage image = panel.grab().toImage();
    for (qsizetype i = 0; i < points.size(); ++i)
        QCOMPARE(image.pixelColor(points[i]), expected[i]);
    // The contents margins equal the total bevel width: one pixel for each bevel that is not None.
    QCOMPARE(panel.contentsMargins(), QMargins(margin, margin, margin, margin));
}

// Whatever caption the command carries, the button looks exactly like one without caption.
void WindowFrameTest::speedButtonShowsNoCaption()
{
    // The caption carries a mnemonic, and the tips differ from it, so each can be checked on its
    // own.
    QAction captioned(TitleButtonImage(TitleButton::NewPage), QStringLiteral("新規ページ(&N)"));
    captioned.setToolTip(QStringLiteral("新しいページ"));
    captioned.setStatusTip(QStringLiteral("新しいページを作ります"));
    QAction bare(TitleButtonImage(TitleButton::NewPage), QString());

    TNoCaptiondSpeedBtn button;
    button.setDefaultAction(&captioned);
    TNoCaptiondSpeedBtn reference;
    reference.setDefaultAction(&bare);

    // The button stays 14 × 14 whatever caption the action has.
    QCOMPARE(button.size(), QSize(14, 14));
    QVERIFY(button.text().isEmpty());
    QCOMPARE(button.toolTip(), QStringLiteral("新しいページ"));
    QCOMPARE(button.statusTip(), QStringLiteral("新しいページを作ります"));
    // A pixel-for-pixel match with the captionless reference shows the caption is never drawn.
    QCOMPARE(button.grab().toImage(), reference.grab().toImage());

    // A caption set after the action is attached is kept off the button too.
    captioned.setText(QStringLiteral("別の名前(&X)"));
    QVERIFY(button.text().isEmpty());
    QCOMPARE(button.grab().toImage(), reference.grab().toImage());

    QSignalSpy triggered(&captioned, &QAction::triggered);
    // The button without a caption still triggers its action.
    button.click();
    QCOMPARE(triggered.size(), 1);
}

QTEST_MAIN(WindowFrameTest)
#include "window_frame_test.moc"
