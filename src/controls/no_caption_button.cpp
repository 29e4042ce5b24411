#include "controls/no_caption_button.h"

#include "controls/bevel.h"
#include "controls/command_images.h"

#include <QAction>
#include <QActionEvent>
#include <QIcon>
#include <QPainter>

namespace kavio::qt {

TNoCaptiondSpeedBtn::TNoCaptiondSpeedBtn(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSize, kSize);
    setIconSize(QSize(12, 12));
}

void TNoCaptiondSpeedBtn::setDefaultAction(QAction* action)
{
    QToolButton::setDefaultAction(action);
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
    const bool sunken = isDown() || isChecked();
    const bool hot = isEnabled() && underMouse();
    QRect frame = rect();
    if (sunken)
        DrawBevel(painter, frame, 1, palette().color(QPalette::Dark), palette().color(QPalette::Light));
    else if (hot)
        DrawBevel(painter, frame, 1, palette().color(QPalette::Light), palette().color(QPalette::Dark));

    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : hot ? QIcon::Active : QIcon::Normal;
    const qreal ratio = devicePixelRatioF();
    QPixmap picture = icon().pixmap(iconSize(), ratio, mode, isChecked() ? QIcon::On : QIcon::Off);
    if (picture.isNull())
        return;
    if (m_lightInk)
        picture = WithLightInk(picture);
    const QSize size = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
    QPoint at((width() - size.width()) / 2, (height() - size.height()) / 2);
    if (sunken)
        at += QPoint(1, 1);
    painter.drawPixmap(at, picture);
}

}  // namespace kavio::qt
