#include "desktop/app_icon.h"

namespace kavio::qt {

// Read once: the window, the tray and the about box share the pictures. The icon is never
// freed, so that no picture outlives the application object it was made under.
QIcon AppIcon()
{
    static const QIcon* const icon = [] {
        auto* made = new QIcon;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            made->addFile(QStringLiteral(":/icons/kavio-%1.png").arg(size), QSize(size, size));
        return made;
    }();
    return *icon;
}

}  // namespace kavio::qt
