#pragma once

#include <QString>

#include <string>

namespace kavio::qt {

// The sentence a deletion question adds when the file (a code-page path) will not go to a trash
// but be deleted for good; empty when it goes to the trash.
QString NoTrashNote(const std::string& path);

}  // namespace kavio::qt
