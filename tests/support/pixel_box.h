#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace kavio::test {

// The bounding box of the pixels `match` picks.
template <typename Match>
QRect PixelBox(const QImage& image, Match match)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace kavio::test
