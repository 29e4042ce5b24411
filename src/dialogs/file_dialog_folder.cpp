// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/file_dialog_folder.h"

#include <QDir>
#include <QFileInfo>

namespace kavio::qt {

QString FileDialogFolder(const QString& current, const QString& preferred)
{
    QString path = current.trimmed();
    // Strips one pair of surrounding double quotes, so "\"/home/u/a.txt\"" becomes /home/u/a.txt;
    // a lone quote character is left as it is.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (!path.isEmpty() && QDir::isAbsolutePath(path)) {
        const QFileInfo info(path);
        // A path naming a file, or one that does not exist, yields its parent folder, which the
        // check below still requires to exist.
        const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    if (!preferred.isEmpty() && QDir::isAbsolutePath(preferred) && QFileInfo(preferred).isDir())
        return preferred;
    return QDir::homePath();
}

}  // namespace kavio::qt
