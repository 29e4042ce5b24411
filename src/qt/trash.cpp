#include "qt/trash.h"

#include "base/file_system.h"

namespace kavio::qt {

QString NoTrashNote(const std::string& path)
{
    if (fs::TrashAvailable(path))
        return QString();
    return QStringLiteral("\n\nこの場所にはゴミ箱がないため、ファイルは完全に削除されます。");
}

}  // namespace kavio::qt
