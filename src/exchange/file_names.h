#pragma once

#include <set>
#include <string>
#include <string_view>

// File names made from titles, for what an export writes.
namespace kavio {

// A title as a file name that any common file system takes: "/", "\", NUL and the other control
// characters, and : * ? " < > | become "_"; dots and blanks at the start (a hidden file, "." or
// "..") and at the end (dropped by some systems) go; a name another system reserves for a
// device ("CON", "nul", "COM1", ...) gets a "_" in front; bytes that are no UTF-8 become "_";
// at most kMaxStemBytes bytes are kept, cut between characters. `fallback` when nothing is left.
std::string SafeFileName(std::string_view title, std::string_view fallback);

// Room left in a name of at most 255 bytes for the numbering " (12345)" and an extension.
inline constexpr size_t kMaxStemBytes = 200;

// The names handed out in one folder of an export, so that none is handed out twice: a name
// equal to an earlier one, without regard to the letter case of ASCII letters (as on the file
// systems of memory cards and other desktops), is numbered "Name (2).md", "Name (3).md", ...
class TFileNames {
public:
    // SafeFileName(title, fallback) + extension, numbered where needed.
    std::string Take(std::string_view title, std::string_view extension, std::string_view fallback);

private:
    std::set<std::string> m_taken;  // folded
};

}  // namespace kavio
