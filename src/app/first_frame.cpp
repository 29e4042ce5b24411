#include "app/first_frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace kavio::qt {

TFirstFrame::TFirstFrame(QWidget& window, int fallbackMs)
    : QObject(&window), m_window(&window), m_fallbackMs(fallbackMs)
{
    window.installEventFilter(this);
}

void TFirstFrame::Defer(std::function<void()> work)
{
    m_work.push_back(std::move(work));
    if (m_released)
        QTimer::singleShot(0, this, [this] { runAll(); });
    else
        QTimer::singleShot(0, this, [this] {
            if (!m_armed)
                Release();
        });
}

void TFirstFrame::Arm()
{
    if (m_armed || m_released)
        return;
    m_armed = true;
    QTimer::singleShot(m_fallbackMs, this, [this] { Release(); });
}

void TFirstFrame::Release()
{
    if (m_released)
        return;
    m_released = true;
    if (m_window)
        m_window->removeEventFilter(this);
    // After this turn of the event loop: the painted frame is flushed to the screen first.
    QTimer::singleShot(0, this, [this] { runAll(); });
}

bool TFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Paint && m_armed && !m_released)
        Release();
    return QObject::eventFilter(watched, event);
}

void TFirstFrame::runAll()
{
    // Work may defer more work; that runs in a later turn.
    std::vector<std::function<void()>> work;
    work.swap(m_work);
    for (auto& item : work)
        item();
}

}  // namespace kavio::qt
