#include "controls/size_rec.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace kavio::qt {

TSizeRec::TSizeRec(QWidget* form) : QObject(form), m_form(form)
{
    m_normalRect = form->geometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_maximumRect = screen->availableGeometry();
    form->installEventFilter(this);
}

void TSizeRec::SetFormState(TFormState state)
{
    if (state == m_state)
        return;
    if (state == TFormState::mfMaximize)
        m_normalRect = m_form->geometry();
    m_state = state;
    const QRect target = state == TFormState::mfMaximize ? m_maximumRect : m_normalRect;
    if (target.isValid())
        m_form->setGeometry(target);
}

QRect TSizeRec::NormalRect() const
{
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
    if (m_state == TFormState::mfMaximize && m_maximumRect.isValid() &&
        m_form->geometry() != m_maximumRect)
        m_form->setGeometry(m_maximumRect);
    return QObject::eventFilter(watched, event);
}

}  // namespace kavio::qt
