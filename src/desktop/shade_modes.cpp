#include "desktop/shade_modes.h"

#include "desktop/win_shader.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>

namespace kavio::qt {

TShadeModes::TShadeModes(TWinShader& shader) : QObject(&shader), m_shader(shader)
{
    m_shader.Form()->installEventFilter(this);
}

void TShadeModes::SetMode(TShadeMode mode)
{
    m_shader.SetShade(false);
    m_mode = mode;
}

bool TShadeModes::TitleDoubleClick()
{
    if (m_mode != TShadeMode::smWhenTitleBar)
        return false;
    m_shader.SetShade(!m_shader.Shade());
    return true;
}

void TShadeModes::SetApplicationActive(bool active)
{
    if (m_mode == TShadeMode::smWhenDisactive)
        m_shader.SetShade(!active);
}

bool TShadeModes::PointerInside() const
{
    return m_shader.Form()->frameGeometry().contains(QCursor::pos());
}

// The window hears of the mouse entering and leaving it also when a grab or a pop-up takes the
// pointer while it stays over the window: the pointer's position decides.
bool TShadeModes::eventFilter(QObject* watched, QEvent* event)
{
    if (m_mode != TShadeMode::smWhenMouseLeave || watched != m_shader.Form())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Enter && PointerInside())
        m_shader.SetShade(false);
    else if (event->type() == QEvent::Leave && !PointerInside())
        m_shader.SetShade(true);
    return QObject::eventFilter(watched, event);
}

}  // namespace kavio::qt
