#pragma once

#include <string>
#include <string_view>

// Paths inside Kavio are code-page bytes, as they are stored in book files and settings; the file
// system spells names in UTF-8. Every routine of the file layer converts with these two first.
namespace kavio::fs {

// Code-page path to the file system's UTF-8, or EKavioError when the path holds bytes the code
// page does not define.
std::string ToNative(std::string_view path);
// File-system name to code-page bytes; false when the name holds a character the code page cannot.
bool FromNative(std::string_view native, std::string& path);

}  // namespace kavio::fs
