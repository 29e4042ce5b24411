#include "base/file_head.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kavio {
namespace {

// Most headers fit in the first block; a longer one is read on in larger steps.
constexpr size_t kFirstBlock = 4096;
constexpr size_t kNextBlock = 65536;

// The first CR or LF in [begin, end), or end.
const char* FindLineEnd(const char* begin, const char* end)
{
    const size_t len = static_cast<size_t>(end - begin);
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', len));
    const char* cr = static_cast<const char*>(std::memchr(begin, '\r', lf ? static_cast<size_t>(lf - begin) : len));
    return cr ? cr : lf ? lf : end;
}

}  // namespace

TFileHead::TFileHead(const std::string& path, size_t limit, uint64_t fileLimit)
    : m_file(path, fileLimit), m_limit(static_cast<size_t>(std::min<uint64_t>(limit, fileLimit)))
{
    if (m_file.Missing())
        m_eof = true;
}

TFileHead::~TFileHead()
{
    std::free(m_data);
}

size_t TFileHead::Allowance() const
{
    // One byte past the limit: a CR at its last byte needs the next to tell CR LF from CR.
    const uint64_t end = m_offset + m_size;
    return end > m_limit ? 0 : static_cast<size_t>(m_limit + 1 - end);
}

bool TFileHead::Fill(size_t want)
{
    if (m_eof || want == 0)
        return false;
    // Drop what was taken; the rest is at most the line being looked for.
    if (m_pos > 0) {
        std::memmove(m_data, m_data + m_pos, m_size - m_pos);
        m_size -= m_pos;
        m_offset += m_pos;
        m_pos = 0;
    }
    if (m_capacity - m_size < want) {
        const size_t capacity = std::max(m_size + want, 2 * m_capacity);
        char* data = static_cast<char*>(std::realloc(m_data, capacity));
        if (!data)
            throw std::bad_alloc();
        m_data = data;
        m_capacity = capacity;
    }
    const size_t n = m_file.Read(m_data + m_size, want);
    m_size += n;
    if (n == 0)
        m_eof = true;
    return n > 0;
}

bool TFileHead::NextLine(std::string& line)
{
    if (m_limitReached)
        return false;
    for (;;) {
        const char* begin = m_data + m_pos;
        const char* end = m_data + m_size;
        const char* found = m_size > m_pos ? FindLineEnd(begin + m_scanned, end) : end;
        const uint64_t foundAt = m_offset + static_cast<uint64_t>(found - m_data);
        if (found != end) {
            if (foundAt >= m_limit) {
                m_limitReached = true;
                return false;
            }
            // A CR as the last byte read: whether an LF follows decides where the next line starts.
            if (*found == '\r' && found + 1 == end && !m_eof) {
                m_scanned = static_cast<size_t>(found - begin);
                Fill(std::max<size_t>(1, std::min(kNextBlock, Allowance())));
                continue;
            }
            line.assign(begin, static_cast<size_t>(found - begin));
            m_pos = static_cast<size_t>(found - m_data) + 1;
            if (*found == '\r' && m_pos < m_size && m_data[m_pos] == '\n')
                ++m_pos;
            m_scanned = 0;
            return true;
        }
        m_scanned = static_cast<size_t>(end - begin);
        if (m_eof) {
            // A last line without a line end ends with the file.
            if (m_scanned == 0)
                return false;
            if (foundAt > m_limit) {
                m_limitReached = true;
                return false;
            }
            line.assign(begin, m_scanned);
            m_pos = m_size;
            m_scanned = 0;
            return true;
        }
        const size_t allowance = Allowance();
        if (allowance == 0) {
            // Every byte the limit allows was taken as lines: whether the file ends here or
            // another line follows is told by one more byte.
            if (m_pos == m_size && !Fill(1))
                return false;
            m_limitReached = true;
            return false;
        }
        Fill(std::min(m_offset + m_size == 0 ? kFirstBlock : kNextBlock, allowance));
    }
}

bool TFileHead::StartsWith(std::string_view prefix)
{
    while (m_size - m_pos < prefix.size() && Fill(kFirstBlock)) {
    }
    return std::string_view(m_data + m_pos, m_size - m_pos).starts_with(prefix);
}

std::string TFileHead::Rest()
{
    const uint64_t readSoFar = m_offset + m_size;
    std::string bytes(m_data + m_pos, m_size - m_pos);
    m_offset = readSoFar;
    m_size = 0;
    m_pos = 0;
    m_scanned = 0;
    if (m_eof)
        return bytes;
    if (m_file.Size() > readSoFar)
        bytes.reserve(bytes.size() + static_cast<size_t>(m_file.Size() - readSoFar));
    char block[65536];
    while (const size_t n = m_file.Read(block, sizeof block))
        bytes.append(block, n);
    m_eof = true;
    return bytes;
}

}  // namespace kavio
