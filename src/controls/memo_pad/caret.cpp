// The caret's blinking. The editor component blinks the caret for as long as the pad has the
// focus, which wakes the program twice a second for ever; the pad lets it blink while the user
// works and makes it rest — shown, steady, with no timer — after a pause in input, as the
// desktop's own text fields do.

#include "controls/memo_pad/memo_pad.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>

namespace kavio::qt {

void TEditorExMain::setUpCaretRest()
{
    m_caretRest = new QTimer(this);
    m_caretRest->setSingleShot(true);
    connect(m_caretRest, &QTimer::timeout, this, [this] { caretRestDue(); });
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, [this] {
        if (CaretBlinking())
            SendScintilla(SCI_SETCARETPERIOD, static_cast<unsigned long>(caretBlinkPeriod()));
    });
    SendScintilla(SCI_SETCARETPERIOD, static_cast<unsigned long>(caretBlinkPeriod()));
}

// Half the desktop's flash time: the caret is shown for one half and hidden for the other. A
// flash time of 0 means a caret that never blinks.
int TEditorExMain::caretBlinkPeriod()
{
    return std::max(0, QGuiApplication::styleHints()->cursorFlashTime() / 2);
}

bool TEditorExMain::CaretBlinking() const
{
    return SendScintilla(SCI_GETCARETPERIOD) > 0;
}

void TEditorExMain::SetCaretBlinkTimeout(int ms)
{
    m_caretBlinkTimeout = std::max(0, ms);
    if (hasFocus())
        wakeCaret();
}

// The events that count as the user at work on the pad. Losing the focus needs nothing: the
// component stops the caret itself, and the next focus wakes it.
void TEditorExMain::noteCaretEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        wakeCaret();
        break;
    case QEvent::FocusOut:
        m_caretRest->stop();
        break;
    default:
        break;
    }
}

// Typing does not restart the timer at every key: the time of the last input is noted, and the
// timer, when it runs out, waits on for what is left.
void TEditorExMain::wakeCaret()
{
    m_lastCaretInput.start();
    const int period = caretBlinkPeriod();
    if (SendScintilla(SCI_GETCARETPERIOD) != period)
        SendScintilla(SCI_SETCARETPERIOD, static_cast<unsigned long>(period));
    if (m_caretBlinkTimeout == 0 || period == 0) {
        m_caretRest->stop();
        return;
    }
    if (!m_caretRest->isActive())
        m_caretRest->start(m_caretBlinkTimeout);
}

void TEditorExMain::caretRestDue()
{
    const qint64 left = m_caretBlinkTimeout - m_lastCaretInput.elapsed();
    if (left > 0) {
        m_caretRest->start(static_cast<int>(left));
        return;
    }
    // A period of 0 shows the caret steadily and stops the component's caret timer.
    SendScintilla(SCI_SETCARETPERIOD, 0UL);
}

}  // namespace kavio::qt
