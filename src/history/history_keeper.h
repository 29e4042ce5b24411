#pragma once

#include "history/history_problem.h"
#include "history/history_store.h"
#include "history/request_queue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kavio::history {

struct THistoryKeeperOptions {
    uint64_t SizeBound = kDefaultSizeBound;
    // Bytes of versions waiting to be written before some are dropped (TRequestQueue).
    size_t QueueBound = size_t(64) << 20;
};

// The program's history store on a thread of its own. Keeping a version only queues it: the
// caller (the memo pad after a rest, a command before a wholesale change) never waits for the
// disk. Queries wait for what was queued before them and answer on the caller's thread.
//
// The store is opened on the worker when the keeper starts, thinned then and every hour after,
// and each page thinned after each version kept. A failure never reaches the caller as an
// exception from Keep: it becomes a problem (TakeProblems), reported once until the store works
// again, and the next request tries again (reopening the store if it could not be opened).
class THistoryKeeper {
public:
    // `folder` is the store's folder (DefaultHistoryFolder); it is made if missing.
    explicit THistoryKeeper(std::string folder, THistoryKeeperOptions options = THistoryKeeperOptions());
    // Writes what is still queued, then ends the worker; once a request fails at the end, the
    // rest are given up.
    ~THistoryKeeper();
    THistoryKeeper(const THistoryKeeper&) = delete;
    THistoryKeeper& operator=(const THistoryKeeper&) = delete;

    // Queued; they return at once and never throw.
    void Keep(TPageKey page, std::string bytes, TVersionReason reason);
    void Keep(TPageKey page, std::string bytes, TVersionReason reason, int64_t timeMs);
    void RecordDeleted(std::string library, TDeletedItem item);
    void ForgetDeleted(int64_t id);
    void MoveLibrary(std::string from, std::string to);
    void MovePage(TPageKey from, TPageKey to);
    void SetSizeBound(uint64_t bytes);

    // Answered after everything queued before; throw EHistoryError when the store cannot answer.
    std::vector<TVersionInfo> Versions(const TPageKey& page, std::optional<std::string> present = std::nullopt);
    std::optional<std::string> VersionBytes(const TPageKey& page, int64_t id);
    std::vector<TDeletedItem> DeletedItems(const std::string& library);
    // Waits until everything queued so far is written (or has failed).
    void Flush();

    // Cheap enough for every idle turn of the event loop.
    bool HasProblems() const { return m_hasProblems.load(std::memory_order_relaxed); }
    // The problems since the last call, oldest first; each kind once until the store works again.
    std::vector<THistoryProblem> TakeProblems();

    // Versions dropped from the queue because it was over its bound (TRequestQueue).
    uint64_t DroppedVersions() const { return m_dropped.load(); }

private:
    void Post(TQueuedRequest request);
    void Work();
    // Runs the request on the store (opened first if need be); false when it failed.
    bool Execute(TQueuedRequest& task);
    bool EnsureStore(TQueuedRequest& task);
    void ThinAll();
    void Report(THistoryProblem problem);
    void Worked();
    template <typename Result>
    Result Call(std::function<Result(THistoryStore&)> query);

    const std::string m_folder;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    TRequestQueue m_queue;
    bool m_stopping = false;

    std::mutex m_problemMutex;
    std::vector<THistoryProblem> m_problems;
    std::optional<THistoryProblem::TKind> m_lastReported;
    std::atomic<bool> m_hasProblems{false};
    std::atomic<uint64_t> m_dropped{0};

    // Only the worker touches these.
    uint64_t m_sizeBound;  // for the store opened next
    std::unique_ptr<THistoryStore> m_store;
    int64_t m_nextThinningMs = 0;

    std::thread m_worker;
};

}  // namespace kavio::history
