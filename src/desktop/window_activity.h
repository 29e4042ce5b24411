#pragma once

#include <QObject>
#include <QTimer>

namespace kavio::qt {

// Whether the program is the active one, as the window's behaviour should see it, and whether
// the user is moving or sizing the window.
//
// The window manager takes the keyboard focus away while it runs a move or resize of the window
// (it holds the pointer), and gives it back when the button goes up: to the program that looks
// like losing and regaining the activation. Changes of the activation from the start of a move
// or resize until a moment after its end are therefore held back; then the activation the
// program has at that moment counts, and is reported if it differs from before.
class TWindowActivity : public QObject {
    Q_OBJECT
public:
    // How long after the end of a move or resize the activation may still settle.
    static constexpr int kSettleTime = 250;  // ms

    explicit TWindowActivity(QObject* parent = nullptr);

    bool Active() const { return m_active; }
    // From the start of a move or resize until the activation has settled after its end.
    bool MovingOrSizing() const { return m_moving; }

    void BeginMoveSize();
    void EndMoveSize();

signals:
    void activeChanged(bool active);
    void movingOrSizingChanged(bool moving);

private:
    void StateChanged(Qt::ApplicationState state);
    void Report();
    void Settle();

    bool m_reported = false;  // as the application last said
    bool m_active = false;    // as reported to the window
    bool m_moving = false;
    QTimer m_settle;
};

}  // namespace kavio::qt
