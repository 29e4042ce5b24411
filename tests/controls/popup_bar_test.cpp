// The tool panel's pop-up bars: a bar lies across its panel, beside its own picture, and never
// covers another picture of the panel, on each of the four sides.

#include "config/color_scheme.h"
#include "controls/command_images.h"
#include "controls/popup_bar.h"

#include <QAction>
#include <QTest>

using namespace kavio;
using namespace kavio::qt;

class PopupBarTest : public QObject {
    Q_OBJECT

private slots:
    void barLiesAcrossItsPanel_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("orientation");
        QTest::newRow("right: a row to the left") << int(psRight) << int(Qt::Horizontal);
        QTest::newRow("left: a row to the right") << int(psLeft) << int(Qt::Horizontal);
        QTest::newRow("top: a column downwards") << int(psTop) << int(Qt::Vertical);
        QTest::newRow("bottom: a column upwards") << int(psBottom) << int(Qt::Vertical);
    }

    // Catches a bar laid along its panel (it covered the pictures after its own, which then
    // could not be reached), a bar on the wrong side of its picture, and one that sticks out.
    void barLiesAcrossItsPanel()
    {
        QFETCH(int, side);
        QFETCH(int, orientation);
        const QSize client(600, 400);
        const int offsets[] = {6, 32, 58, 84, 110};
        // The pictures as the panel lays them: 23 x 22, one pixel from the panel's edge.
        auto source = [&](int i) {
            switch (side) {
            case psRight: return QRect(client.width() - 24, 30 + offsets[i], 23, 22);
            case psLeft: return QRect(1, 30 + offsets[i], 23, 22);
            case psTop: return QRect(30 + offsets[i], 1, 22, 23);
            default: return QRect(30 + offsets[i], client.height() - 24, 22, 23);
            }
        };
        TColorScheme scheme;
        QWidget parent;
        parent.resize(client);
        for (int i = 0; i < 5; ++i) {
            TPopupBar bar(&parent, scheme);
            for (int b = 0; b < 5; ++b)
                bar.addAction(CommandImage(b), QStringLiteral("b"));
            QCOMPARE(int(PopupBarOrientation(side)), orientation);
            bar.setOrientation(PopupBarOrientation(side));
            bar.adjustSize();
            const QRect s = source(i);
            const QRect placed(PopupBarPosition(side, s, bar.size(), client), bar.size());
            QVERIFY2(QRect(QPoint(0, 0), client).contains(placed), "the bar sticks out");
            QVERIFY2(placed.intersects(s), "the bar is not at its picture");
            for (int other = 0; other < 5; ++other)
                QVERIFY2(other == i || !placed.intersects(source(other)),
                         qPrintable(QStringLiteral("bar %1 covers picture %2").arg(i).arg(other)));
            switch (side) {
            case psRight: QCOMPARE(placed.right(), s.right() - 10); break;
            case psLeft: QCOMPARE(placed.left(), s.left() + 10); break;
            case psTop: QCOMPARE(placed.top(), s.top() + 10); break;
            default: QCOMPARE(placed.bottom(), s.bottom() - 10); break;
            }
            if (orientation == Qt::Horizontal)
                QVERIFY(qAbs(placed.center().y() - s.center().y()) <= 1);
            else
                QVERIFY(qAbs(placed.center().x() - s.center().x()) <= 1);
        }
    }
};

QTEST_MAIN(PopupBarTest)
#include "popup_bar_test.moc"
