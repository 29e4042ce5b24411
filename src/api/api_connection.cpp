#include "api/api_connection.h"

#include "api/api_protocol.h"

#include <algorithm>

namespace kavio {

namespace {

// An emptied buffer keeps an allocation up to this size for the next requests; a larger one (left
// by a large request) is released, so that idle clients hold next to nothing.
constexpr size_t kKeptCapacity = size_t(64) << 10;

}  // namespace

bool TApiMemoryBudget::Take(size_t bytes)
{
    if (m_used > m_limit || bytes > m_limit - m_used)
        return false;
    m_used += bytes;
    return true;
}

TApiConnection::~TApiConnection()
{
    if (m_shared)
        m_shared->Give(HeldBytes());
}

TApiConnection::ReceiveResult TApiConnection::Receive(std::string_view bytes)
{
    if (m_taken > 0 && m_taken >= m_data.size() / 2)
        DropTaken();
    const size_t room = m_limit > HeldBytes() ? m_limit - HeldBytes() : 0;
    if (bytes.size() > room || (m_shared && !m_shared->Take(bytes.size()))) {
        Resize(0);
        return ReceiveResult::Overflow;
    }
    m_data.append(bytes);
    if (m_data.ends_with(kApiLineEnd))
        m_ready = m_data.size();
    return ReceiveResult::Ok;
}

bool TApiConnection::HoldReply(size_t bytes)
{
    const size_t room = m_limit > HeldBytes() ? m_limit - HeldBytes() : 0;
    if (bytes > room || (m_shared && !m_shared->Take(bytes)))
        return false;
    m_replyBytes += bytes;
    return true;
}

void TApiConnection::ReplySent(size_t bytes)
{
    bytes = std::min(bytes, m_replyBytes);
    m_replyBytes -= bytes;
    if (m_shared)
        m_shared->Give(bytes);
}

std::string TApiConnection::TakeRequest()
{
    // The bytes before m_ready end with CR LF, so a line end is found before it. CR and LF are
    // never the second byte of a double-byte character, so a plain search finds the same line
    // ends as a double-byte-aware one on valid text; on a stray lead byte before CR LF it still
    // ends the line there, and every line the client sent gets its reply.
    const size_t end = m_data.find(kApiLineEnd, m_taken);
    if (end + kApiLineEnd.size() == m_data.size()) {
        // The last line held: the buffer becomes the line, without a copy of what may be a
        // whole page of text.
        if (m_shared)
            m_shared->Give(m_data.size());
        m_data.resize(end);
        m_data.erase(0, m_taken);
        std::string line = std::move(m_data);
        m_data = std::string();
        m_taken = m_ready = 0;
        return line;
    }
    std::string line = m_data.substr(m_taken, end - m_taken);
    m_taken = end + kApiLineEnd.size();
    if (m_taken == m_data.size())
        Resize(0);
    else if (m_taken >= m_data.size() / 2)
        DropTaken();
    return line;
}

void TApiConnection::DropUnfinishedLine()
{
    if (!HasUnfinishedLine())
        return;
    const size_t lastEnd = m_data.rfind(kApiLineEnd);
    if (lastEnd != std::string::npos && lastEnd >= m_ready)
        m_ready = lastEnd + kApiLineEnd.size();
    Resize(m_ready);
    if (m_taken == m_data.size())
        Resize(0);
}

// Each call moves at most as many bytes as were taken since the last one.
void TApiConnection::DropTaken()
{
    m_data.erase(0, m_taken);
    if (m_shared)
        m_shared->Give(m_taken);
    m_ready -= m_taken;
    m_taken = 0;
    if (m_data.capacity() > kKeptCapacity && m_data.capacity() / 4 > m_data.size())
        m_data.shrink_to_fit();
}

// Cuts the buffer to its first `size` bytes (never more than it holds), giving the rest back.
void TApiConnection::Resize(size_t size)
{
    if (m_shared)
        m_shared->Give(m_data.size() - size);
    m_data.resize(size);
    m_ready = std::min(m_ready, size);
    m_taken = std::min(m_taken, size);
    if (size == 0 && m_data.capacity() > kKeptCapacity)
        std::string().swap(m_data);
}

}  // namespace kavio
