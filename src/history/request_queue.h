#pragma once

#include "history/history_problem.h"
#include "history/page_key.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace kavio::history {

class THistoryStore;

// A request waiting for the history's worker.
struct TQueuedRequest {
    std::function<void(THistoryStore&)> Run;
    // Called instead of Run when there is no store, or when Run failed.
    std::function<void(const THistoryProblem&)> Fail;
    // A version: its page, its size and whether it was kept before a wholesale change.
    std::optional<TPageKey> Page;
    size_t Bytes = 0;
    bool BeforeChange = false;
};

// The worker's queue, first in first out, bounded in the bytes of the versions it holds. When a
// new version does not fit (a script setting a large page's text many times a second), room is
// made by dropping, oldest first:
//   1. versions of the same page other than its oldest waiting version and its oldest waiting
//      version from before a wholesale change: each of them held a text for a moment only, less
//      than it takes to keep one, and mostly a text the previous wholesale change had put there;
//   2. "rest" versions of other pages.
// Requests that are not versions, versions from before a wholesale change of other pages and
// the two kept in step 1 are never dropped; when that leaves no room the version is queued all
// the same (the bound gives way, the text from before a slip does not). Not thread-safe.
class TRequestQueue {
public:
    explicit TRequestQueue(size_t boundBytes) : m_bound(boundBytes) {}

    // Queues the request; returns how many waiting versions were dropped for it.
    size_t Push(TQueuedRequest request);
    bool Empty() const { return m_requests.empty(); }
    TQueuedRequest Pop();
    size_t Bytes() const { return m_bytes; }
    const std::deque<TQueuedRequest>& Waiting() const { return m_requests; }

private:
    size_t m_bound;
    size_t m_bytes = 0;
    std::deque<TQueuedRequest> m_requests;
};

}  // namespace kavio::history
