#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace kavio::qt {

// The frame part an area stands for.
enum class TResizePart {
    rpTitleBar,
    rpSizeNW,
    rpSizeN,
    rpSizeNE,
    rpSizeW,
    rpSizeE,
    rpSizeSW,
    rpSizeS,
    rpSizeSE,
    rpSizeBox,
    rpSysMenu,
    rpMinimize,
    rpMaximize,
    rpClose,
    rpVScroll,
    rpHScroll,
    rpBeep,
};

// The window edges a part resizes from; none for the parts that do not resize.
Qt::Edges ResizeEdges(TResizePart part);

// An area of the window that acts as a piece of its frame.
//
// Dragging with the left button on the title-bar part moves the window, on an edge, a corner or
// the size box (bottom-right) resizes it from there. The drag begins once the mouse has moved a
// few pixels with the button down, so that clicks and double clicks stay clicks. Then the
// window system's interactive move or resize is asked for, and where it declines (no window
// manager, the offscreen platform) the window follows the mouse until the button is released,
// never smaller than its minimum size. With a snap distance set, the title-bar part always
// moves the window by hand and puts each edge that comes within that distance of an edge of
// the screen's work area onto it.
//
// moveSizeStarted() and moveSizeFinished() enclose every move or resize, whoever runs it: the
// end of one the window manager runs is seen by asking the window system for the buttons,
// since the window manager holds the pointer and the window gets no release.
// A left click on the minimise, maximise or close part minimises the window, asks for the
// maximise toggle, or closes the window; the beep part beeps. The system-menu and scroll-bar
// parts only report. The right and middle buttons move nothing; a right click leaves the
// context-menu event to the window, so it opens the window's own menu.
//
// Presses on other widgets can be handed on with MouseDown / MouseUp / DblClick (the title
// label passes its mouse to the title bar this way); the move or resize then follows the mouse
// wherever it goes until the button is released.
class TSizeBox : public QWidget {
    Q_OBJECT
public:
    explicit TSizeBox(QWidget* parent = nullptr, TResizePart part = TResizePart::rpTitleBar);
    ~TSizeBox() override;

    TResizePart Part() const { return m_part; }
    // Also sets the part's mouse cursor.
    void SetPart(TResizePart part);

    // A picture drawn at the top left (a size grip, for example); none by default.
    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap& picture);

    // True from a left press on a moving or sizing part until its release, unless the window
    // system runs the move or resize: the window follows the mouse by hand.
    bool Following() const { return m_following; }
    // True from the start of a move or resize until its end (moveSizeStarted, moveSizeFinished).
    bool MovingOrSizing() const { return m_moveSize != TMoveSize::None; }

    // Pixels within which the title-bar part snaps the window's edges to the work area while
    // it moves; 0 (the default) moves the window through the window system without snapping.
    int SnapDistance() const { return m_snap; }
    void SetSnapDistance(int pixels) { m_snap = pixels; }

    void MouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void MouseUp(Qt::MouseButton button, const QPoint& globalPos);
    void DblClick();

signals:
    void mouseEntered();
    void mouseLeft();
    void pressed(Qt::MouseButton button, const QPoint& globalPos);
    void released(Qt::MouseButton button, const QPoint& globalPos);
    void doubleClicked();
    // A double click on the title-bar part or a click on the maximise part; the window decides
    // what its maximised state is.
    void maximizeToggleRequested();
    void moveSizeStarted();
    void moveSizeFinished();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TMoveSize { None, ByHand, BySystem };

    void startFollowing(const QPoint& globalPos);
    void beginMoveSize(const QPoint& globalPos);
    void follow(const QPoint& globalPos);
    void stopFollowing();
    void endMoveSize();
    void pollSystemMoveSize();

    TResizePart m_part = TResizePart::rpTitleBar;
    QPixmap m_picture;
    bool m_following = false;
    TMoveSize m_moveSize = TMoveSize::None;
    int m_snap = 0;
    QPoint m_pressPos;      // global
    QRect m_pressGeometry;  // the window's geometry at the press
    QTimer* m_systemPoll = nullptr;
};

}  // namespace kavio::qt
