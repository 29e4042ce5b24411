#pragma once

#include <QIcon>

namespace kavio::qt {

// Kavio's own icon (a small memo pad) at every size from 16 to 256 pixels, from the PNGs built
// into the program.
QIcon AppIcon();

}  // namespace kavio::qt
