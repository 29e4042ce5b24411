#pragma once

#include <string>

// Path helpers on code-page bytes ("/" never occurs as a second byte in the code page). They
// only look at the text; nothing here touches the file system.
namespace kavio::fs {

constexpr char kDelimiter = '/';

std::string ExtractFilePath(const std::string& path);   // folder with trailing "/", or ""
std::string ExtractFileName(const std::string& path);   // part after the last "/"
std::string IncludeTrailingDelimiter(const std::string& path);
std::string ExcludeTrailingDelimiter(const std::string& path);

}  // namespace kavio::fs
