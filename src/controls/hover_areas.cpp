/*
 * Turns the mouse entering and leaving a label or a frame into mouseEntered and mouseLeft signals,
 * each sent after the base class has handled the event.
 */
#include "controls/hover_areas.h"

#include <QEnterEvent>

namespace kavio::qt {

THoverdImage::THoverdImage(QWidget* parent) : QLabel(parent) {}

void THoverdImage::enterEvent(QEnterEvent* event)
{
    // The base handler runs first, so the label's own enter handling is kept.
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

}  // namespace kavio::qt
