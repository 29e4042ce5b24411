#pragma once

#include "base/file_system.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavio {

// No real header of a page or book file comes near this size (a title, a priority, row marks,
// clip-file lines). A header that has not ended by then is taken as a header without "[EOH]",
// so a file of one endless line is never read whole in search of its header's end.
constexpr size_t kMaxHeaderBytes = size_t(16) << 20;

// Reads a file's lines from its start, a block at a time and only as far as asked: the lists
// need just the header of each page and book file, not its body. Line ends as in line_file.h.
// Every byte is looked at once, however long a line is. Only regular files are read
// (fs::InputFile).
class TFileHead {
public:
    // NextLine gives only lines that end within the file's first `limit` bytes. A file larger
    // than `fileLimit` is refused when it is opened (fs::InputFile).
    explicit TFileHead(const std::string& path, size_t limit = kMaxHeaderBytes,
                       uint64_t fileLimit = fs::kMaxFileSize);
    ~TFileHead();
    TFileHead(const TFileHead&) = delete;
    TFileHead& operator=(const TFileHead&) = delete;

    // No such file (or a folder in its place): what fs::FileExists calls missing.
    bool Missing() const { return m_file.Missing(); }
    // fs::FileIdentity of the open file; "" when Missing().
    std::string Identity() const { return m_file.Identity(); }
    // The next line without its line end; false at the end of the file, or when the next line
    // does not end within the limit (LimitReached() tells which). Throws ESystemError naming
    // the file when it cannot be read.
    bool NextLine(std::string& line);
    bool LimitReached() const { return m_limitReached; }
    // Whether the bytes not yet taken begin with `prefix`.
    bool StartsWith(std::string_view prefix);
    // Every byte after the lines taken, up to the end of the file (not bound by the limit, only
    // by the file's).
    std::string Rest();

private:
    // Reads up to `want` more bytes into the buffer; false at the end of the file.
    bool Fill(size_t want);
    // How many bytes the search for the next line may still read.
    size_t Allowance() const;

    fs::InputFile m_file;
    size_t m_limit;
    // The bytes read and not yet dropped. A plain malloc'ed block: growing it with realloc moves
    // large blocks without copying them and fills nothing with zeros.
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_pos = 0;       // start of the bytes not yet taken
    size_t m_scanned = 0;   // bytes from m_pos on known to hold no line end
    uint64_t m_offset = 0;  // file offset of m_data[0]
    bool m_eof = false;
    bool m_limitReached = false;
};

}  // namespace kavio
