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

void TTranslucency::Apply()
{
    const qreal opacity = Translucent() ? m_alpha / 255.0 : 1.0;
    if (qFuzzyCompare(m_window->windowOpacity(), opacity))
        return;
    m_window->setWindowOpacity(opacity);
    FlushWindowSystem();
}

}  // namespace kavio::qt
