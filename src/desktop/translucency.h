#pragma once

#include <QObject>

class QWidget;

namespace kavio::qt {

// The window's opacity: opaque while the program is active and while the user moves or sizes
// the window, AlphaValue (30..255, 255 opaque) otherwise. Under a compositor the window system
// shows it (the window's _NET_WM_WINDOW_OPACITY); the change is sent to the X server at once.
class TTranslucency : public QObject {
    Q_OBJECT
public:
    // `window` becomes the parent. It starts opaque, as an active window.
    explicit TTranslucency(QWidget* window);

    int AlphaValue() const { return m_alpha; }
    void SetAlphaValue(int alpha);
    void SetActive(bool active);
    void SetMovingOrSizing(bool moving);

    // Whether the window is now shown with AlphaValue.
    bool Translucent() const { return !m_active && !m_moving; }

private:
    void Apply();

    QWidget* m_window;
    int m_alpha = 255;
    bool m_active = true;
    bool m_moving = false;
};

}  // namespace kavio::qt
