/*
 * Paints a clickable band over the middle handle of a two-widget splitter, and turns a click on
 * that band into collapsing or restoring a chosen neighbour widget. TCuteSplitter holds the band's
 * look, the neighbour and the collapse bookkeeping: the remembered size and the floor.
 * createHandle makes every handle a TCuteSplitterHandle, which passes painting and mouse events
 * back to its splitter through Cute(). The lit state lives in the splitter (m_hot), while the
 * saved cursor and the press position live in the handle; Track and leaveEvent keep the two in
 * step. Only handle(1) carries the band.
 */
#include "controls/cute_splitter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace kavio::qt {
namespace {

constexpr int kArrowLength = 5;  // along the band
constexpr int kArrowDepth = 3;   // across it
constexpr int kArrowRoom = 10;   // the band's length an arrow takes
// The distance along the band from one mark to the next.
constexpr int kMarkStep = 3;
constexpr int kMarkInset = 3;    // from the start of the band, and from the splitter's edge
// A mark area shorter than this after the arrows take their room draws no marks at all.
constexpr int kLeastMarkLength = 7;

// Positions on a handle, counted along the band and across the handle, whichever way the
// handle lies.
struct TAxes {
    bool vertical;  // the handle stands upright (the widgets are side by side)
    // Maps a position along and across the band to the handle's x and y. On an upright handle
    // At(5, 2) is the point (2, 5); on a lying one it is (5, 2). Span does the same for
    // rectangles.
    QPoint At(int along, int across) const { return vertical ? QPoint(across, along) : QPoint(along, across); }
    QRect Span(int along, int length, int across, int depth) const
    {
        return vertical ? QRect(across, along, depth, length) : QRect(along, across, length, depth);
    }
};

}  // namespace

// TCuteSplitter

TCuteSplitter::TCuteSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setHandleWidth(kDefaultThickness);
}

void TCuteSplitter::SetBandType(TCuteBandType type)
{
    m_bandType = type;
    if (QSplitterHandle* handle = BandHandle())
        handle->update();
}

void TCuteSplitter::SetBandVisible(bool visible)
{
    m_bandVisible = visible;
    // Hiding the band clears the lit flag, so a band shown again later does not start lit.
    if (!visible)
        SetHot(false);
    if (QSplitterHandle* handle = BandHandle())
        handle->update();
}

void TCuteSplitter::SetBandWidth(int pixels)
{
    // Negative widths become 0. That gives an empty BandRect, so nothing is painted and InBand
    // never matches.
    m_bandWidth = std::max(0, pixels);
    if (QSplitterHandle* handle = BandHandle())
        handle->update();
}

void TCuteSplitter::SetNeighbour(QWidget* neighbour)
{
    m_neighbour = neighbour;
    // A new neighbour starts with nothing to give back: m_remembered 0 makes a restoring click
    // return early. The floor starts at the MinSize in force now.
    m_remembered = 0;
    m_floor = m_minSize;
}

QSplitterHandle* TCuteSplitter::BandHandle() const
{
    // handle(1) sits between widgets 0 and 1. QSplitter keeps handle(0), the one before the first
    // widget, hidden.
    return count() >= 2 ? handle(1) : nullptr;
}

QRect TCuteSplitter::BandRect() const
{
    const QSplitterHandle* band = BandHandle();
    if (!band)
        return {};
    const QRect all = band->rect();
    // A Horizontal splitter puts its widgets side by side, so its handles stand upright and the
    // band runs along their height.
    const bool vertical = orientation() == Qt::Horizontal;
    const int length = vertical ? all.height() : all.width();
    if (m_bandWidth >= length)
        return all;
    // Centres the band. Example: a handle 400 long with BandWidth 118 gives start 141, so the band
    // covers 141 to 258.
    const int start = (length - m_bandWidth) / 2;
    return vertical ? QRect(0, start, all.width(), m_bandWidth) : QRect(start, 0, m_bandWidth, all.height());
}

int TCuteSplitter::NeighbourSize() const
{
    // Gives -1 when there is no neighbour or it is no longer one of the splitter's widgets.
    // value() guards against an index past sizes().
    const int index = m_neighbour ? indexOf(m_neighbour) : -1;
    if (index < 0)
        return -1;
    return sizes().value(index, -1);
}

bool TCuteSplitter::Collapsed() const
{
    const int size = NeighbourSize();
    // Compares with the larger of MinSize and the floor. A neighbour whose own least size stopped
    // it above MinSize therefore still counts as collapsed. A drag down to that size counts too.
    return size >= 0 && size <= std::max(m_minSize, m_floor);
}

void TCuteSplitter::BandClick()
{
    const int index = m_neighbour ? indexOf(m_neighbour) : -1;
    // Acts only with exactly two widgets and a visible neighbour. s then has two entries, and 1 −
    // index is the other widget.
    if (index < 0 || count() != 2 || m_neighbour->isHidden())
        return;
    QList<int> s = sizes();
    // The total is kept: the other widget gets whatever the neighbour gives up or takes back.
    const int total = s[0] + s[1];
    const bool collapse = !Collapsed();
    if (collapse) {
        m_remembered = s[index];
        s[index] = m_minSize;
    } else {
        // m_remembered is set only by a collapsing click. A neighbour that was dragged shut before
        // any click has nothing to get back, so the click does nothing.
        if (m_remembered <= std::max(m_minSize, m_floor))
            return;
        s[index] = m_remembered;
    }
    // Example: total 500, neighbour at index 0, remembered 200 gives {200, 300}. If the remembered
    // size is more than the total, the other side is clamped to 0.
    s[1 - index] = std::max(0, total - s[index]);
    setSizes(s);
    // The neighbour may not get as small as asked (a least size of its own): what it got counts
    // as collapsed from now on.
    if (collapse)
        m_floor = std::max(m_minSize, sizes().value(index));
    if (QSplitterHandle* handle = BandHandle())
        handle->update();
    emit bandClicked();
}

TCuteSplitter::TBandColors TCuteSplitter::BandColors(bool hot) const
{
    const QColor splitter = palette().color(QPalette::Window);
    // cbtNormal and cbtJust take their mark colour from the palette, and the LED and Netscape
    // looks use fixed colours. The hot flag chooses the lit mark colour, or for Netscape the lit
    // background.
    switch (m_bandType) {
    case TCuteBandType::cbtNormal:
        return {palette().color(hot ? QPalette::Highlight : QPalette::ButtonText), splitter};
    case TCuteBandType::cbtNetscape:
        return {QColor(47, 48, 96), hot ? QColor(207, 200, 255) : splitter};
    case TCuteBandType::cbtJust:
        return {palette().color(QPalette::Dark), splitter};
    case TCuteBandType::cbtOrangeLED:
        return {hot ? QColor(255, 128, 64) : QColor(155, 103, 6), splitter};
    case TCuteBandType::cbtGreenLED:
        return {hot ? QColor(0, 255, 0) : QColor(0, 128, 0), splitter};
    case TCuteBandType::cbtBlueLED:
        return {hot ? QColor(0, 255, 255) : QColor(0, 0, 128), splitter};
    }
    // Reached only by a value outside the enumeration.
    return {palette().color(QPalette::ButtonText), splitter};
}

QSplitterHandle* TCuteSplitter::createHandle()
{
    // Every handle, including the hidden handle(0), is a TCuteSplitterHandle; each one checks that
    // it is the band handle before painting or clicking.
    return new TCuteSplitterHandle(orientation(), this);
}

void TCuteSplitter::SetHot(bool hot)
{
    // Repaints only on a real change, since Track calls this on every hover transition.
    if (hot == m_hot)
        return;
    m_hot = hot;
    if (QSplitterHandle* handle = BandHandle())
        handle->update();
}

void TCuteSplitter::PaintBand(QPainter& painter, const QSplitterHandle& handle) const
{
    const QRect band = BandRect();
    if (band.isEmpty())
        return;
    const TAxes axes{orientation() == Qt::Horizontal};
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const TBandColors colors = BandColors(m_hot);
    const int start = axes.vertical ? band.top() : band.left();
    const int length = axes.vertical ? band.height() : band.width();
    // The handle's thickness across the band, used to centre the arrows.
    const int thickness = axes.vertical ? handle.width() : handle.height();

    // The frame: a shadow line up the start side and along the top, then a raised frame one
    // pixel in, filled with the band's background.
    painter.setPen(shadow);
    painter.drawLine(band.bottomLeft(), band.topLeft());
    painter.drawLine(band.topLeft(), band.topRight());
    // The inner rectangle sits one pixel in from the top and left and shares the band's right and
    // bottom edges. It gets a light top-left bevel and a shadow bottom-right bevel, and the rest
    // is filled.
    const QRect inner = band.adjusted(1, 1, 0, 0);
    if (inner.width() > 0 && inner.height() > 0) {
        painter.fillRect(QRect(inner.left(), inner.top(), inner.width(), 1), light);
        painter.fillRect(QRect(inner.left(), inner.top(), 1, inner.height()), light);
        painter.fillRect(QRect(inner.left(), inner.bottom(), inner.width(), 1), shadow);
        painter.fillRect(QRect(inner.right(), inner.top(), 1, inner.height()), shadow);
        painter.fillRect(inner.adjusted(1, 1, -1, -1), colors.Background);
    }

    // The arrows point at the neighbour while it is open and away from it while collapsed.
    const int index = m_neighbour ? indexOf(m_neighbour) : 1;
    const bool towardsStart = (index == 0) != Collapsed();
    auto arrow = [&](int along) {
        // Centres the arrow across the handle. Example: thickness 7, depth 3 gives across 2, so
        // the arrow spans 2 to 4 with its tip at 2 when it points towards the start.
        const int across = std::max(0, (thickness - kArrowDepth) / 2);
        const int tip = towardsStart ? across : across + kArrowDepth - 1;
        const int base = towardsStart ? across + kArrowDepth - 1 : across;
        // The base is kArrowLength long, and the tip lies across from its middle: for along a the
        // base runs a to a+4 and the tip is at a+2.
        const QPolygon triangle{axes.At(along, base), axes.At(along + kArrowLength - 1, base),
                                axes.At(along + kArrowLength / 2, tip)};
        painter.setPen(colors.Mark);
        painter.setBrush(colors.Mark);
        painter.drawPolygon(triangle);
    };
    int markStart = start;
    int markLength = length;
    // A band longer than 13 gets a start arrow, and one longer than 24 also gets an end arrow;
    // each arrow takes kArrowRoom from the marks. Example: 118 leaves marks 98 long, starting 10
    // in.
    if (m_bandWidth > 13) {
        arrow(start + kMarkInset);
        markStart += kArrowRoom;
        markLength -= kArrowRoom;
    }
    if (m_bandWidth > 24) {
        arrow(start + length - kMarkInset - kArrowLength);
        markLength -= kArrowRoom;
    }
    if (markLength < kLeastMarkLength)
        return;

    const int first = markStart + kMarkInset;
    if (m_bandType == TCuteBandType::cbtNormal) {
        // The normal look draws one groove: a light line and a shadow line, kMarkInset and
        // kMarkInset+1 across.
        const int last = markStart + markLength - kMarkInset;
        painter.setPen(light);
        painter.drawLine(axes.At(first, kMarkInset), axes.At(last, kMarkInset));
        painter.setPen(shadow);
        painter.drawLine(axes.At(first, kMarkInset + 1), axes.At(last, kMarkInset + 1));
        return;
    }
    // Example: markLength 98 gives (98 − 6)/3 + 1 = 31 marks, 3 apart. They run from markStart+3
    // to markStart+93.
    const int marks = (markLength - 6) / kMarkStep + 1;
    for (int i = 0; i < marks; ++i) {
        const int along = first + i * kMarkStep;
        switch (m_bandType) {
        case TCuteBandType::cbtNetscape:
            // Netscape draws a white dot with a mark-coloured dot one step along and across.
            painter.fillRect(axes.Span(along, 1, kMarkInset, 1), Qt::white);
            painter.fillRect(axes.Span(along + 1, 1, kMarkInset + 1, 1), colors.Mark);
            break;
        case TCuteBandType::cbtJust:
            painter.fillRect(axes.Span(along, 1, kMarkInset, 1), light);
            painter.fillRect(axes.Span(along + 1, 1, kMarkInset + 1, 1), shadow);
            break;
        default:  // the lights
            // The LED looks draw a 2 × 2 square for each mark.
            painter.fillRect(axes.Span(along, 2, kMarkInset, 2), colors.Mark);
            break;
        }
    }
}

// TCuteSplitterHandle

TCuteSplitterHandle::TCuteSplitterHandle(Qt::Orientation orientation, TCuteSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
    // Tracking delivers moves with no button held, which is how Track lights the band on hover.
    setMouseTracking(true);
}

bool TCuteSplitterHandle::InBand(const QPoint& pos) const
{
    // False for every handle but the band handle, and for any point while the band is hidden.
    return Cute()->BandVisible() && Cute()->BandHandle() == this && Cute()->BandRect().contains(pos);
}

// Over the band the pointer is an arrow (the band is a button); elsewhere the handle's own
// cursor says it can be dragged.
void TCuteSplitterHandle::Track(const QPoint& pos)
{
    const bool hot = InBand(pos);
    if (hot == Cute()->Hot())
        return;
    if (hot) {
        // Keeps the handle's drag cursor so that leaving the band, or the handle, puts it back.
        m_savedCursor = cursor();
        setCursor(Qt::ArrowCursor);
    } else {
        setCursor(m_savedCursor);
    }
    Cute()->SetHot(hot);
}

void TCuteSplitterHandle::paintEvent(QPaintEvent* event)
{
    QSplitterHandle::paintEvent(event);
    // The platform handle is painted first and the band on top; other handles stay plain.
    if (!Cute()->BandVisible() || Cute()->BandHandle() != this)
        return;
    QPainter painter(this);
    Cute()->PaintBand(painter, *this);
}

void TCuteSplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    // While the left button drags the handle the lit state is left alone, so the cursor does not
    // change mid-drag.
    if (!(event->buttons() & Qt::LeftButton))
        Track(event->position().toPoint());
    QSplitterHandle::mouseMoveEvent(event);
}

void TCuteSplitterHandle::mousePressEvent(QMouseEvent* event)
{
    // Both the press position and whether the press landed on the band are kept for the release
    // test.
    m_pressedInBand = event->button() == Qt::LeftButton && InBand(event->position().toPoint());
    m_pressPos = event->position().toPoint();
    QSplitterHandle::mousePressEvent(event);
}

// A press and release on the band without a drag between them is a click on the band.
void TCuteSplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    QSplitterHandle::mouseReleaseEvent(event);
    // A release counts as a click only if the left button comes up less than the drag distance
    // from where it went down on the band. A real drag moves the handle instead.
    const bool click = m_pressedInBand && event->button() == Qt::LeftButton &&
                       (event->position().toPoint() - m_pressPos).manhattanLength() <
                           QApplication::startDragDistance();
    // Reset before BandClick, so no later release can reuse this press.
    m_pressedInBand = false;
    if (click)
        Cute()->BandClick();
    // Repaints whether or not the click acted, since BandClick may return early without updating.
    update();
}

void TCuteSplitterHandle::leaveEvent(QEvent* event)
{
    QSplitterHandle::leaveEvent(event);
    // Leaving the handle while lit puts back the saved cursor and clears the lit state; a leave
    // while unlit changes nothing.
    if (Cute()->Hot()) {
        setCursor(m_savedCursor);
        Cute()->SetHot(false);
    }
}

}  // namespace kavio::qt
