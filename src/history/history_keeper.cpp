#include "history/history_keeper.h"

#include "history/thinning.h"

#include <chrono>
#include <ctime>
#include <future>

namespace kavio::history {
namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t UtcOffsetSeconds(int64_t timeMs)
{
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local.tm_gmtoff;
}

const char* const kPagesAreSaved = "ページ自体は保存されています。";

THistoryProblem SetAsideProblem(const std::string& path)
{
    return {THistoryProblem::TKind::SetAside, "ページの履歴のファイルが壊れていたため " + path + " に移し、新しい履歴を始めました。"};
}

}  // namespace

THistoryKeeper::THistoryKeeper(std::string folder, THistoryKeeperOptions options)
    : m_folder(std::move(folder))
    , m_queue(options.QueueBound)
    , m_sizeBound(options.SizeBound)
{
    // The store is opened (and thinned) on the worker, first thing.
    m_worker = std::thread([this] { Work(); });
}

THistoryKeeper::~THistoryKeeper()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void THistoryKeeper::Keep(TPageKey page, std::string bytes, TVersionReason reason)
{
    Keep(std::move(page), std::move(bytes), reason, NowMs());
}

void THistoryKeeper::Keep(TPageKey page, std::string bytes, TVersionReason reason, int64_t timeMs)
{
    TQueuedRequest task;
    task.Page = page;
    task.Bytes = bytes.size();
    task.BeforeChange = reason != TVersionReason::Rest;
    task.Run = [page = std::move(page), bytes = std::move(bytes), reason, timeMs](THistoryStore& store) {
        store.Keep(page, bytes, reason, timeMs);
        const int64_t now = NowMs();
        store.Thin(page, now, UtcOffsetSeconds(now));
    };
    task.Fail = [this](const THistoryProblem& problem) { Report(problem); };
    Post(std::move(task));
}

void THistoryKeeper::RecordDeleted(std::string library, TDeletedItem item)
{
    TQueuedRequest task;
    task.Run = [library = std::move(library), item = std::move(item)](THistoryStore& store) {
        store.RecordDeleted(library, item);
    };
    task.Fail = [this](const THistoryProblem& problem) { Report(problem); };
    Post(std::move(task));
}

void THistoryKeeper::ForgetDeleted(int64_t id)
{
    TQueuedRequest task;
    task.Run = [id](THistoryStore& store) { store.ForgetDeleted(id); };
    task.Fail = [this](const THistoryProblem& problem) { Report(problem); };
    Post(std::move(task));
}

void THistoryKeeper::MoveLibrary(std::string from, std::string to)
{
    TQueuedRequest task;
    task.Run = [from = std::move(from), to = std::move(to)](THistoryStore& store) { store.MoveLibrary(from, to); };
    task.Fail = [this](const THistoryProblem& problem) { Report(problem); };
    Post(std::move(task));
}

void THistoryKeeper::MovePage(TPageKey from, TPageKey to)
{
    TQueuedRequest task;
    task.Run = [from = std::move(from), to = std::move(to)](THistoryStore& store) { store.MovePage(from, to); };
    task.Fail = [this](const THistoryProblem& problem) { Report(problem); };
    Post(std::move(task));
}

void THistoryKeeper::SetSizeBound(uint64_t bytes)
{
    TQueuedRequest task;
    task.Run = [this, bytes](THistoryStore& store) {
        m_sizeBound = bytes;
        store.SetSizeBound(bytes);
        const int64_t now = NowMs();
        store.Thin(now, UtcOffsetSeconds(now));
    };
    // Without a store the bound still holds for the one opened next.
    task.Fail = [this, bytes](const THistoryProblem& problem) {
        m_sizeBound = bytes;
        Report(problem);
    };
    Post(std::move(task));
}

template <typename Result>
Result THistoryKeeper::Call(std::function<Result(THistoryStore&)> query)
{
    std::promise<Result> promise;
    std::future<Result> answer = promise.get_future();
    TQueuedRequest task;
    task.Run = [&promise, &query](THistoryStore& store) { promise.set_value(query(store)); };
    task.Fail = [&promise](const THistoryProblem& problem) {
        promise.set_exception(std::make_exception_ptr(EHistoryError(problem.Message)));
    };
    Post(std::move(task));
    return answer.get();
}

std::vector<TVersionInfo> THistoryKeeper::Versions(const TPageKey& page, std::optional<std::string> present)
{
    return Call<std::vector<TVersionInfo>>([&](THistoryStore& store) {
        return present ? store.Versions(page, std::string_view(*present)) : store.Versions(page);
    });
}

std::optional<std::string> THistoryKeeper::VersionBytes(const TPageKey& page, int64_t id)
{
    return Call<std::optional<std::string>>([&](THistoryStore& store) { return store.VersionBytes(page, id); });
}

std::vector<TDeletedItem> THistoryKeeper::DeletedItems(const std::string& library)
{
    return Call<std::vector<TDeletedItem>>([&](THistoryStore& store) { return store.DeletedItems(library); });
}

void THistoryKeeper::Flush()
{
    // A failure to open the store is reported by the requests that were waiting; Flush only waits.
    try {
        Call<bool>([](THistoryStore&) { return true; });
    } catch (const EHistoryError&) {
    }
}

void THistoryKeeper::Post(TQueuedRequest request)
{
    {
        std::lock_guard lock(m_mutex);
        m_dropped.fetch_add(m_queue.Push(std::move(request)));
    }
    m_wake.notify_one();
}

void THistoryKeeper::Work()
{
    ThinAll();
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_queue.Empty()) {
            if (m_stopping)
                return;
            const auto due = std::chrono::system_clock::time_point(std::chrono::milliseconds(m_nextThinningMs));
            if (m_wake.wait_until(lock, due) == std::cv_status::timeout && m_queue.Empty() && !m_stopping) {
                lock.unlock();
                ThinAll();
                lock.lock();
            }
            continue;
        }
        TQueuedRequest task = m_queue.Pop();
        lock.unlock();
        const bool done = Execute(task);
        lock.lock();
        // Ending with a store that fails (held by another program, a full disk): what is left is
        // not kept, rather than the program's end waiting for each request to fail in turn.
        if (!done && m_stopping) {
            while (!m_queue.Empty())
                m_queue.Pop();
            return;
        }
    }
}

void THistoryKeeper::ThinAll()
{
    const int64_t now = NowMs();
    m_nextThinningMs = now + kHourMs;
    TQueuedRequest task;
    task.Run = [now](THistoryStore& store) { store.Thin(now, UtcOffsetSeconds(now)); };
    task.Fail = [this](const THistoryProblem& problem) { Report(problem); };
    Execute(task);
}

bool THistoryKeeper::EnsureStore(TQueuedRequest& task)
{
    if (m_store)
        return true;
    try {
        m_store = std::make_unique<THistoryStore>(m_folder, m_sizeBound);
    } catch (const EHistoryError& e) {
        task.Fail({THistoryProblem::TKind::Unavailable,
                   std::string("ページの履歴を開けないため、版を残せません。") + kPagesAreSaved + "\n" + e.what()});
        return false;
    }
    if (!m_store->SetAsidePath().empty())
        Report(SetAsideProblem(m_store->SetAsidePath()));
    return true;
}

bool THistoryKeeper::Execute(TQueuedRequest& task)
{
    if (!EnsureStore(task))
        return false;
    const auto notKept = [](const std::exception& e) {
        return THistoryProblem{THistoryProblem::TKind::NotKept,
                               std::string("ページの履歴に書き込めませんでした。") + kPagesAreSaved + "\n" + e.what()};
    };
    try {
        task.Run(*m_store);
        Worked();
        return true;
    } catch (const EHistoryDamaged&) {
        try {
            m_store->StartAfresh();
            Report(SetAsideProblem(m_store->SetAsidePath()));
            task.Run(*m_store);
            Worked();
            return true;
        } catch (const std::exception& e) {
            // Whatever the store is now, it is opened anew for the next request.
            m_store.reset();
            task.Fail(notKept(e));
        }
    } catch (const std::exception& e) {
        task.Fail(notKept(e));
    }
    return false;
}

void THistoryKeeper::Report(THistoryProblem problem)
{
    std::lock_guard lock(m_problemMutex);
    if (problem.Kind != THistoryProblem::TKind::SetAside && m_lastReported == problem.Kind)
        return;
    m_lastReported = problem.Kind;
    m_problems.push_back(std::move(problem));
    m_hasProblems.store(true, std::memory_order_relaxed);
}

void THistoryKeeper::Worked()
{
    std::lock_guard lock(m_problemMutex);
    m_lastReported.reset();
}

std::vector<THistoryProblem> THistoryKeeper::TakeProblems()
{
    std::lock_guard lock(m_problemMutex);
    std::vector<THistoryProblem> problems = std::move(m_problems);
    m_problems.clear();
    m_hasProblems.store(false, std::memory_order_relaxed);
    return problems;
}

}  // namespace kavio::history
