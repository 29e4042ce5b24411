#include "qt/trash.h"

#include "base/file_system.h"

namespace kavio::qt {

QString NoTrashNote(const std::string& path)
{
    if (fs::TrashAvailable(path))
        return QString();
    return QStringLiteral("\n\nこの場所にはゴミ箱がないため、ファイルは削除できません（そのまま残ります）。");
}

}  // namespace kavio::qt
