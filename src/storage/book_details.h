#pragma once

#include "storage/details.h"

namespace kavio {

inline constexpr std::string_view kBookMarker = "; Kavio Book File";
// A book holds a header and one page name a line: tens of thousands of pages fit. Each page
// named is a file to open when the book opens, so a larger book would hold the window for long.
inline constexpr uint64_t kMaxBookFileSize = uint64_t(1) << 20;

// A book file: header keys Title, Directory, LastIndex and ShortCut; the stored page names as body.
// Only headed images are written; they are always filled fresh, never read first.
class TBookDetails : public TPBDetailsBase {
public:
    // Loads `path`; an empty path gives a new, empty, headed image.
    explicit TBookDetails(const std::string& path = {});

    void LoadFromFile(const std::string& path) override;
    void SaveToFile(const std::string& path) override;
    std::string_view Marker() const override { return kBookMarker; }
    uint64_t MaxFileSize() const override { return kMaxBookFileSize; }
};

}  // namespace kavio
