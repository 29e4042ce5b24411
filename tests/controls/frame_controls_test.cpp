/*
 * Tests the helpers behind a frameless main window. These are gradient painting, conversion of
 * stored colour values, TSizeRec's record of normal and maximised bounds, TSizeBox's hand-driven
 * moving and sizing, the title label's shadow, the bordered panel's bevels, caption-less speed
 * buttons, file drop targets, and the command pictures and lazily drawn icons. Window tests share
 * FormFixture and drive the mouse through the form's QWindow, converting global points into window
 * coordinates. Drop tests go through DragAndDrop, which sends an enter event and then a drop event
 * and records whether the target accepted each one. Painting tests grab widgets into images and
 * compare single pixels, or the boxes that PixelBox finds.
 */
#include "controls/command_images.h"
#include "qt/lazy_icon.h"
#include "controls/drop_target.h"
#include "controls/frame_controls.h"
#include "controls/gradient.h"

#include "base/error.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using kavio::qt::FormStateImage;
using kavio::qt::GradientFill;
using kavio::qt::TBevelKind;
using kavio::qt::TBorderdPanel;
using kavio::qt::TDropDst;
using kavio::qt::TFormState;
using kavio::qt::TitleButton;
using kavio::qt::TitleButtonImage;
using kavio::qt::TNoCaptiondSpeedBtn;
using kavio::qt::ToQColor;
using kavio::qt::TResizePart;
using kavio::qt::TSizeBox;
using kavio::qt::TSizeRec;
using kavio::qt::TTitleLabel;

// Registers TResizePart as a metatype so that it can be a QTest data column.
Q_DECLARE_METATYPE(TResizePart)

namespace {

// A colour the gradient never paints, marking positions left alone.
const QColor kUnpainted(1, 2, 250);

// A shown top-level window of 300 × 200 that may not get smaller than 200 × 150.
struct FormFixture {
    // The window is frameless, so its geometry is exactly the rectangle the tests compare against.
    FormFixture()
    {
        form.setWindowFlags(Qt::FramelessWindowHint);
        form.setMinimumSize(200, 150);
        form.setGeometry(100, 100, 300, 200);
        form.show();
        // A constructor cannot fail a test, so the exposure result is kept and each test checks it
        // with QVERIFY.
        started = QTest::qWaitForWindowExposed(&form);
    }
    QWidget form;
    bool started = false;
};

// Records what the file-drop handler was given, with a call count to catch repeated calls.
struct DropRecord {
    int calls = 0;
    QObject* sender = nullptr;
    QStringList files;
    QPoint point;
};

// A drag of `urls` entering `target` at `pos` and dropped there, as the desktop delivers it:
// the drop reaches only a widget that took the drag when it entered.
struct DragAndDrop {
    DragAndDrop(QWidget* target, const QList<QUrl>& urls, QPoint pos)
    {
        mime.setUrls(urls);
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Events are constructed accepted, so each one is ignored before sending. Its accepted
        // flag then reflects only the target's choice.
        enter.ignore();
        QApplication::sendEvent(target, &enter);
        entered = enter.isAccepted();
        QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QApplication::sendEvent(target, &drop);
        dropped = drop.isAccepted();
    }
    QMimeData mime;
    bool entered = false;
    bool dropped = false;
};

// The bounding box of the pixels `match` picks.
template <typename Match>
QRect PixelBox(const QImage& image, Match match)
{
    // Uniting 1×1 rectangles into an empty QRect grows it to the bounding box. If no pixel
    // matches, the box stays empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

class FrameControlsTest : public QObject {
    Q_OBJECT
private slots:
    void gradientFill_data();
    void gradientFill();
    void colorValues_data();
    void colorValues();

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

    void dropKeepsOrderPointAndWholePaths();
    void dropOnScrollAreaViewport();
    void dropAcceptanceAndNoHandler();
    void dropHandlerErrorIsShownNotThrown();

    void picturesExist();
    void lazyIconsDrawWhatIsShown();
};

// Positions are counted along the direction; every position is checked at both ends of the
// line that crosses the rectangle, so a short line shows up too.
void FrameControlsTest::gradientFill_data()
{
    // The direction is 0 for horizontal and 1 for vertical. Count is the number of segments, and
    // colors holds count + 1 stops.
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QColor>>("colors");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QList<QColor>>("expected");

    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor violet(170, 85, 255);
    // 9 positions per segment; steps 170/8, 85/8 and 255/8 land on the end colour exactly.
    QTest::newRow("18 px, two segments") << QRect(0, 0, 18, 3) << 0 << 2
                                         << QList<QColor>{black, violet, black}
                                         << QList<int>{0, 4, 8, 9, 13, 17}
                                         << QList<QColor>{black, QColor(85, 42, 127), violet,
                                                          violet, QColor(85, 43, 128), black};
    // 19 pixels over two segments give 9 pixels each, so pixel 18 is never painted and pixel 17
    // ends the second segment in black.
    QTest::newRow("19 px leaves the last position") << QRect(0, 0, 19, 3) << 0 << 2
                                                    << QList<QColor>{black, violet, black}
                                                    << QList<int>{0, 17, 18}
                                                    << QList<QColor>{black, black, kUnpainted};
    QTest::newRow("vertical, two segments") << QRect(0, 0, 3, 18) << 1 << 2
                                            << QList<QColor>{black, violet, black}
                                            << QList<int>{0, 8, 9, 17}
                                            << QList<QColor>{black, violet, violet, black};
    // With no segments, the whole rectangle takes the first colour.
    QTest::newRow("count 0 fills with the first colour")
        << QRect(0, 0, 5, 2) << 0 << 0 << QList<QColor>{violet, white}
        << QList<int>{0, 4} << QList<QColor>{violet, violet};
    // 255/9 rounds to a step of 28.3333: the last position falls one short of white.
    QTest::newRow("count 1 ends") << QRect(0, 0, 10, 2) << 0 << 1 << QList<QColor>{black, white}
                                  << QList<int>{0, 1, 9}
                                  << QList<QColor>{black, QColor(28, 28, 28), QColor(254, 254, 254)};
    // Steps are 0.3333, 0.6667 and 1. At position 2 that gives trunc(0.6666), trunc(1.3334) and 2,
    // which is (0, 1, 2).
    QTest::newRow("rounded step, truncated value")
        << QRect(0, 0, 4, 2) << 0 << 1 << QList<QColor>{black, QColor(1, 2, 3)}
        << QList<int>{1, 2, 3} << QList<QColor>{QColor(0, 0, 1), QColor(0, 1, 2), QColor(0, 2, 3)};
    // Red's step of −0.3333 over three positions sums to −0.9999, which truncates to 0, so red
    // stays at 10.
    QTest::newRow("falling channel truncates towards zero")
        << QRect(0, 0, 4, 2) << 0 << 1 << QList<QColor>{QColor(10, 10, 10), QColor(9, 8, 7)}
        << QList<int>{2, 3} << QList<QColor>{QColor(10, 9, 8), QColor(10, 8, 7)};
    // A rectangle one pixel wide holds only its start colour. Position 1 lies outside it.
    QTest::newRow("extent 1 takes the start colour")
        << QRect(0, 0, 1, 2) << 0 << 1 << QList<QColor>{violet, white} << QList<int>{0, 1}
        << QList<QColor>{violet, kUnpainted};
    // Positions are image coordinates: 3 through 6 are inside the rectangle, and 2 and 7 are
    // outside.
    QTest::newRow("rectangle away from the origin")
        << QRect(3, 0, 4, 2) << 0 << 1 << QList<QColor>{black, QColor(3, 3, 3)}
        << QList<int>{2, 3, 6, 7}
        << QList<QColor>{kUnpainted, black, QColor(3, 3, 3), kUnpainted};
    // With count 2 but only two colours, the first segment (pixels 0 and 1) goes from black to
    // white, and the second has no end colour.
    QTest::newRow("a segment without its end colour stays unpainted")
        << QRect(0, 0, 4, 2) << 0 << 2 << QList<QColor>{black, white} << QList<int>{0, 1, 2}
        << QList<QColor>{black, white, kUnpainted};
}

void FrameControlsTest::gradientFill()
{
    QFETCH(QRect, rect);
    QFETCH(int, direction);
    QFETCH(int, count);
    QFETCH(QList<QColor>, colors);
    QFETCH(QList<int>, positions);
    QFETCH(QList<QColor>, expected);

    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(kUnpainted);
    {
        QPainter painter(&image);
        // Only a non-negative return value is required here.
        QVERIFY(GradientFill(painter, rect, direction, count, {colors.begin(), colors.end()}) >= 0);
    }
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const int at = positions[i];
        // A horizontal gradient is checked at the top and bottom rows of column `at`, a vertical
        // one at the left and right columns of row `at`.
        const QPoint first = direction == 0 ? QPoint(at, rect.top()) : QPoint(rect.left(), at);
        const QPoint last = direction == 0 ? QPoint(at, rect.bottom()) : QPoint(rect.right(), at);
        QCOMPARE(image.pixelColor(first), expected[i]);
        QCOMPARE(image.pixelColor(last), expected[i]);
    }
}

void FrameControlsTest::colorValues_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QColor>("expected");

    // Explicit values are BGR, with red in the low byte.
    QTest::newRow("explicit: red in the low byte") << uint(0x00332211) << QColor(0x11, 0x22, 0x33);
    // clNone and clDefault both give an invalid QColor.
    QTest::newRow("none") << uint(kavio::clNone) << QColor();
    QTest::newRow("default") << uint(kavio::clDefault) << QColor();
    // System colours resolve through the given palette. Each role is set to a distinct grey so
    // that the role that was read can be told apart.
    QTest::newRow("window") << uint(kavio::clWindow) << QColor(1, 1, 1);
    QTest::newRow("button face") << uint(kavio::clBtnFace) << QColor(2, 2, 2);
    QTest::newRow("highlight") << uint(0xFF00000D) << QColor(3, 3, 3);
    // A system colour index with no mapping gives an invalid QColor.
    QTest::newRow("no such system colour") << uint(0xFF000019) << QColor();
}

void FrameControlsTest::colorValues()
{
    QFETCH(uint, value);
    QFETCH(QColor, expected);
    // Base, Button and Highlight are the roles that the system-colour rows expect to be read.
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 1, 1));
    palette.setColor(QPalette::Button, QColor(2, 2, 2));
    palette.setColor(QPalette::Highlight, QColor(3, 3, 3));
    QCOMPARE(ToQColor(value, palette), expected);
}

void FrameControlsTest::sizeRecFollowsNormalBounds()
{
    // A window that starts hidden never sees a move event, yet its bounds are what is stored.
    QWidget hidden;
    TSizeRec hiddenRec(&hidden);
    hidden.setGeometry(40, 50, 360, 210);
    QCOMPARE(hiddenRec.NormalRect(), QRect(40, 50, 360, 210));

    FormFixture f;
    QVERIFY(f.started);
    TSizeRec rec(&f.form);
    // A move and a resize are made separately, and QTRY waits for the window system to apply both
    // before the record is read.
    f.form.move(140, 120);
    f.form.resize(320, 210);
    QTRY_COMPARE(f.form.geometry(), QRect(140, 120, 320, 210));
    QCOMPARE(rec.NormalRect(), QRect(140, 120, 320, 210));
}

// The window may move while maximised only back onto the maximised rectangle, and the normal
// bounds stay as they were before maximising.
void FrameControlsTest::sizeRecHoldsMaximisedRect()
{
    FormFixture f;
    QVERIFY(f.started);
    TSizeRec rec(&f.form);
    const QRect normal = f.form.geometry();
    const QRect maximum(10, 20, 400, 300);
    // The maximum rectangle is set before maximising, so the window takes exactly that rectangle.
    rec.SetMaximumRect(maximum);
    rec.SetFormState(TFormState::mfMaximize);
    QTRY_COMPARE(f.form.geometry(), maximum);

    f.form.move(200, 200);
    // The short wait lets any move the window system makes land before QTRY checks that the window
    // returned to the maximum.
    QTest::qWait(20);
    QTRY_COMPARE(f.form.geometry(), maximum);
    f.form.resize(250, 180);
    QTest::qWait(20);
    QTRY_COMPARE(f.form.geometry(), maximum);
    // Moves and resizes made while maximised must not overwrite the stored normal bounds.
    QCOMPARE(rec.NormalRect(), normal);

    const QRect larger(0, 0, 500, 400);
    // Changing the maximum rectangle while maximised moves the window onto the new one.
    rec.SetMaximumRect(larger);
    QTRY_COMPARE(f.form.geometry(), larger);
}

void FrameControlsTest::sizeRecToggleRestoresExactly()
{
    FormFixture f;
    QVERIFY(f.started);
    TSizeRec rec(&f.form);
    // With nothing set, the maximum rectangle is the primary screen's available geometry.
    QCOMPARE(rec.MaximumRect(), QGuiApplication::primaryScreen()->availableGeometry());
    rec.SetMaximumRect(QRect(0, 0, 640, 480));
    f.form.setGeometry(123, 77, 311, 222);
    QTRY_COMPARE(f.form.geometry(), QRect(123, 77, 311, 222));

    // Both switches before the window system answers either.
    rec.SetFormState(TFormState::mfMaximize);
    rec.SetFormState(TFormState::mfNormal);
    QTest::qWait(20);
    QTRY_COMPARE(f.form.geometry(), QRect(123, 77, 311, 222));
    QCOMPARE(rec.NormalRect(), QRect(123, 77, 311, 222));

    // The same two switches, each one awaited this time, must restore the same bounds.
    rec.SetFormState(TFormState::mfMaximize);
    QTRY_COMPARE(f.form.geometry(), QRect(0, 0, 640, 480));
    rec.SetFormState(TFormState::mfNormal);
    QTRY_COMPARE(f.form.geometry(), QRect(123, 77, 311, 222));
}

void FrameControlsTest::sizeBoxFollowsMouse_data()
{
    // The area is where the box sits in the window, and the expected value is the form's global
    // geometry after the drag.
    QTest::addColumn<TResizePart>("part");
    QTest::addColumn<QRect>("area");  // in the 300 × 200 window at (100, 100)
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QRect>("expected");

    const int left = int(Qt::LeftButton);
    QTest::newRow("title bar moves") << TResizePart::rpTitleBar << QRect(0, 0, 300, 18) << left
                                     << QPoint(30, -20) << QRect(130, 80, 300, 200);
    // Only the horizontal part of the drag counts on a side edge: the left moves from 100 to 80
    // and the right edge stays at 400.
    QTest::newRow("left edge widens") << TResizePart::rpSizeW << QRect(0, 0, 6, 200) << left
                                      << QPoint(-20, 7) << QRect(80, 100, 320, 200);
    // A width of 300 − 150 = 150 is below the 200 minimum. The right edge stays at 400, so the
    // left stops at 200.
    QTest::newRow("left edge stops at the minimum width")
        << TResizePart::rpSizeW << QRect(0, 0, 6, 200) << left << QPoint(150, 0)
        << QRect(200, 100, 200, 200);
    // A height of 200 − 90 = 110 is clamped to 150, with the bottom edge fixed at 300, so the top
    // lands at 150.
    QTest::newRow("top edge stops at the minimum height")
        << TResizePart::rpSizeN << QRect(0, 0, 300, 6) << left << QPoint(0, 90)
        << QRect(100, 150, 300, 150);
    QTest::newRow("bottom-right corner") << TResizePart::rpSizeSE << QRect(294, 194, 6, 6) << left
                                         << QPoint(40, 30) << QRect(100, 100, 340, 230);
    QTest::newRow("top-left corner") << TResizePart::rpSizeNW << QRect(0, 0, 6, 6) << left
                                     << QPoint(-10, -15) << QRect(90, 85, 310, 215);
    // The size box changes size only, never position: width 300 − 120 = 180 is raised to 200, and
    // height becomes 210.
    QTest::newRow("size box grows from the bottom right")
        << TResizePart::rpSizeBox << QRect(280, 180, 20, 20) << left << QPoint(-120, 10)
        << QRect(100, 100, 200, 210);
    // The press is still reported, but only the left button starts following.
    QTest::newRow("right button moves nothing") << TResizePart::rpTitleBar << QRect(0, 0, 300, 18)
                                                << int(Qt::RightButton) << QPoint(30, 20)
                                                << QRect(100, 100, 300, 200);
    QTest::newRow("close part moves nothing") << TResizePart::rpClose << QRect(280, 0, 20, 18)
                                              << left << QPoint(-200, 20)
                                              << QRect(100, 100, 300, 200);
}

// Without a window manager the window follows the mouse by hand. The release comes where the
// pointer is after the window followed it, as a real pointer would be.
void FrameControlsTest::sizeBoxFollowsMouse()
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

    // The press goes to the box's centre, converted to the window coordinates the QWindow events
    // use.
    const QPoint start = box.mapToGlobal(box.rect().center());
    QTest::mousePress(handle, mouseButton, {}, handle->mapFromGlobal(start));
    // pressed fires once in every row, the right button and the close part included.
    QCOMPARE(pressed.size(), 1);
    const QPoint target = start + drag;
    QTest::mouseMove(handle, handle->mapFromGlobal(target));
    // Both the widget and the native window must reach the new geometry.
    QTRY_COMPARE(f.form.geometry(), expected);
    QTRY_COMPARE(handle->geometry(), expected);
    QTest::mouseRelease(handle, mouseButton, {}, handle->mapFromGlobal(target));
    QTest::qWait(20);
    QCOMPARE(f.form.geometry(), expected);
    // The release ends following, so later moves do nothing.
    QVERIFY(!box.Following());
}

// The title label hands its press on to the title bar; the window follows all the same.
void FrameControlsTest::sizeBoxFollowsHandedOnPress()
{
    FormFixture f;
    QVERIFY(f.started);
    TSizeBox title(&f.form);
    title.setGeometry(0, 0, 300, 18);
    QLabel label(QStringLiteral("title"), &f.form);
    label.setGeometry(20, 2, 100, 14);
    title.show();
    label.show();

    // Forwards the label's press, with its global position, to the title box's MouseDown and
    // swallows the event so that the label does not handle it.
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
    const QPoint start = label.mapToGlobal(QPoint(10, 7));
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start));
    // Following starts on the forwarded press alone, before any move.
    QVERIFY(title.Following());
    QTest::mouseMove(handle, handle->mapFromGlobal(start + QPoint(-40, 25)));
    // A drag of (−40, 25) from (100, 100) puts the window at (60, 125), with its size unchanged.
    QTRY_COMPARE(handle->geometry(), QRect(60, 125, 300, 200));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + QPoint(-40, 25)));
    QVERIFY(!title.Following());
    QCOMPARE(f.form.geometry(), QRect(60, 125, 300, 200));
}

void FrameControlsTest::sizeBoxDoubleClick()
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
    // (150, 9) lies in the title box in window coordinates.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(150, 9));
    QCOMPARE(titleDoubles.size(), 1);
    QCOMPARE(titleToggles.size(), 1);
    // The title box only asks for the toggle. It does not maximise the window itself.
    QCOMPARE(f.form.geometry(), QRect(100, 100, 300, 200));

    QSignalSpy edgeToggles(&edge, &TSizeBox::maximizeToggleRequested);
    QSignalSpy edgeDoubles(&edge, &TSizeBox::doubleClicked);
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(297, 100));
    QCOMPARE(edgeDoubles.size(), 1);
    // A double click on an edge is reported, but it does not ask for a maximise toggle.
    QCOMPARE(edgeToggles.size(), 0);
}

// A press that does not go anywhere moves nothing and starts nothing (a double click stays one);
// a drag is reported from its start to its release, and with a snap distance the window lands
// on the work area's edge.
void FrameControlsTest::sizeBoxReportsMovesAndSnaps()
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
    // A one-pixel move neither moves the window nor counts as a start.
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
    // The release is given at the grip in window coordinates, which is where the pointer is after
    // the window followed it.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    QCOMPARE(finished.size(), 1);

    const QRect area = f.form.screen()->availableGeometry();
    title.SetSnapDistance(10);
    const QPoint from = title.mapToGlobal(QPoint(150, 9));
    // The pointer target leaves the window 7 pixels right of and 6 below the work area's corner.
    // Both offsets are within the snap distance of 10, so the window lands on the corner.
    const QPoint to = from + QPoint(area.left() + 7 - f.form.x(), area.top() + 6 - f.form.y());
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(from));
    QTest::mouseMove(handle, handle->mapFromGlobal(to));
    QTRY_COMPARE(f.form.pos(), area.topLeft());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(area.topLeft() + QPoint(150, 9)));
    QCOMPARE(started.size(), 2);
    QCOMPARE(finished.size(), 2);
}

// The shadow lies one pixel right and down of the text, and there is none without a colour.
void FrameControlsTest::titleLabelShadow()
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
    // Without antialiasing every pixel is exactly black, red or green, so the exact-colour matches
    // in PixelBox work.
    font.setStyleStrategy(QFont::NoAntialias);
    label.setFont(font);
    label.setText(QStringLiteral("IHI & H"));

    const auto isText = [](const QColor& c) { return c == QColor(Qt::black); };
    const auto isShadow = [](const QColor& c) { return c == QColor(Qt::red); };
    const auto isOther = [](const QColor& c) {
        return c != QColor(Qt::black) && c != QColor(Qt::red) && c != QColor(Qt::green);
    };

    QImage plain = back.grab().toImage();
    const QRect text = PixelBox(plain, isText);
    QVERIFY(!text.isEmpty());
    QVERIFY(PixelBox(plain, isShadow).isEmpty());
    QVERIFY(PixelBox(plain, isOther).isEmpty());  // nothing but text on the parent's background

    label.SetShadowColor(Qt::red);
    QImage shadowed = back.grab().toImage();
    // The shadow is drawn under the text and must not cover any of it, so the text box is
    // unchanged.
    QCOMPARE(PixelBox(shadowed, isText), text);
    const QRect shadow = PixelBox(shadowed, isShadow);
    QVERIFY(!shadow.isEmpty());
    QCOMPARE(shadow.right(), text.right() + 1);
    QCOMPARE(shadow.bottom(), text.bottom() + 1);

    // An invalid colour removes the shadow again.
    label.SetShadowColor(QColor());
    QVERIFY(PixelBox(back.grab().toImage(), isShadow).isEmpty());
}

void FrameControlsTest::borderdPanelBevels_data()
{
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QColor>>("expected");
    QTest::addColumn<int>("margin");

    const QColor dark(10, 10, 10), light(240, 240, 240), border(200, 0, 0), face(0, 0, 200);
    // A Space bevel is a one-pixel ring in the border colour, with the face starting at (1, 1) and
    // a margin of 1.
    QTest::newRow("space bevel in the border colour")
        << int(TBevelKind::Space) << int(TBevelKind::None)
        << QList<QPoint>{{0, 0}, {19, 0}, {0, 19}, {19, 19}, {1, 1}}
        << QList<QColor>{border, border, border, border, face} << 1;
    QTest::newRow("lowered: dark on the top and left")
        << int(TBevelKind::Lowered) << int(TBevelKind::None)
        << QList<QPoint>{{0, 0}, {5, 0}, {0, 5}, {19, 5}, {5, 19}, {1, 1}}
        << QList<QColor>{dark, dark, dark, light, light, face} << 1;
    // Each bevel takes one pixel: the outer raised ring at 0 and 19, the inner Space ring at 1 and
    // 18, and the face from 2, which makes a margin of 2.
    QTest::newRow("raised outside, space inside")
        << int(TBevelKind::Raised) << int(TBevelKind::Space)
        << QList<QPoint>{{0, 5}, {19, 5}, {1, 5}, {18, 5}, {2, 5}}
        << QList<QColor>{light, dark, border, border, face} << 2;
}

void FrameControlsTest::borderdPanelBevels()
{
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QColor>, expected);
    QFETCH(int, margin);

    TBorderdPanel panel;
    QPalette palette = panel.palette();
    // The bevels draw from the Dark and Light roles, and the face from Window.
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
    QCOMPARE(panel.contentsMargins(), QMargins(margin, margin, margin, margin));
}

// Whatever caption the command carries, the button looks exactly like one without caption.
void FrameControlsTest::speedButtonShowsNoCaption()
{
    QAction captioned(TitleButtonImage(TitleButton::NewPage), QStringLiteral("新規ページ(&N)"));
    captioned.setToolTip(QStringLiteral("新しいページ"));
    captioned.setStatusTip(QStringLiteral("新しいページを作ります"));
    QAction bare(TitleButtonImage(TitleButton::NewPage), QString());

    TNoCaptiondSpeedBtn button;
    button.setDefaultAction(&captioned);
    TNoCaptiondSpeedBtn reference;
    reference.setDefaultAction(&bare);

    // The button keeps a fixed 14×14 size whatever its action carries.
    QCOMPARE(button.size(), QSize(14, 14));
    QVERIFY(button.text().isEmpty());
    // Tool tip and status tip still come from the action; only the caption is dropped.
    QCOMPARE(button.toolTip(), QStringLiteral("新しいページ"));
    QCOMPARE(button.statusTip(), QStringLiteral("新しいページを作ります"));
    // Pixel-equal images prove that no part of the caption, the mnemonic included, is drawn.
    QCOMPARE(button.grab().toImage(), reference.grab().toImage());

    // A caption changed after the action is attached must stay hidden as well.
    captioned.setText(QStringLiteral("別の名前(&X)"));
    QVERIFY(button.text().isEmpty());
    QCOMPARE(button.grab().toImage(), reference.grab().toImage());

    QSignalSpy triggered(&captioned, &QAction::triggered);
    button.click();
    QCOMPARE(triggered.size(), 1);
}

void FrameControlsTest::dropKeepsOrderPointAndWholePaths()
{
    QWidget control;
    control.resize(200, 100);
    TDropDst dst(&control);
    // Attaching the drop target switches drag acceptance on for the control.
    QVERIFY(control.acceptDrops());
    DropRecord record;
    dst.SetOnFileDrop([&](QObject* sender, const QStringList& files, int x, int y) {
        ++record.calls;
        record.sender = sender;
        record.files = files;
        record.point = QPoint(x, y);
    });
    QSignalSpy signalled(&dst, &TDropDst::fileDrop);

    // A path longer than 255 characters, with a non-Latin file name, must come through whole.
    const QString deep = QStringLiteral("/tmp/") + QString(300, u'd') + QStringLiteral("/メモ.txt");
    // The web URL is not a local file, so it is left out, while the other files keep their order.
    DragAndDrop drag(&control,
                     {QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt")),
                      QUrl(QStringLiteral("https://example.org/not-a-file")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl::fromLocalFile(deep)},
                     QPoint(12, 34));

    QVERIFY(drag.entered);
    QVERIFY(drag.dropped);
    QCOMPARE(record.calls, 1);
    // The handler receives the drop target as its sender, not the control.
    QCOMPARE(record.sender, &dst);
    QCOMPARE(record.files, (QStringList{QStringLiteral("/tmp/c.txt"), QStringLiteral("/tmp/a b.txt"), deep}));
    QCOMPARE(record.point, QPoint(12, 34));
    // The fileDrop signal fires as well as the callback, once per drop.
    QCOMPARE(signalled.size(), 1);
}

// A list takes the drop on its viewport; the point is given in the list's own coordinates.
void FrameControlsTest::dropOnScrollAreaViewport()
{
    QListWidget list;
    list.resize(200, 100);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    TDropDst dst(&list);
    QPoint point;
    QStringList files;
    dst.SetOnFileDrop([&](QObject*, const QStringList& f, int x, int y) {
        files = f;
        point = QPoint(x, y);
    });

    // The drop is delivered to the list's viewport, not to the list itself.
    DragAndDrop drag(list.viewport(), {QUrl::fromLocalFile(QStringLiteral("/tmp/x"))}, QPoint(5, 6));
    QCOMPARE(files, QStringList{QStringLiteral("/tmp/x")});
    QCOMPARE(point, list.viewport()->mapTo(&list, QPoint(5, 6)));
    // The viewport is offset by the list's frame, so a point that was not mapped would fail here.
    QVERIFY(point != QPoint(5, 6));
}

void FrameControlsTest::dropAcceptanceAndNoHandler()
{
    QWidget control;
    control.resize(100, 100);
    TDropDst dst(&control);
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/a"))};

    // No handler: the drop is taken and nothing else happens.
    DragAndDrop unheard(&control, urls, QPoint(1, 1));
    QVERIFY(unheard.dropped);

    int calls = 0;
    dst.SetOnFileDrop([&](QObject*, const QStringList&, int, int) { ++calls; });
    // Refusing drops also clears acceptDrops, so the enter and the drop are both turned down.
    dst.SetAcceptDrop(false);
    QVERIFY(!control.acceptDrops());
    DragAndDrop refused(&control, urls, QPoint(1, 1));
    QVERIFY(!refused.entered);
    QVERIFY(!refused.dropped);
    QCOMPARE(calls, 0);

    dst.SetAcceptDrop(true);
    QVERIFY(control.acceptDrops());
    DragAndDrop taken(&control, urls, QPoint(1, 1));
    QVERIFY(taken.entered);
    // Only the accepted drop reached the handler, once.
    QCOMPARE(calls, 1);

    // A drag without local files is left to the widget.
    DragAndDrop foreign(&control, {QUrl(QStringLiteral("https://example.org/"))}, QPoint(1, 1));
    QVERIFY(!foreign.entered);
    QCOMPARE(calls, 1);
}

void FrameControlsTest::dropHandlerErrorIsShownNotThrown()
{
    QWidget control;
    TDropDst dst(&control);
    QStringList shown;
    // The reporter receives each message that would otherwise escape from a drop handler.
    dst.SetErrorReporter([&](const QString& message) { shown << message; });
    dst.SetOnFileDrop([](QObject*, const QStringList&, int, int) {
        // The handler's exception must stop at the drop target: its message goes to the reporter,
        // and the drop still counts as accepted.
        throw kavio::EKavioError("取り込めません");
    });

    DragAndDrop drag(&control, {QUrl::fromLocalFile(QStringLiteral("/tmp/a"))}, QPoint(1, 1));
    QCOMPARE(shown, QStringList{QStringLiteral("取り込めません")});
    QVERIFY(drag.dropped);
}

// Every picture exists at its design size and draws something.
void FrameControlsTest::picturesExist()
{
    const auto drawn = [](const QIcon& icon, int size) {
        // A device pixel ratio of 1 makes the pixmap's size equal the requested design size.
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        return image.size() == QSize(size, size) && !PixelBox(image, [](const QColor& c) {
                                                          return c.alpha() > 0;
                                                      }).isEmpty();
    };
    // Every index below kCommandImageCount gives a 16-pixel picture, and the count itself gives a
    // null icon.
    for (int i = 0; i < kavio::qt::kCommandImageCount; ++i)
        QVERIFY2(drawn(kavio::qt::CommandImage(i), 16), qPrintable(QString::number(i)));
    QVERIFY(kavio::qt::CommandImage(kavio::qt::kCommandImageCount).isNull());
    // TitleButton values run from 0 up to and including Exit, each drawn at 12 pixels.
    for (int b = 0; b <= int(TitleButton::Exit); ++b)
        QVERIFY2(drawn(TitleButtonImage(TitleButton(b)), 12), qPrintable(QString::number(b)));
    QVERIFY(drawn(FormStateImage(0), 12));
    QVERIFY(drawn(FormStateImage(1), 12));
    // The two form-state pictures must differ, and index 2 has none.
    QVERIFY(FormStateImage(0).pixmap(12, 12).toImage() != FormStateImage(1).pixmap(12, 12).toImage());
    QVERIFY(FormStateImage(2).isNull());
}

// Catches pictures made again at every request (the cost the laziness is for moved to every
// paint), pictures cut to the wrong size, and a disabled picture that looks like the enabled one.
void FrameControlsTest::lazyIconsDrawWhatIsShown()
{
    QList<QSize> made;
    const QIcon icon = kavio::qt::LazyIcon(
        [&made](const QSize& pixels) {
            made.append(pixels);
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0, 90, 200));
            return image;
        },
        {QSize(16, 16), QSize(32, 32)});
    // Building the icon draws nothing; drawing waits for the first request.
    QVERIFY(made.isEmpty());
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
    // A repeated request at the same size reuses the first image, so it is drawn only once.
    QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
    // A ratio of 2 asks for 32 device pixels, which draws the second size.
    QCOMPARE(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
    // A request larger than every size reuses the 32-pixel image and draws nothing new.
    QCOMPARE(icon.pixmap(QSize(200, 200), 1.0).size(), QSize(32, 32));
    QCOMPARE(made, (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    const QImage normal = icon.pixmap(QSize(16, 16), 1.0).toImage();
    // The disabled picture is derived from the normal one without another draw, so the count stays
    // at two.
    const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    QCOMPARE(disabled.size(), normal.size());
    QVERIFY(disabled.pixelColor(8, 8) != normal.pixelColor(8, 8));
    QCOMPARE(made.size(), 2);
}

QTEST_MAIN(FrameControlsTest)
#include "frame_controls_test.moc"
