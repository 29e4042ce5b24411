/*
 * Paints a panel's frame as up to two nested bevel rings and keeps children off them. Every setter
 * stores its value and calls bevelsChanged, which turns BevelSpace into equal contents margins and
 * repaints; paintEvent walks the outer then the inner kind over one rectangle that DrawBevel
 * shrinks after each ring.
 */
#include "controls/bordered_panel.h"

#include "controls/bevel.h"

#include <QPainter>

namespace kavio::qt {

TBorderdPanel::TBorderdPanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    m_borderColor = palette().color(QPalette::Shadow);
    bevelsChanged();
}

void TBorderdPanel::SetBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

void TBorderdPanel::SetBevelOuter(TBevelKind kind)
{
    m_outer = kind;
    bevelsChanged();
}

void TBorderdPanel::SetBevelInner(TBevelKind kind)
{
    m_inner = kind;
    bevelsChanged();
}

void TBorderdPanel::SetBevelWidth(int pixels)
{
    // A width below 1 becomes 1, so a drawn bevel takes at least a pixel.
    m_bevelWidth = std::max(1, pixels);
    bevelsChanged();
}

int TBorderdPanel::BevelSpace() const
{
    // A None bevel takes no room: a raised outer, a None inner and width 2 give margins of 2 on
    // each side.
    return (m_outer != TBevelKind::None ? m_bevelWidth : 0) +
           (m_inner != TBevelKind::None ? m_bevelWidth : 0);
}

void TBorderdPanel::bevelsChanged()
{
    const int space = BevelSpace();
    setContentsMargins(space, space, space, space);
    update();
}

void TBorderdPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    QRect ring = rect();
    for (TBevelKind kind : {m_outer, m_inner}) {
        switch (kind) {
        case TBevelKind::None: break;
        case TBevelKind::Lowered: DrawBevel(painter, ring, m_bevelWidth, shadow, highlight); break;
        case TBevelKind::Raised: DrawBevel(painter, ring, m_bevelWidth, highlight, shadow); break;
        case TBevelKind::Space:
            DrawBevel(painter, ring, m_bevelWidth, m_borderColor, m_borderColor);
            break;
        }
    }
}

}  // namespace kavio::qt
