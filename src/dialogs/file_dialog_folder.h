// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio::qt {

// The folder a file dialog opens in. A dialog given none opens in the working folder, which for
// a program started from the desktop is its own folder or "/": useless for the user's files.
//
// The folder of `current` (an absolute path a field holds, to a file or a folder, in double
// quotes or not) when that folder exists; else `preferred` when it exists; else the user's home.
QString FileDialogFolder(const QString& current = QString(), const QString& preferred = QString());

}  // namespace kavio::qt
