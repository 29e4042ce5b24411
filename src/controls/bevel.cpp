/*
 * Draws one ring per step from the edge inward and shrinks `rect` a pixel on each side after each,
 * stopping early once it is empty; a 10×10 rect with width 2 ends 6×6.
 */
#include "controls/bevel.h"

namespace kavio::qt {

void DrawBevel(QPainter& painter, QRect& rect, int width, const QColor& topLeft, const QColor& bottomRight)
{
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), topLeft);
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
}

}  // namespace kavio::qt
