#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavio {

// The bytes that all admitted clients together may hold: requests waiting for execution and
// replies waiting to be sent. Each connection takes from it what it holds and gives back what it
// drops or sends, so that many clients at once cannot hold more than the limit between them.
class TApiMemoryBudget {
public:
    static constexpr size_t kDefaultLimit = size_t(256) << 20;

    explicit TApiMemoryBudget(size_t limit = kDefaultLimit) : m_limit(limit) {}
    TApiMemoryBudget(const TApiMemoryBudget&) = delete;
    TApiMemoryBudget& operator=(const TApiMemoryBudget&) = delete;

    // Takes `bytes` when they fit under the limit; otherwise takes nothing and returns false.
    bool Take(size_t bytes);
    void Give(size_t bytes) { m_used -= bytes; }

    size_t Used() const { return m_used; }
    size_t Limit() const { return m_limit; }
    // A lower limit than what is used now refuses further bytes until enough were given back.
    void SetLimit(size_t limit) { m_limit = limit; }

private:
    size_t m_limit;
    size_t m_used = 0;
};

// One admitted client's received data. Bytes collect until everything received so far ends with
// CR LF; then all of it is complete request lines, which wait in order until they are taken for
// execution. Lines that arrive while an earlier one still runs (a modal Echo box lets events
// through) queue behind it, so every line runs exactly once and in the order received.
//
// All of it lives in one buffer: waiting lines are found by their CR LF when taken, so a line
// costs its bytes and nothing more, however short. What the connection holds is the buffer's
// size (the waiting and unfinished bytes, and lines already taken until they are dropped, which
// happens once they are half the buffer, so dropping them stays linear in the bytes received),
// and the replies queued for the client that have not gone out yet: a client that sends requests
// and never reads the replies holds them, and they count against the same limit.
class TApiConnection {
public:
    static constexpr size_t kDefaultLimit = size_t(64) << 20;

    // `limit`: the most bytes this connection may hold. `shared`: the budget of all clients,
    // which must outlive the connection (none: only the connection's own limit counts).
    explicit TApiConnection(size_t limit = kDefaultLimit, TApiMemoryBudget* shared = nullptr)
        : m_limit(limit), m_shared(shared)
    {
    }
    ~TApiConnection();
    TApiConnection(const TApiConnection&) = delete;
    TApiConnection& operator=(const TApiConnection&) = delete;

    enum class ReceiveResult { Ok, Overflow };
    // Overflow: holding `bytes` as well would pass this connection's limit or the shared budget;
    // everything held is dropped and the connection should end.
    ReceiveResult Receive(std::string_view bytes);

    bool HasRequest() const { return m_taken < m_ready; }
    // The oldest waiting request line (without CR LF).
    std::string TakeRequest();

    // Received bytes that do not end with CR LF yet, so none of them can run.
    bool HasUnfinishedLine() const { return m_ready < m_data.size(); }

    // The client will send nothing more, so nothing can make all it sent end with CR LF: the
    // complete lines it sent wait for execution like any others, and the unfinished line after
    // them, which can never complete, is dropped.
    void DropUnfinishedLine();

    // Bytes queued to be sent to the client are held until ReplySent gives them back. False,
    // taking nothing, when holding them as well would pass the limit or the shared budget.
    bool HoldReply(size_t bytes);
    // `bytes` of what HoldReply took have gone out (never more than it holds).
    void ReplySent(size_t bytes);
    size_t ReplyBytes() const { return m_replyBytes; }

    // Bytes held, received and to be sent, as counted against the limit and the shared budget.
    size_t HeldBytes() const { return m_data.size() + m_replyBytes; }

private:
    void DropTaken();
    void Resize(size_t size);

    size_t m_limit;
    TApiMemoryBudget* m_shared;
    std::string m_data;
    size_t m_replyBytes = 0;
    size_t m_taken = 0;  // lines before this offset were taken
    size_t m_ready = 0;  // bytes before this offset are complete lines
};

}  // namespace kavio
