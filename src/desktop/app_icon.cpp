#include "desktop/app_icon.h"

namespace kavio::qt {

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kavio-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace kavio::qt
