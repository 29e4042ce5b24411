#include "history/request_queue.h"

namespace kavio::history {

size_t TRequestQueue::Push(TQueuedRequest request)
{
    size_t dropped = 0;
    const auto full = [&] { return m_bytes + request.Bytes > m_bound; };
    const auto drop = [&](std::deque<TQueuedRequest>::iterator at) {
        m_bytes -= at->Bytes;
        ++dropped;
        return m_requests.erase(at);
    };
    if (request.Page && full()) {
        bool oldestSeen = false, oldestBeforeChangeSeen = false;
        for (auto at = m_requests.begin(); at != m_requests.end() && full();) {
            if (!at->Page || *at->Page != *request.Page) {
                ++at;
            } else if (!oldestSeen || (at->BeforeChange && !oldestBeforeChangeSeen)) {
                oldestSeen = true;
                oldestBeforeChangeSeen = oldestBeforeChangeSeen || at->BeforeChange;
                ++at;
            } else {
                at = drop(at);
            }
        }
        for (auto at = m_requests.begin(); at != m_requests.end() && full();)
            at = at->Page && *at->Page != *request.Page && !at->BeforeChange ? drop(at) : std::next(at);
    }
    m_bytes += request.Bytes;
    m_requests.push_back(std::move(request));
    return dropped;
}

TQueuedRequest TRequestQueue::Pop()
{
    TQueuedRequest request = std::move(m_requests.front());
    m_requests.pop_front();
    m_bytes -= request.Bytes;
    return request;
}

}  // namespace kavio::history
