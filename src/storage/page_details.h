#pragma once

#include "storage/details.h"

namespace kavio {

inline constexpr std::string_view kPageMarker = "; Kavio Page File";
// A page is the user's text and may be long, but the memo pad takes a few seconds and several
// times the size in memory to show 64 MB; the API carries no more in one request either.
inline constexpr uint64_t kMaxPageFileSize = uint64_t(64) << 20;

// A page file: header keys Title, Priority and RowMarks, clip-file colon lines, the text as body.
// A file whose header never ends is refused with EFileFormatError and left fkMissing, so the
// image can never rewrite that file from nothing.
class TPageDetails : public TPBDetailsBase {
public:
    // Loads `path`; an empty path gives a new, empty, headed image.
    explicit TPageDetails(const std::string& path = {});

    // One entry line=mark per marked body line (0-based line index).
    Lines RowMarks;

    void LoadFromFile(const std::string& path) override;
    void SaveToFile(const std::string& path) override;
    // The same with the text given apart from the image (the editor's lines, not copied).
    void SaveToFile(const std::string& path, const Lines& body);
    std::string_view Marker() const override { return kPageMarker; }
    uint64_t MaxFileSize() const override { return kMaxPageFileSize; }

    // The header lines a headed file is written with: Header with RowMarks put in.
    Lines HeaderAsWritten() const;

    // The mark stored for body line `line`, or 0.
    int GetRowMark(int line) const;
    // Sets the mark of `line`, appending an entry when it has none.
    void SetRowMark(int line, int mark);

protected:
    void Clear() override;
};

}  // namespace kavio
