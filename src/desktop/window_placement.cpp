#include "desktop/window_placement.h"

#include <algorithm>
#include <cstdlib>

namespace kavio::qt {
namespace {

// The least part of the title strip that must show on a screen for the user to drag the window
// back: room for a press on each side of the page title.
constexpr int kGripWidth = 40;
constexpr int kGripHeight = 8;

// Exclusive right and bottom edges: a rectangle at x of width w ends at x + w.
int RightOf(const QRect& r) { return r.x() + r.width(); }
int BottomOf(const QRect& r) { return r.y() + r.height(); }

}  // namespace

QPoint CameWindowPosition(const QPoint& mouse, const QSize& size, const QRect& workArea)
{
    int x = mouse.x() - size.width() / 2;
    int y = mouse.y() - size.height() / 2;
    if (x < workArea.left())
        x = workArea.left();
    if (y < workArea.top())
        y = workArea.top();
    if (x + size.width() > RightOf(workArea))
        x = RightOf(workArea) - size.width();
    if (y + size.height() > BottomOf(workArea))
        y = BottomOf(workArea) - size.height();
    return {x, y};
}

QPoint WindowCentre(const QRect& bounds)
{
    return {bounds.x() + bounds.width() / 2, bounds.y() + bounds.height() / 2};
}

QPoint SnapToWorkArea(const QRect& bounds, const QRect& workArea, int distance)
{
    int x = bounds.x();
    int y = bounds.y();
    if (std::abs(RightOf(bounds) - RightOf(workArea)) <= distance)
        x = RightOf(workArea) - bounds.width();
    if (std::abs(bounds.x() - workArea.x()) <= distance)
        x = workArea.x();
    if (std::abs(BottomOf(bounds) - BottomOf(workArea)) <= distance)
        y = BottomOf(workArea) - bounds.height();
    if (std::abs(bounds.y() - workArea.y()) <= distance)
        y = workArea.y();
    return {x, y};
}

QRect BringOnScreen(const QRect& bounds, const QList<QRect>& screens, const QRect& primaryWorkArea,
                    int titleHeight)
{
    const QRect title(bounds.topLeft(), QSize(bounds.width(), titleHeight));
    for (const QRect& screen : screens) {
        const QRect shown = title.intersected(screen);
        if (shown.width() >= std::min(kGripWidth, bounds.width()) &&
            shown.height() >= std::min(kGripHeight, titleHeight))
            return bounds;
    }
    if (primaryWorkArea.isEmpty())
        return bounds;
    const QSize size = bounds.size().boundedTo(primaryWorkArea.size());
    const int x = std::clamp(bounds.x(), primaryWorkArea.left(), RightOf(primaryWorkArea) - size.width());
    const int y = std::clamp(bounds.y(), primaryWorkArea.top(), BottomOf(primaryWorkArea) - size.height());
    return {QPoint(x, y), size};
}

QPoint BesidePosition(const QRect& owner, const QSize& size, const QRect& workArea, int gap)
{
    QPoint at(owner.left() + (owner.width() - size.width()) / 2, owner.top() + (owner.height() - size.height()) / 2);
    // The room right and left of the owner, the gap left free.
    const int right = workArea.right() - owner.right() - gap;
    const int left = owner.left() - gap - workArea.left();
    if (right >= size.width())
        at = QPoint(owner.right() + 1 + gap, owner.top());
    else if (left >= size.width())
        at = QPoint(owner.left() - gap - size.width(), owner.top());
    // Short of room on both sides: on the roomier one, pushed into the work area over the owner's
    // edge, as long as it covers less than half of itself there.
    else if (std::max(right, left) >= size.width() / 2)
        at = right >= left ? QPoint(owner.right() + 1 + gap, owner.top())
                           : QPoint(owner.left() - gap - size.width(), owner.top());
    // Pushed in past the right and bottom edges first, so that a window larger than the work
    // area keeps its title bar and left edge on the screen.
    at.setX(std::max(workArea.left(), std::min(at.x(), workArea.left() + workArea.width() - size.width())));
    at.setY(std::max(workArea.top(), std::min(at.y(), workArea.top() + workArea.height() - size.height())));
    return at;
}

}  // namespace kavio::qt
