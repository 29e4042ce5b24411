#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace kavio::qt {

// Start-up work the window need not wait for — notices, clean-ups — runs once the window has
// been painted for the first time, so that the user sees the window first and a notice opens
// over it, not before it. Waiting begins with Arm(), when the window is shown at start; work
// deferred while nothing armed runs at the next turn of the event loop, as does work deferred
// after the first frame. Should no paint come at all, the work runs after `fallbackMs`.
class TFirstFrame : public QObject {
public:
    explicit TFirstFrame(QWidget& window, int fallbackMs = 3000);

    void Defer(std::function<void()> work);
    // The window was shown: deferred work waits for its first paint.
    void Arm();
    // Runs what is deferred at the next turn of the event loop and anything later likewise.
    void Release();
    bool Released() const { return m_released; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runAll();

    QPointer<QWidget> m_window;
    std::vector<std::function<void()>> m_work;
    bool m_released = false;
    bool m_armed = false;  // the fallback timer runs
    int m_fallbackMs;
};

}  // namespace kavio::qt
