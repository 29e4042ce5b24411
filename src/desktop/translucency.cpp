/*
 * Turns the window's active, moving-or-sizing and preview states into one opacity. Each setter
 * stores its value and calls Apply, which picks the preview first, then AlphaValue when
 * translucent, else opaque.
 */
#include "desktop/translucency.h"

#include "desktop/window_system.h"

#include <QWidget>

#include <algorithm>

namespace kavio::qt {

TTranslucency::TTranslucency(QWidget* window) : QObject(window), m_window(window) {}

void TTranslucency::SetAlphaValue(int alpha)
{
    m_alpha = std::clamp(alpha, 0, 255);
    Apply();
}

void TTranslucency::SetActive(bool active)
{
    m_active = active;
    Apply();
}

void TTranslucency::SetMovingOrSizing(bool moving)
{
    m_moving = moving;
    Apply();
}

void TTranslucency::Preview(int alpha)
{
    m_preview = std::clamp(alpha, 1, 255);
    Apply();
}

void TTranslucency::EndPreview()
{
    m_preview = -1;
    Apply();
}

void TTranslucency::Apply()
{
    const qreal opacity = Previewing() ? m_preview / 255.0 : Translucent() ? m_alpha / 255.0 : 1.0;
    // An unchanged opacity skips the window-system flush, e.g. SetActive(false) while moving still
    // yields 1.0.
    if (qFuzzyCompare(m_window->windowOpacity(), opacity))
        return;
    m_window->setWindowOpacity(opacity);
    FlushWindowSystem();
}

}  // namespace kavio::qt
