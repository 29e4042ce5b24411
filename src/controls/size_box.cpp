#include "controls/size_box.h"

#include "desktop/window_placement.h"
#include "desktop/window_system.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace kavio::qt {

namespace {

// How far the mouse goes with the button held before a press becomes a move or resize: a
// double click's jitter stays a double click.
constexpr int kDragStart = 3;

Qt::CursorShape cursorOf(TResizePart part)
{
    switch (part) {
    case TResizePart::rpSizeNW:
    case TResizePart::rpSizeSE: return Qt::SizeFDiagCursor;
    case TResizePart::rpSizeNE:
    case TResizePart::rpSizeSW: return Qt::SizeBDiagCursor;
    case TResizePart::rpSizeN:
    case TResizePart::rpSizeS: return Qt::SizeVerCursor;
    case TResizePart::rpSizeW:
    case TResizePart::rpSizeE: return Qt::SizeHorCursor;
    case TResizePart::rpSizeBox: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace

Qt::Edges ResizeEdges(TResizePart part)
{
    switch (part) {
    case TResizePart::rpSizeNW: return Qt::TopEdge | Qt::LeftEdge;
    case TResizePart::rpSizeN: return Qt::TopEdge;
    case TResizePart::rpSizeNE: return Qt::TopEdge | Qt::RightEdge;
    case TResizePart::rpSizeW: return Qt::LeftEdge;
    case TResizePart::rpSizeE: return Qt::RightEdge;
    case TResizePart::rpSizeSW: return Qt::BottomEdge | Qt::LeftEdge;
    case TResizePart::rpSizeS: return Qt::BottomEdge;
    case TResizePart::rpSizeSE:
    case TResizePart::rpSizeBox: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

TSizeBox::TSizeBox(QWidget* parent, TResizePart part) : QWidget(parent)
{
    SetPart(part);
}

TSizeBox::~TSizeBox()
{
    if (m_following)
        qApp->removeEventFilter(this);
}

void TSizeBox::SetPart(TResizePart part)
{
    m_part = part;
    setCursor(cursorOf(part));
}

void TSizeBox::SetPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void TSizeBox::MouseDown(Qt::MouseButton button, const QPoint& globalPos)
{
    emit pressed(button, globalPos);
    if (button != Qt::LeftButton)
        return;
    if (m_part == TResizePart::rpBeep) {
        QApplication::beep();
        return;
    }
    if (m_part != TResizePart::rpTitleBar && !ResizeEdges(m_part))
        return;
    startFollowing(globalPos);
}

void TSizeBox::MouseUp(Qt::MouseButton button, const QPoint& globalPos)
{
    if (m_following && button == Qt::LeftButton) {
        if (m_moveSize == TMoveSize::ByHand)
            follow(globalPos);
        stopFollowing();
    }
    emit released(button, globalPos);
    if (button != Qt::LeftButton || !rect().contains(mapFromGlobal(globalPos)))
        return;
    switch (m_part) {
    case TResizePart::rpMinimize: window()->showMinimized(); break;
    case TResizePart::rpMaximize: emit maximizeToggleRequested(); break;
    case TResizePart::rpClose: window()->close(); break;
    default: break;
    }
}

void TSizeBox::DblClick()
{
    stopFollowing();
    emit doubleClicked();
    if (m_part == TResizePart::rpTitleBar)
        emit maximizeToggleRequested();
}

// A press is only watched at first: the move or resize begins once the mouse has gone a few
// pixels with the button held.
void TSizeBox::startFollowing(const QPoint& globalPos)
{
    m_pressPos = globalPos;
    m_pressGeometry = window()->geometry();
    if (m_following)
        return;
    m_following = true;
    // The application filter sees the mouse wherever it goes, so a press handed on from another
    // widget is followed as well as one on this area.
    qApp->installEventFilter(this);
}

void TSizeBox::beginMoveSize(const QPoint& globalPos)
{
    const Qt::Edges edges = ResizeEdges(m_part);
    const bool snapping = !edges && m_snap > 0;
    QWindow* handle = window()->windowHandle();
    bool bySystem = false;
    if (handle && !snapping)
        bySystem = edges ? handle->startSystemResize(edges) : handle->startSystemMove();
    if (!bySystem) {
        m_moveSize = TMoveSize::ByHand;
        emit moveSizeStarted();
        follow(globalPos);
        return;
    }
    // The window manager has the pointer now; the button's release is asked for.
    m_following = false;
    qApp->removeEventFilter(this);
    m_moveSize = TMoveSize::BySystem;
    if (!m_systemPoll) {
        m_systemPoll = new QTimer(this);
        m_systemPoll->setInterval(30);
        connect(m_systemPoll, &QTimer::timeout, this, [this] { pollSystemMoveSize(); });
    }
    m_systemPoll->start();
    emit moveSizeStarted();
}

void TSizeBox::pollSystemMoveSize()
{
    if (!PointerButtonsDown())
        endMoveSize();
}

void TSizeBox::stopFollowing()
{
    if (!m_following)
        return;
    m_following = false;
    qApp->removeEventFilter(this);
    if (m_moveSize == TMoveSize::ByHand)
        endMoveSize();
}

void TSizeBox::endMoveSize()
{
    if (m_systemPoll)
        m_systemPoll->stop();
    if (m_moveSize == TMoveSize::None)
        return;
    m_moveSize = TMoveSize::None;
    emit moveSizeFinished();
}

void TSizeBox::follow(const QPoint& globalPos)
{
    QWidget* form = window();
    const QPoint delta = globalPos - m_pressPos;
    const Qt::Edges edges = ResizeEdges(m_part);
    if (!edges) {
        QPoint target = m_pressGeometry.topLeft() + delta;
        if (m_snap > 0) {
            const QScreen* screen = QGuiApplication::screenAt(globalPos);
            if (!screen)
                screen = form->screen();
            if (screen)
                target = SnapToWorkArea(QRect(target, form->size()), screen->availableGeometry(), m_snap);
        }
        form->move(target);
        return;
    }
    const QSize least = form->minimumSize().expandedTo(QSize(1, 1));
    const QSize most = form->maximumSize();
    const QRect& g = m_pressGeometry;
    int left = g.left();
    int top = g.top();
    int width = g.width();
    int height = g.height();
    const int right = g.left() + g.width();  // exclusive edges stay put when the other one moves
    const int bottom = g.top() + g.height();
    if (edges & Qt::LeftEdge) {
        width = std::clamp(g.width() - delta.x(), least.width(), std::max(least.width(), most.width()));
        left = right - width;
    } else if (edges & Qt::RightEdge) {
        width = std::clamp(g.width() + delta.x(), least.width(), std::max(least.width(), most.width()));
    }
    if (edges & Qt::TopEdge) {
        height = std::clamp(g.height() - delta.y(), least.height(),
                            std::max(least.height(), most.height()));
        top = bottom - height;
    } else if (edges & Qt::BottomEdge) {
        height = std::clamp(g.height() + delta.y(), least.height(),
                            std::max(least.height(), most.height()));
    }
    form->setGeometry(left, top, width, height);
}

bool TSizeBox::eventFilter(QObject* watched, QEvent* event)
{
    // Each mouse event reaches the application filter once for the window and once for the
    // widget; only the widget's copy counts.
    if (!m_following || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->globalPosition().toPoint();
        if (!(mouse->buttons() & Qt::LeftButton))
            stopFollowing();  // the release went somewhere we never saw
        else if (m_moveSize == TMoveSize::ByHand)
            follow(pos);
        else if ((pos - m_pressPos).manhattanLength() >= kDragStart)
            beginMoveSize(pos);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (m_moveSize == TMoveSize::ByHand)
                follow(mouse->globalPosition().toPoint());
            stopFollowing();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSizeBox::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void TSizeBox::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit mouseLeft();
}

void TSizeBox::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    MouseDown(event->button(), event->globalPosition().toPoint());
}

void TSizeBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    MouseUp(event->button(), event->globalPosition().toPoint());
}

void TSizeBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        DblClick();
    else
        MouseDown(event->button(), event->globalPosition().toPoint());
}

void TSizeBox::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

}  // namespace kavio::qt
