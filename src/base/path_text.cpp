/*
 * Splits code-page paths at their last "/" and adds or drops one trailing "/", looking only at the
 * text.
 */
#include "base/path_text.h"

namespace kavio::fs {

std::string ExtractFilePath(const std::string& path)
{
    size_t pos = path.rfind(kDelimiter);
    // "a/b/c" gives "a/b/"; a path with no "/" gives "".
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path)
{
    size_t pos = path.rfind(kDelimiter);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string IncludeTrailingDelimiter(const std::string& path)
{
    if (!path.empty() && path.back() == kDelimiter)
        return path;
    return path + kDelimiter;
}

std::string ExcludeTrailingDelimiter(const std::string& path)
{
    // The size check keeps the root "/" from becoming an empty string.
    if (path.size() > 1 && path.back() == kDelimiter)
        return path.substr(0, path.size() - 1);
    return path;
}

}  // namespace kavio::fs
