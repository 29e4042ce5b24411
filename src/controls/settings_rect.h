#pragma once

#include "config/ini_file.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kavio::qt {

// A settings rectangle (right and bottom exclusive) as a QRect, and back.
inline QRect ToQRect(const TRect& r)
{
    return QRect(QPoint(r.Left, r.Top), QSize(r.Right - r.Left, r.Bottom - r.Top));
}
inline TRect ToTRect(const QRect& r)
{
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace kavio::qt
