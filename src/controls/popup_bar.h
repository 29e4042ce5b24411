#pragma once

#include <QSize>
#include <QToolBar>

namespace kavio {
struct TColorScheme;
}

namespace kavio::qt {

// The sides a tool panel docks on, in the order of the tool-bar position menu.
enum TPanelSide { psRight = 1, psBottom = 2, psLeft = 3, psTop = 4 };

// A pop-up bar lies across its panel: a row beside a panel on the left or right, a column by a
// panel on the top or bottom. Along the panel it would cover the panel's other pictures.
Qt::Orientation PopupBarOrientation(int side);

// Where a bar of `size` goes for its picture at `source` (both in the bar's parent, whose client
// area is `client`): it starts 10 pixels inside the picture's outer edge and opens towards the
// pad (to the right of a left panel, to the left of a right one, down from a top panel, up from
// a bottom one), centred on the picture across, and moved back inside the client area where it
// would stick out.
QPoint PopupBarPosition(int side, const QRect& source, const QSize& size, const QSize& client);

// A pop-up bar: the tool bar's area white (its captions black), its 6-pixel indent strip (left of a row, on top of a
// column) a gradient from the border colour to the title strip's start colour.
class TPopupBar : public QToolBar {
public:
    TPopupBar(QWidget* parent, const TColorScheme& scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TColorScheme& m_scheme;
};

}  // namespace kavio::qt
