#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>

#include <functional>

namespace kavio::qt {

// An icon whose pictures are made when they are first asked for, at the size asked for, and kept
// from then on: a window that makes dozens of commands at start-up pays only for the pictures it
// shows. `make` returns the picture for a size in device pixels. `sizes` are the sizes the icon
// names as its own (QIcon::availableSizes); larger requests are answered at the largest of them.
QIcon LazyIcon(std::function<QImage(const QSize& devicePixels)> make, const QList<QSize>& sizes);

}  // namespace kavio::qt
