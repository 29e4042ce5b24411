#include "desktop/app_icon.h"

#include "qt/lazy_icon.h"

#include <QImageReader>

#include <array>

namespace kavio::qt {
namespace {

constexpr std::array<int, 8> kSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// The picture drawn for `pixels`, or the next larger one made smaller.
QImage AppIconPicture(const QSize& pixels)
{
    int chosen = kSizes.back();
    for (int size : kSizes) {
        if (size >= pixels.width() && size >= pixels.height()) {
            chosen = size;
            break;
        }
    }
    QImage image = QImageReader(QStringLiteral(":/icons/kavio-%1.png").arg(chosen)).read();
    if (!image.isNull() && image.size() != pixels)
        image = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

// One icon for the window, the tray and the about box. A picture is read when it is first
// shown, at the size shown: the tray's small one costs the start-up nothing more. The icon is
// never freed, so that no picture outlives the application object it was made under.
QIcon AppIcon()
{
    static const QIcon* const icon = [] {
        QList<QSize> sizes;
        for (int size : kSizes)
            sizes.append(QSize(size, size));
        return new QIcon(LazyIcon(AppIconPicture, sizes));
    }();
    return *icon;
}

}  // namespace kavio::qt
