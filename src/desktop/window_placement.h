#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window goes when it is fetched to the mouse, dragged near the edges of the
// screen, or started with bounds from another screen arrangement. Plain geometry, so that each
// rule is tested without a screen.
namespace kavio::qt {

// The top-left corner for a window of `size` centred on `mouse` (integer halves), then kept in
// `workArea`: pushed right and down past its left and top edges first, then left and up past
// its right and bottom edges, so that a window larger than the work area ends on its right and
// bottom edges.
QPoint CameWindowPosition(const QPoint& mouse, const QSize& size, const QRect& workArea);

// The point the mouse jumps to: the middle of the window's bounds (integer halves).
QPoint WindowCentre(const QRect& bounds);

// How close, in pixels, a dragged window's edge comes to an edge of the work area before it
// snaps onto it.
constexpr int kScreenSnapDistance = 10;

// The top-left corner for a window dragged to `bounds`: each edge of the window that lies
// within `distance` of the same edge of `workArea` (inside or outside it) is put on that edge;
// the left and top edges win over the right and bottom ones. The size never changes.
QPoint SnapToWorkArea(const QRect& bounds, const QRect& workArea, int distance = kScreenSnapDistance);

// The top-left corner for a window of `size` that must leave `owner` in view (a dialog whose
// matter the owner shows: a live preview, the page a search opens): right of the owner where
// the work area has the room, else left of it, `gap` pixels from it, its top level with the
// owner's. Where neither side has all the room, it goes on the roomier side pushed back into
// the work area over the owner's edge, as long as at least half of it lies beside the owner;
// else over the owner, centred. The window is kept in `workArea` in every case. Sizes and
// bounds count the window manager's frames.
QPoint BesidePosition(const QRect& owner, const QSize& size, const QRect& workArea, int gap);

// Stored bounds for a window, checked against the screens there are now. Bounds whose title
// strip (the top `titleHeight` rows) shows on some screen by at least a grip's worth stay as
// they are; otherwise (a screen that was unplugged, a smaller screen) the window keeps its
// size, no larger than `primaryWorkArea`, and is moved the least distance into
// `primaryWorkArea`.
QRect BringOnScreen(const QRect& bounds, const QList<QRect>& screens, const QRect& primaryWorkArea,
                    int titleHeight);

}  // namespace kavio::qt
