#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

namespace kavio::qt {

// Draws `width` bevel rings into `rect`, each inside the last: the top row and left column in
// `topLeft`, then the right column and the bottom row (corners included) in `bottomRight`.
// `rect` is left as the area inside the rings.
void DrawBevel(QPainter& painter, QRect& rect, int width, const QColor& topLeft, const QColor& bottomRight);

}  // namespace kavio::qt
