#pragma once

#include <QString>

#include <string>

namespace kavio::qt {

// The sentence a deletion question adds when the file (a code-page path) has no trash to go to,
// so that it will stay where it is; empty when it goes to the trash.
QString NoTrashNote(const std::string& path);

}  // namespace kavio::qt
