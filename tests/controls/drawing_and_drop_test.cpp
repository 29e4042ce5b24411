/*
 * Qt tests for the gradient filler, the colour-value converter, the file-drop target TDropDst, the
 * built-in pictures and lazily drawn icons. Each `_data` slot supplies rows that its test slot
 * fetches with QFETCH. Gradient rows paint onto an image pre-filled with kUnpainted and compare
 * pixels at given positions. Drop tests build a DragAndDrop, which sends the enter and drop events
 * synchronously, and then inspect what the handler, the signal or the error reporter received.
 * Picture tests render pixmaps and require the requested size and at least one non-transparent
 * pixel.
 */
#include "controls/command_images.h"
#include "qt/lazy_icon.h"
#include "controls/drop_target.h"
#include "controls/gradient.h"

#include "base/error.h"
#include "support/pixel_box.h"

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
using kavio::qt::TDropDst;
using kavio::qt::TitleButton;
using kavio::qt::TitleButtonImage;
using kavio::qt::ToQColor;

using kavio::test::PixelBox;

namespace {

// A colour the gradient never paints, marking positions left alone.
const QColor kUnpainted(1, 2, 250);

// Holds what the file-drop handler last received; calls counts invocations so a test can require
// exactly one delivery per drop.
struct DropRecord {
    int calls = 0;
    QObject* sender = nullptr;
    QStringList files;
    QPoint point;
};

// A drag of `urls` entering `target` at `pos` and dropped there, as the desktop delivers it:
// the drop reaches only a widget that took the drag when it entered.
struct DragAndDrop {
    // Qt events start out accepted, so each is ignored before it is sent; otherwise isAccepted
    // would report true even when the target never took the event. The drop is sent even if the
    // enter was refused, so a refusal shows up as dropped being false.
    DragAndDrop(QWidget* target, const QList<QUrl>& urls, QPoint pos)
    {
        mime.setUrls(urls);
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(target, &enter);
        entered = enter.isAccepted();
        QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QApplication::sendEvent(target, &drop);
        dropped = drop.isAccepted();
    }
    // The events point at this data rather than owning it, so it is kept as a member that outlives
    // both of them.
    QMimeData mime;
    bool entered = false;
    bool dropped = false;
};

}  // namespace

// The slots are declared here and defined below; QTEST_MAIN runs each one, once per row of its
// `_data` companion.
class DrawingAndDropTest : public QObject {
    Q_OBJECT
private slots:
    void gradientFill_data();
    void gradientFill();
    void colorValues_data();
    void colorValues();

    void dropKeepsOrderPointAndWholePaths();
    void dropOnScrollAreaViewport();
    void dropAcceptanceAndNoHandler();
    void dropHandlerErrorIsShownNotThrown();

    void picturesExist();
    void lazyIconsDrawWhatIsShown();
};

// Positions are counted along the direction; every position is checked at both ends of the
// line that crosses the rectangle, so a short line shows up too.
void DrawingAndDropTest::gradientFill_data()
{
    // Direction 0 counts positions along x, any other value along y. Each row passes count + 1
    // colours, one per segment boundary.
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
    // 19 / 2 gives 9 positions per segment, so positions 0 to 17 are painted and position 18 keeps
    // kUnpainted.
    QTest::newRow("19 px leaves the last position") << QRect(0, 0, 19, 3) << 0 << 2
                                                    << QList<QColor>{black, violet, black}
                                                    << QList<int>{0, 17, 18}
                                                    << QList<QColor>{black, black, kUnpainted};
    QTest::newRow("vertical, two segments") << QRect(0, 0, 3, 18) << 1 << 2
                                            << QList<QColor>{black, violet, black}
                                            << QList<int>{0, 8, 9, 17}
                                            << QList<QColor>{black, violet, violet, black};
    // With no segments the whole rectangle takes the first colour and the second is ignored.
    QTest::newRow("count 0 fills with the first colour")
        << QRect(0, 0, 5, 2) << 0 << 0 << QList<QColor>{violet, white}
        << QList<int>{0, 4} << QList<QColor>{violet, violet};
    // 255/9 rounds to a step of 28.3333: the last position falls one short of white.
    QTest::newRow("count 1 ends") << QRect(0, 0, 10, 2) << 0 << 1 << QList<QColor>{black, white}
                                  << QList<int>{0, 1, 9}
                                  << QList<QColor>{black, QColor(28, 28, 28), QColor(254, 254, 254)};
    // The step is the channel difference over the extent minus one, rounded as in the 28.3333
    // case. Red's 1/3 becomes 0.3333, and 3 × 0.3333 = 0.9999 truncates to 0, so red stays 0.
    // Blue's step of exactly 1 reaches 3.
    QTest::newRow("rounded step, truncated value")
        << QRect(0, 0, 4, 2) << 0 << 1 << QList<QColor>{black, QColor(1, 2, 3)}
        << QList<int>{1, 2, 3} << QList<QColor>{QColor(0, 0, 1), QColor(0, 1, 2), QColor(0, 2, 3)};
    // At position 2 red's offset is 2 × -0.3333 = -0.6666, which truncates to 0, so red stays 10
    // rather than dropping to 9. Green's -1.3334 truncates to -1, giving 9.
    QTest::newRow("falling channel truncates towards zero")
        << QRect(0, 0, 4, 2) << 0 << 1 << QList<QColor>{QColor(10, 10, 10), QColor(9, 8, 7)}
        << QList<int>{2, 3} << QList<QColor>{QColor(10, 9, 8), QColor(10, 8, 7)};
    // A one-pixel extent paints only its start colour; position 1 lies outside the rectangle.
    QTest::newRow("extent 1 takes the start colour")
        << QRect(0, 0, 1, 2) << 0 << 1 << QList<QColor>{violet, white} << QList<int>{0, 1}
        << QList<QColor>{violet, kUnpainted};
    // Positions are absolute image coordinates: the rectangle spans 3 to 6, so 2 and 7 stay
    // unpainted.
    QTest::newRow("rectangle away from the origin")
        << QRect(3, 0, 4, 2) << 0 << 1 << QList<QColor>{black, QColor(3, 3, 3)}
        << QList<int>{2, 3, 6, 7}
        << QList<QColor>{kUnpainted, black, QColor(3, 3, 3), kUnpainted};
    // Two segments of 2 pixels are asked for with only two colours: the first segment runs from
    // black to white, and the second, lacking an end colour, is skipped.
    QTest::newRow("a segment without its end colour stays unpainted")
        << QRect(0, 0, 4, 2) << 0 << 2 << QList<QColor>{black, white} << QList<int>{0, 1, 2}
        << QList<QColor>{black, white, kUnpainted};
}

void DrawingAndDropTest::gradientFill()
{
    QFETCH(QRect, rect);
    QFETCH(int, direction);
    QFETCH(int, count);
    QFETCH(QList<QColor>, colors);
    QFETCH(QList<int>, positions);
    QFETCH(QList<QColor>, expected);

    // The image is larger than every row's rectangle. The sentinel fill makes any pixel outside
    // the painted area detectable.
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(kUnpainted);
    {
        QPainter painter(&image);
        QVERIFY(GradientFill(painter, rect, direction, count, {colors.begin(), colors.end()}) >= 0);
    }
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const int at = positions[i];
        // For direction 0 the checks are on the top and bottom rows; otherwise they are on the
        // left and right columns.
        const QPoint first = direction == 0 ? QPoint(at, rect.top()) : QPoint(rect.left(), at);
        const QPoint last = direction == 0 ? QPoint(at, rect.bottom()) : QPoint(rect.right(), at);
        QCOMPARE(image.pixelColor(first), expected[i]);
        QCOMPARE(image.pixelColor(last), expected[i]);
    }
}

void DrawingAndDropTest::colorValues_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QColor>("expected");

    // 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
    QTest::newRow("explicit: red in the low byte") << uint(0x00332211) << QColor(0x11, 0x22, 0x33);
    QTest::newRow("none") << uint(kavio::clNone) << QColor();
    QTest::newRow("default") << uint(kavio::clDefault) << QColor();
    QTest::newRow("window") << uint(kavio::clWindow) << QColor(1, 1, 1);
    QTest::newRow("button face") << uint(kavio::clBtnFace) << QColor(2, 2, 2);
    // Rows with 0xFF in the top byte are read from the palette passed in; a value with no matching
    // entry yields an invalid QColor.
    QTest::newRow("highlight") << uint(0xFF00000D) << QColor(3, 3, 3);
    QTest::newRow("no such system colour") << uint(0xFF000019) << QColor();
}

void DrawingAndDropTest::colorValues()
{
    QFETCH(uint, value);
    QFETCH(QColor, expected);
    // Distinct greys reveal which palette role was read: Base for the window colour, Button for
    // the button face.
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 1, 1));
    palette.setColor(QPalette::Button, QColor(2, 2, 2));
    palette.setColor(QPalette::Highlight, QColor(3, 3, 3));
    QCOMPARE(ToQColor(value, palette), expected);
}

void DrawingAndDropTest::dropKeepsOrderPointAndWholePaths()
{
    QWidget control;
    control.resize(200, 100);
    // Attaching the drop target switches acceptDrops on for the control.
    TDropDst dst(&control);
    QVERIFY(control.acceptDrops());
    DropRecord record;
    dst.SetOnFileDrop([&](QObject* sender, const QStringList& files, int x, int y) {
        ++record.calls;
        record.sender = sender;
        record.files = files;
        record.point = QPoint(x, y);
    });
    // The signal must fire once, alongside the callback, not instead of it.
    QSignalSpy signalled(&dst, &TDropDst::fileDrop);

    // A path of over 300 characters ending in a non-ASCII name shows that paths are passed whole
    // and unaltered.
    const QString deep = QStringLiteral("/tmp/") + QString(300, u'd') + QStringLiteral("/メモ.txt");
    // The https URL is not a local file, so it is left out, while the other files keep their
    // order.
    DragAndDrop drag(&control,
                     {QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt")),
                      QUrl(QStringLiteral("https://example.org/not-a-file")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl::fromLocalFile(deep)},
                     QPoint(12, 34));

    QVERIFY(drag.entered);
    QVERIFY(drag.dropped);
    QCOMPARE(record.calls, 1);
    QCOMPARE(record.sender, &dst);
    QCOMPARE(record.files, (QStringList{QStringLiteral("/tmp/c.txt"), QStringLiteral("/tmp/a b.txt"), deep}));
    QCOMPARE(record.point, QPoint(12, 34));
    QCOMPARE(signalled.size(), 1);
}

// A list takes the drop on its viewport; the point is given in the list's own coordinates.
void DrawingAndDropTest::dropOnScrollAreaViewport()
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

    DragAndDrop drag(list.viewport(), {QUrl::fromLocalFile(QStringLiteral("/tmp/x"))}, QPoint(5, 6));
    QCOMPARE(files, QStringList{QStringLiteral("/tmp/x")});
    QCOMPARE(point, list.viewport()->mapTo(&list, QPoint(5, 6)));
    // The viewport sits inside the list's frame, so unmapped and mapped points differ; this proves
    // the mapping is actually done.
    QVERIFY(point != QPoint(5, 6));
}

void DrawingAndDropTest::dropAcceptanceAndNoHandler()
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
    // Turning acceptance off also clears acceptDrops, so the drag is refused at enter and the
    // handler never runs.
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
    QCOMPARE(calls, 1);

    // A drag without local files is left to the widget.
    DragAndDrop foreign(&control, {QUrl(QStringLiteral("https://example.org/"))}, QPoint(1, 1));
    QVERIFY(!foreign.entered);
    QCOMPARE(calls, 1);
}

void DrawingAndDropTest::dropHandlerErrorIsShownNotThrown()
{
    QWidget control;
    TDropDst dst(&control);
    QStringList shown;
    // An EKavioError thrown by the handler goes to the reporter as its message instead of escaping
    // the event handler, and the drop still counts as taken.
    dst.SetErrorReporter([&](const QString& message) { shown << message; });
    dst.SetOnFileDrop([](QObject*, const QStringList&, int, int) {
        throw kavio::EKavioError("取り込めません");
    });

    DragAndDrop drag(&control, {QUrl::fromLocalFile(QStringLiteral("/tmp/a"))}, QPoint(1, 1));
    QCOMPARE(shown, QStringList{QStringLiteral("取り込めません")});
    QVERIFY(drag.dropped);
}

// Every picture exists at its design size and draws something.
void DrawingAndDropTest::picturesExist()
{
    // Rendering at device pixel ratio 1 must give exactly the requested size, with at least one
    // pixel whose alpha is above zero.
    const auto drawn = [](const QIcon& icon, int size) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        return image.size() == QSize(size, size) && !PixelBox(image, [](const QColor& c) {
                                                          return c.alpha() > 0;
                                                      }).isEmpty();
    };
    for (int i = 0; i < kavio::qt::kCommandImageCount; ++i)
        QVERIFY2(drawn(kavio::qt::CommandImage(i), 16), qPrintable(QString::number(i)));
    // The index equal to the count lies past the end and gives a null icon.
    QVERIFY(kavio::qt::CommandImage(kavio::qt::kCommandImageCount).isNull());
    for (int b = 0; b <= int(TitleButton::Exit); ++b)
        QVERIFY2(drawn(TitleButtonImage(TitleButton(b)), 12), qPrintable(QString::number(b)));
    QVERIFY(drawn(FormStateImage(0), 12));
    QVERIFY(drawn(FormStateImage(1), 12));
    // The two form states must render differently, and the index after them gives a null icon.
    QVERIFY(FormStateImage(0).pixmap(12, 12).toImage() != FormStateImage(1).pixmap(12, 12).toImage());
    QVERIFY(FormStateImage(2).isNull());
}

// Catches pictures made again at every request (the cost the laziness is for moved to every
// paint), pictures cut to the wrong size, and a disabled picture that looks like the enabled one.
void DrawingAndDropTest::lazyIconsDrawWhatIsShown()
{
    QList<QSize> made;
    // The draw function records each pixel size it is asked for, so the test can count how many
    // images get made.
    const QIcon icon = kavio::qt::LazyIcon(
        [&made](const QSize& pixels) {
            made.append(pixels);
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0, 90, 200));
            return image;
        },
        {QSize(16, 16), QSize(32, 32)});
    // Nothing is drawn when the icon is created.
    QVERIFY(made.isEmpty());
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
    // A repeated request at the same size is served without drawing again.
    QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
    // A device pixel ratio of 2 asks for 32 × 32 pixels, which is drawn once.
    QCOMPARE(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
    // A request larger than every listed size falls back to the largest, 32, which is already
    // made, so nothing new is drawn.
    QCOMPARE(icon.pixmap(QSize(200, 200), 1.0).size(), QSize(32, 32));
    QCOMPARE(made, (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    const QImage normal = icon.pixmap(QSize(16, 16), 1.0).toImage();
    // The disabled look is derived from the image already made, so the draw function is not called
    // again, as the final count of 2 confirms.
    const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    QCOMPARE(disabled.size(), normal.size());
    QVERIFY(disabled.pixelColor(8, 8) != normal.pixelColor(8, 8));
    QCOMPARE(made.size(), 2);
}

QTEST_MAIN(DrawingAndDropTest)
#include "drawing_and_drop_test.moc"
