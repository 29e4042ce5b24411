#include "controls/cute_splitter.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QTest>

using kavio::qt::TCuteBandType;
using kavio::qt::TCuteSplitter;

Q_DECLARE_METATYPE(TCuteBandType)

namespace {

constexpr int kThickness = 7;

// A shown splitter of 400 × 300 between two lists, the band 130 long, the neighbour on the
// given side collapsing to 20.
struct SplitterFixture {
    SplitterFixture(Qt::Orientation orientation, int neighbourIndex)
        : splitter(orientation)
    {
        first = new QListWidget(&splitter);
        second = new QListWidget(&splitter);
        for (QListWidget* list : {first, second})
            list->setMinimumSize(1, 1);
        splitter.setChildrenCollapsible(false);
        splitter.setHandleWidth(kThickness);
        splitter.SetBandType(TCuteBandType::cbtOrangeLED);
        splitter.SetBandWidth(130);
        splitter.SetMinSize(20);
        splitter.SetNeighbour(neighbourIndex == 0 ? first : second);
        splitter.setGeometry(100, 100, 400, 300);
        const int length = orientation == Qt::Horizontal ? 400 : 300;
        splitter.setSizes(neighbourIndex == 0 ? QList<int>{90, length - 90 - kThickness}
                                              : QList<int>{length - 90 - kThickness, 90});
        splitter.show();
        shown = QTest::qWaitForWindowExposed(&splitter);
    }
    QWindow* window() { return splitter.windowHandle(); }
    // A point of the band, in the splitter's window.
    QPoint bandPoint()
    {
        return splitter.BandHandle()->mapTo(&splitter, splitter.BandRect().center());
    }
    void clickBand() { QTest::mouseClick(window(), Qt::LeftButton, {}, bandPoint()); }
    QImage handleImage() { return splitter.BandHandle()->grab().toImage(); }

    TCuteSplitter splitter;
    QListWidget* first = nullptr;
    QListWidget* second = nullptr;
    bool shown = false;
};

}  // namespace

class CuteSplitterTest : public QObject {
    Q_OBJECT
private slots:
    // The band lies centred along the handle and across its whole thickness.
    void bandRect()
    {
        SplitterFixture upright(Qt::Horizontal, 0);
        QVERIFY(upright.shown);
        QCOMPARE(upright.splitter.BandRect(), QRect(0, 85, kThickness, 130));
        SplitterFixture lying(Qt::Vertical, 1);
        QVERIFY(lying.shown);
        QCOMPARE(lying.splitter.BandRect(), QRect(135, 0, 130, kThickness));
        lying.splitter.SetBandWidth(1000);
        QCOMPARE(lying.splitter.BandRect(), QRect(0, 0, 400, kThickness));
    }

    // A click collapses the neighbour, on either side, and the next gives its size back; a drag
    // that leaves it at its least size counts as collapsed.
    void clicksCollapseAndRestore_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("neighbour");
        QTest::newRow("page list on the left") << int(Qt::Horizontal) << 0;
        QTest::newRow("page list on the right") << int(Qt::Horizontal) << 1;
        QTest::newRow("clip list below") << int(Qt::Vertical) << 1;
    }
    void clicksCollapseAndRestore()
    {
        QFETCH(int, orientation);
        QFETCH(int, neighbour);
        SplitterFixture f(Qt::Orientation(orientation), neighbour);
        QVERIFY(f.shown);
        QCOMPARE(f.splitter.NeighbourSize(), 90);
        QVERIFY(!f.splitter.Collapsed());

        f.clickBand();
        QCOMPARE(f.splitter.NeighbourSize(), 20);
        QVERIFY(f.splitter.Collapsed());
        f.clickBand();
        QCOMPARE(f.splitter.NeighbourSize(), 90);

        QList<int> sizes = f.splitter.sizes();
        sizes[1 - neighbour] += sizes[neighbour] - 20;
        sizes[neighbour] = 20;
        f.splitter.setSizes(sizes);
        QVERIFY(f.splitter.Collapsed());
        f.clickBand();
        QCOMPARE(f.splitter.NeighbourSize(), 90);
    }

    // Without the band, and off the band, a click is only a click on the handle.
    void clicksThatCollapseNothing()
    {
        SplitterFixture f(Qt::Vertical, 1);
        QVERIFY(f.shown);
        QTest::mouseClick(f.window(), Qt::LeftButton, {},
                          f.splitter.BandHandle()->mapTo(&f.splitter, QPoint(20, 3)));
        QCOMPARE(f.splitter.NeighbourSize(), 90);
        f.splitter.SetBandVisible(false);
        f.clickBand();
        QCOMPARE(f.splitter.NeighbourSize(), 90);
    }

    // The band lights up under the mouse with the arrow cursor, and goes out with the handle's
    // own cursor when the mouse leaves it.
    void hotTracking()
    {
        SplitterFixture f(Qt::Horizontal, 0);
        QVERIFY(f.shown);
        QSplitterHandle* handle = f.splitter.BandHandle();
        const Qt::CursorShape split = handle->cursor().shape();
        QTest::mouseMove(f.window(), QPoint(1, 1));
        QTest::mouseMove(f.window(), f.bandPoint());
        QTRY_VERIFY(f.splitter.Hot());
        QCOMPARE(handle->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseMove(f.window(), handle->mapTo(&f.splitter, QPoint(3, 10)));
        QTRY_VERIFY(!f.splitter.Hot());
        QCOMPARE(handle->cursor().shape(), split);
    }

    // The marks and arrows in each band type's colours, at rest and lit; a neighbour on the
    // start side has its arrows pointing at it while open and away from it while collapsed.
    void painting_data()
    {
        QTest::addColumn<TCuteBandType>("type");
        QTest::addColumn<QColor>("rest");
        QTest::addColumn<QColor>("lit");
        QTest::newRow("orange") << TCuteBandType::cbtOrangeLED << QColor(155, 103, 6) << QColor(255, 128, 64);
        QTest::newRow("green") << TCuteBandType::cbtGreenLED << QColor(0, 128, 0) << QColor(0, 255, 0);
        QTest::newRow("blue") << TCuteBandType::cbtBlueLED << QColor(0, 0, 128) << QColor(0, 255, 255);
        QTest::newRow("netscape") << TCuteBandType::cbtNetscape << QColor(47, 48, 96) << QColor(47, 48, 96);
    }
    void painting()
    {
        QFETCH(TCuteBandType, type);
        QFETCH(QColor, rest);
        QFETCH(QColor, lit);
        SplitterFixture f(Qt::Horizontal, 0);
        QVERIFY(f.shown);
        f.splitter.SetBandType(type);
        const int start = f.splitter.BandRect().top();
        // The first mark lies 3 pixels after the start arrow's 10; its pixel 3 (and for the
        // lights 4) pixels from the edge. Netscape marks it white with the mark colour one pixel
        // down and across.
        const bool lights = type != TCuteBandType::cbtNetscape;
        const QPoint mark = lights ? QPoint(3, start + 13) : QPoint(4, start + 14);
        QImage image = f.handleImage();
        QCOMPARE(image.pixelColor(mark), rest);
        if (!lights)
            QCOMPARE(image.pixelColor(3, start + 13), QColor(Qt::white));
        // The start arrow's base lies away from the neighbour, its tip towards it.
        const QPoint baseTowardsNeighbour(2, start + 3), baseAway(4, start + 3);
        QCOMPARE(image.pixelColor(baseAway), rest);
        QVERIFY(image.pixelColor(baseTowardsNeighbour) != rest);

        // From somewhere else: a move to where the mouse already is reaches nobody.
        QTest::mouseMove(f.window(), QPoint(1, 1));
        QTest::mouseMove(f.window(), f.bandPoint());
        QTRY_VERIFY(f.splitter.Hot());
        QTRY_COMPARE(f.handleImage().pixelColor(mark), lit);

        f.clickBand();
        image = f.handleImage();
        QCOMPARE(image.pixelColor(baseTowardsNeighbour), lit);
        QVERIFY(image.pixelColor(baseAway) != lit);
    }

    // Without the band the handle is the platform's own.
    void noBandNoMarks()
    {
        SplitterFixture f(Qt::Horizontal, 0);
        QVERIFY(f.shown);
        f.splitter.SetBandVisible(false);
        const QImage image = f.handleImage();
        const int start = f.splitter.BandRect().top();
        QVERIFY(image.pixelColor(3, start + 13) != QColor(155, 103, 6));
        QVERIFY(image.pixelColor(4, start + 3) != QColor(155, 103, 6));
    }
};

QTEST_MAIN(CuteSplitterTest)
#include "cute_splitter_test.moc"
