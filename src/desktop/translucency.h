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

    // Shows `alpha` whatever the rules say (the preferences dialog's preview) until EndPreview,
    // which gives the window the opacity the rules say then; the rules take note meanwhile.
    void Preview(int alpha);
    void EndPreview();
    bool Previewing() const { return m_preview >= 0; }

    // Whether the window is now shown with AlphaValue (by its rules).
    bool Translucent() const { return !m_active && !m_moving; }

private:
    void Apply();

    QWidget* m_window;
    int m_alpha = 255;
    bool m_active = true;
    bool m_moving = false;
    int m_preview = -1;
};

}  // namespace kavio::qt
