/*
 * Supplies the custom window-frame pieces. TSizeBox areas move, resize, minimise, maximise or
 * close their window. TSizeRec pins a maximised form to a given rectangle and remembers its normal
 * one. The rest are a title label that draws a shortened title with an optional shadow, a bevelled
 * panel, an image and a panel that report hovering, and an icon-only tool button. A TSizeBox press
 * only starts watching: an application-wide event filter follows the mouse, and after kDragStart
 * pixels the box asks the window system to move or resize, or else moves the window itself. A move
 * or resize run by the system is ended by a timer that polls until no pointer button is down.
 */
#include "controls/frame_controls.h"

#include "controls/command_images.h"

#include "desktop/window_placement.h"
#include "desktop/window_system.h"

#include <QAction>
#include <QActionEvent>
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
    // The cursor shows which edges a part drags. Title bar, buttons and anything else get the
    // plain arrow.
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

// Frame3D's layout: the top row and left column in `topLeft`, then the right column and the
// bottom row (corners included) in `bottomRight`, `width` times, each ring inside the last.
void drawBevel(QPainter& painter, QRect& rect, int width, const QColor& topLeft,
               const QColor& bottomRight)
{
    // On each ring the top row and left column stop one pixel short, and the right column and
    // bottom row run full length. The rectangle is passed by reference and shrinks one pixel per
    // ring, so the caller goes on drawing inside it. Example: 12 × 12 with width 1 leaves 10 × 10.
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), topLeft);
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
}

}  // namespace

Qt::Edges ResizeEdges(TResizePart part)
{
    // The size box resizes like the bottom-right corner. Parts with no edges give an empty set,
    // which callers read as a move or as no drag.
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

// TSizeBox

TSizeBox::TSizeBox(QWidget* parent, TResizePart part) : QWidget(parent)
{
    SetPart(part);
}

TSizeBox::~TSizeBox()
{
    // Takes off the application filter installed by startFollowing when a follow is still open.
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
    // pressed is emitted for every button before any part-specific handling.
    emit pressed(button, globalPos);
    if (button != Qt::LeftButton)
        return;
    if (m_part == TResizePart::rpBeep) {
        QApplication::beep();
        return;
    }
    // Only the title bar and the edge parts follow the mouse. Button parts such as rpClose act on
    // release instead.
    if (m_part != TResizePart::rpTitleBar && !ResizeEdges(m_part))
        return;
    startFollowing(globalPos);
}

void TSizeBox::MouseUp(Qt::MouseButton button, const QPoint& globalPos)
{
    // A move or resize done by hand takes the final position before it ends.
    if (m_following && button == Qt::LeftButton) {
        if (m_moveSize == TMoveSize::ByHand)
            follow(globalPos);
        stopFollowing();
    }
    emit released(button, globalPos);
    // Button parts act only if released inside their own area, as a push button does; releasing
    // elsewhere cancels.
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
    // Ends any follow first, so the second press of a double click does not turn into a move.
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
    // The press point and window geometry are taken again on every press, even while already
    // following; follow measures from them.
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
    // Snapping applies only to moves with m_snap above 0. Such moves skip the system move so that
    // follow can snap each position.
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
    // PointerButtonsDown reporting no button ends the system move or resize.
    if (!PointerButtonsDown())
        endMoveSize();
}

void TSizeBox::stopFollowing()
{
    if (!m_following)
        return;
    m_following = false;
    qApp->removeEventFilter(this);
    // A system-run move stays open here; only the poll ends it.
    if (m_moveSize == TMoveSize::ByHand)
        endMoveSize();
}

void TSizeBox::endMoveSize()
{
    // The timer is stopped first. With no move or resize open, nothing is emitted.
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
        // Example: window at (50, 40) pressed at (100, 100); the mouse at (130, 90) moves it to
        // (80, 30). It then goes through SnapToWorkArea with the available area of the screen
        // under the pointer.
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
    // The least size is at least 1 × 1, and the clamp's upper bound is never below it, so
    // std::clamp always gets low ≤ high.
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
        // The right edge stays fixed. Example: (100, 100, 400, 300) dragged 50 right gives width
        // 350 and left 150; with a least width of 380 it gives width 380 and left 120.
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
        // Without the left button a follow stops. A move done by hand tracks each event; otherwise
        // the move starts once the mouse has gone kDragStart, for example a step of (2, 1), whose
        // Manhattan length 3 reaches it.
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
    // Returns the base result, so the filter only watches and does not consume the mouse events it
    // sees.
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
    // Accepted so presses on the box do not pass on to its parent.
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
    // A double click with another button counts as a press, so that press is not lost.
    if (event->button() == Qt::LeftButton)
        DblClick();
    else
        MouseDown(event->button(), event->globalPosition().toPoint());
}

void TSizeBox::paintEvent(QPaintEvent*)
{
    // With no picture the box paints nothing and stays see-through.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

// TSizeRec

TSizeRec::TSizeRec(QWidget* form) : QObject(form), m_form(form)
{
    // The normal rectangle starts as the form's geometry now, and the maximised one as the primary
    // screen's available area.
    m_normalRect = form->geometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_maximumRect = screen->availableGeometry();
    form->installEventFilter(this);
}

void TSizeRec::SetFormState(TFormState state)
{
    if (state == m_state)
        return;
    // Entering the maximised state saves the current geometry as the rectangle to return to.
    if (state == TFormState::mfMaximize)
        m_normalRect = m_form->geometry();
    m_state = state;
    const QRect target = state == TFormState::mfMaximize ? m_maximumRect : m_normalRect;
    // An invalid target, such as no screen found, leaves the geometry alone.
    if (target.isValid())
        m_form->setGeometry(target);
}

QRect TSizeRec::NormalRect() const
{
    // In the normal state the live geometry is the normal rectangle.
    return m_state == TFormState::mfNormal ? m_form->geometry() : m_normalRect;
}

void TSizeRec::SetMaximumRect(const QRect& rect)
{
    m_maximumRect = rect;
    if (m_state == TFormState::mfMaximize && rect.isValid())
        m_form->setGeometry(m_maximumRect);
}

bool TSizeRec::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_form || (event->type() != QEvent::Move && event->type() != QEvent::Resize))
        return QObject::eventFilter(watched, event);
    // While maximised, any move or resize is undone by pinning the form back. The inequality check
    // lets the events from that setGeometry pass without another call.
    if (m_state == TFormState::mfMaximize && m_maximumRect.isValid() &&
        m_form->geometry() != m_maximumRect)
        m_form->setGeometry(m_maximumRect);
    return QObject::eventFilter(watched, event);
}

// TTitleLabel

namespace {
constexpr int kTitleFlags = Qt::AlignVCenter | Qt::TextSingleLine;
}

TTitleLabel::TTitleLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TTitleLabel::SetShadowColor(const QColor& color)
{
    m_shadowColor = color;
    update();
}

void TTitleLabel::SetShadowOffsetX(int pixels)
{
    m_shadowX = pixels;
    update();
}

void TTitleLabel::SetShadowOffsetY(int pixels)
{
    m_shadowY = pixels;
    update();
}

QString TTitleLabel::ShownText() const
{
    // Shortens the title to the contents width with ShortenText, using the Word ellipsis kind; the
    // shadow and the text both draw this result.
    return ShortenText(text(), fontMetrics(), contentsRect().width(), TEllipsisKind::Word);
}

QSize TTitleLabel::minimumSizeHint() const
{
    // The title shortens itself, so it must not hold the title bar wide.
    return QSize(0, fontMetrics().height());
}

void TTitleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = contentsRect();
    // The label's horizontal alignment is kept; the text is always vertically centred on a single
    // line.
    const int flags = int(alignment() & Qt::AlignHorizontal_Mask) | kTitleFlags;
    const QString shown = ShownText();
    // The shadow is drawn only for a valid colour, and first, so the text covers it.
    if (m_shadowColor.isValid()) {
        painter.setPen(m_shadowColor);
        painter.drawText(area.translated(m_shadowX, m_shadowY), flags, shown);
    }
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, flags, shown);
}

// TBorderdPanel

TBorderdPanel::TBorderdPanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    // The border colour starts as the palette's shadow colour.
    m_borderColor = palette().color(QPalette::Shadow);
    bevelsChanged();
}

void TBorderdPanel::SetBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

void TBorderdPanel::SetBevelOuter(TBevelKind kind)
{
    m_outer = kind;
    bevelsChanged();
}

void TBorderdPanel::SetBevelInner(TBevelKind kind)
{
    m_inner = kind;
    bevelsChanged();
}

void TBorderdPanel::SetBevelWidth(int pixels)
{
    // Widths below 1 become 1.
    m_bevelWidth = std::max(1, pixels);
    bevelsChanged();
}

int TBorderdPanel::BevelSpace() const
{
    // Example: raised outer and lowered inner at width 2 give a 4-pixel margin on every side.
    return (m_outer != TBevelKind::None ? m_bevelWidth : 0) +
           (m_inner != TBevelKind::None ? m_bevelWidth : 0);
}

void TBorderdPanel::bevelsChanged()
{
    const int space = BevelSpace();
    setContentsMargins(space, space, space, space);
    update();
}

void TBorderdPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    QRect ring = rect();
    // The outer ring is drawn first; drawBevel shrinks ring, so the inner one lands just inside
    // it.
    for (TBevelKind kind : {m_outer, m_inner}) {
        switch (kind) {
        case TBevelKind::None: break;
        // Lowered draws shadow at the top-left and light at the bottom-right, Raised the reverse,
        // and Space draws the border colour on all sides.
        case TBevelKind::Lowered: drawBevel(painter, ring, m_bevelWidth, shadow, highlight); break;
        case TBevelKind::Raised: drawBevel(painter, ring, m_bevelWidth, highlight, shadow); break;
        case TBevelKind::Space:
            drawBevel(painter, ring, m_bevelWidth, m_borderColor, m_borderColor);
            break;
        }
    }
}

// THoverdImage, THoverdPanel

THoverdImage::THoverdImage(QWidget* parent) : QLabel(parent) {}

void THoverdImage::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    emit mouseEntered();
}

void THoverdImage::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    emit mouseLeft();
}

THoverdPanel::THoverdPanel(QWidget* parent) : QFrame(parent) {}

void THoverdPanel::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
    emit mouseEntered();
}

void THoverdPanel::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    emit mouseLeft();
}

// TNoCaptiondSpeedBtn

TNoCaptiondSpeedBtn::TNoCaptiondSpeedBtn(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSize, kSize);
    // 12 × 12 matches the size of the title-button pictures.
    setIconSize(QSize(12, 12));
}

void TNoCaptiondSpeedBtn::setDefaultAction(QAction* action)
{
    QToolButton::setDefaultAction(action);
    // setDefaultAction copies the action's caption, so it is cleared straight away; the status tip
    // is copied so hovering still shows it.
    dropCaption();
}

void TNoCaptiondSpeedBtn::dropCaption()
{
    if (!text().isEmpty())
        setText(QString());
    if (QAction* action = defaultAction())
        setStatusTip(action->statusTip());
}

void TNoCaptiondSpeedBtn::actionEvent(QActionEvent* event)
{
    // QToolButton copies the action's caption again whenever the action changes.
    QToolButton::actionEvent(event);
    // Only changes to the default action matter here.
    if (event->type() == QEvent::ActionChanged && event->action() == defaultAction())
        dropCaption();
}

void TNoCaptiondSpeedBtn::SetLightInk(bool on)
{
    if (on == m_lightInk)
        return;
    m_lightInk = on;
    update();
}

void TNoCaptiondSpeedBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A pressed or checked button draws sunken, one under the mouse draws raised, and otherwise no
    // frame is drawn.
    const bool sunken = isDown() || isChecked();
    const bool hot = isEnabled() && underMouse();
    QRect frame = rect();
    if (sunken)
        drawBevel(painter, frame, 1, palette().color(QPalette::Dark), palette().color(QPalette::Light));
    else if (hot)
        drawBevel(painter, frame, 1, palette().color(QPalette::Light), palette().color(QPalette::Dark));

    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : hot ? QIcon::Active : QIcon::Normal;
    const qreal ratio = devicePixelRatioF();
    QPixmap picture = icon().pixmap(iconSize(), ratio, mode, isChecked() ? QIcon::On : QIcon::Off);
    if (picture.isNull())
        return;
    // Light ink is applied to the finished pixmap, so each icon mode and state gets it.
    if (m_lightInk)
        picture = WithLightInk(picture);
    // The drawn size is in logical pixels: a 24 × 24 pixmap at ratio 2 is 12 × 12. It is centred,
    // and shifted one pixel down and right when sunken.
    const QSize size = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
    QPoint at((width() - size.width()) / 2, (height() - size.height()) / 2);
    if (sunken)
        at += QPoint(1, 1);
    painter.drawPixmap(at, picture);
}

}  // namespace kavio::qt
