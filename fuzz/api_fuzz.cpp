// The API's framing and dispatch on arbitrary traffic. The input is a client's byte stream cut
// into arbitrary chunks. A connection with a small limit and a shared budget receives them; the
// request lines it hands out must be exactly the lines a simple model of the framing gives
// (bytes wait until all received so far ends with CR LF; an overflow drops everything held;
// the end of the client drops only the unfinished line), and it never holds more than its
// limit (nor, with a shared budget, more than the budget). Each line then runs through
// ExecuteRequestLine against an in-memory memo pad that checks what the functions ask of it:
// every line gets one reply line (no LF in it: texts travel with CR for their line breaks), an
// unknown name gets "Function NotFound", the selection stays inside the text, and the text grows
// no more than the traffic allows.
#include "fuzz_support.h"

#include "api/api_connection.h"
#include "api/api_host.h"
#include "api/api_protocol.h"
#include "api/kavio_api.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace kavio;

namespace {

constexpr size_t kConnectionLimit = 4096;

// A memo pad as bytes with a selection. It holds the API to the port's contract: offsets and
// lengths inside the text.
class MemoryHost : public ApiHost {
public:
    std::string AppDir() const override { return "/opt/kavio"; }
    std::string PersonalDir() const override { return "/home/u/Kavio/"; }
    std::string Text() const override { return m_text; }
    void SetText(const std::string& text) override
    {
        ++changes;
        m_text = text;
        m_start = m_length = 0;
    }
    long TextLength() const override { return static_cast<long>(m_text.size()); }
    std::string SelText() const override { return m_text.substr(size_t(m_start), size_t(m_length)); }
    void ReplaceSelection(const std::string& text) override
    {
        ++changes;
        m_text.replace(size_t(m_start), size_t(m_length), text);
        m_start += static_cast<long>(text.size());
        m_length = 0;
    }
    long SelStart() const override { return m_start; }
    long SelLength() const override { return m_length; }
    void SetSelection(long start, long length) override
    {
        KAVIO_FUZZ_CHECK(start >= 0 && length >= 0 && start + length <= TextLength());
        m_start = start;
        m_length = length;
    }
    std::string SelToken() const override
    {
        size_t end = size_t(m_start);
        while (end < m_text.size() && m_text[end] != ' ' && m_text[end] != '\r' && m_text[end] != '\n')
            ++end;
        return m_text.substr(size_t(m_start), end - size_t(m_start));
    }
    std::string FindString() const override { return m_find; }
    void SetFindString(const std::string& text) override { m_find = text; }
    int BookCount() const override { return 3; }
    void ReloadBook() override {}
    void ReloadPage() override {}
    void ShowInformation(const std::string& text, std::function<void()> closed) override
    {
        shown = text;
        m_closed = std::move(closed);
    }
    bool InformationShown() const override { return bool(m_closed); }
    void CloseBox() { std::exchange(m_closed, nullptr)(); }

    int changes = 0;
    std::string shown;

private:
    std::string m_text;
    std::string m_find;
    long m_start = 0;
    long m_length = 0;
    std::function<void()> m_closed;
};

// The framing as a list of bytes and lines: what the connection must hand out.
class FramingModel {
public:
    void Receive(std::string_view bytes)
    {
        m_pending.append(bytes);
        if (m_pending.ends_with(kApiLineEnd))
            Release(m_pending.size());
    }
    // An overflow ends the connection with everything it held.
    void Reset()
    {
        m_pending.clear();
        m_ready.clear();
        m_readyBytes = 0;
    }
    void DropUnfinished()
    {
        const size_t last = m_pending.rfind(kApiLineEnd);
        Release(last == std::string::npos ? 0 : last + kApiLineEnd.size());
        m_pending.clear();
    }
    bool Empty() const { return m_ready.empty(); }
    std::string Next()
    {
        std::string line = std::move(m_ready.front());
        m_ready.pop_front();
        m_readyBytes -= line.size() + kApiLineEnd.size();
        return line;
    }
    // Bytes waiting or unfinished: what the connection must hold at least.
    size_t Live() const { return m_pending.size() + m_readyBytes; }

private:
    // The first `size` bytes of the pending data, all ending in CR LF, become lines.
    void Release(size_t size)
    {
        size_t start = 0;
        while (start < size) {
            const size_t end = m_pending.find(kApiLineEnd, start);
            m_ready.push_back(m_pending.substr(start, end - start));
            m_readyBytes += end - start + kApiLineEnd.size();
            start = end + kApiLineEnd.size();
        }
        m_pending.erase(0, size);
    }

    std::string m_pending;
    std::deque<std::string> m_ready;
    size_t m_readyBytes = 0;
};

void RunLine(MemoryHost& host, std::string line)
{
    const ApiRequest request = ParseRequestLine(line);
    const bool known = TKavioAPI::Find(request.name) != nullptr;
    std::vector<std::string> later;
    const std::optional<std::string> answer =
        ExecuteRequestLine(host, std::move(line), [&later](std::string r) { later.push_back(std::move(r)); });
    if (!answer) {
        // Echo's box is open: the reply comes once it is closed, and only then.
        KAVIO_FUZZ_CHECK(host.InformationShown() && later.empty());
        host.CloseBox();
        KAVIO_FUZZ_CHECK(later == std::vector<std::string>{std::string(kApiSuccess)});
        return;
    }
    const std::string& reply = *answer;
    KAVIO_FUZZ_CHECK(reply.find('\n') == std::string::npos);
    if (!known)
        KAVIO_FUZZ_CHECK(reply == kApiNotFoundLine);
    KAVIO_FUZZ_CHECK(host.SelStart() >= 0 && host.SelStart() + host.SelLength() <= host.TextLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    TApiMemoryBudget budget(provider.ConsumeIntegralInRange<size_t>(kConnectionLimit / 2, 2 * kConnectionLimit));
    MemoryHost host;
    auto connection = std::make_unique<TApiConnection>(kConnectionLimit, &budget);
    FramingModel model;
    size_t sentBytes = 0;

    while (provider.remaining_bytes() > 0) {
        // A chunk of the stream, and how many waiting lines run before the next chunk arrives
        // (a slow server leaves lines waiting in the buffer).
        std::string chunk = provider.ConsumeRandomLengthString(2 * kConnectionLimit);
        const size_t runs = provider.ConsumeIntegralInRange<size_t>(0, 8);
        // Words the fuzzer would be slow to find: a function name before the chunk.
        const uint8_t word = provider.ConsumeIntegral<uint8_t>();
        const auto functions = TKavioAPI::Functions();
        if (word < functions.size())
            chunk = std::string(functions[word].name) + " " + chunk + "\r\n";
        sentBytes += chunk.size();

        // Lines already taken count until they are half the buffer, so a connection holds less
        // than twice its live bytes: it must take a chunk that fits beside twice them, and may
        // refuse only one that does not fit beside what it held.
        const size_t limit = std::min(kConnectionLimit, budget.Limit());
        const size_t held = connection->HeldBytes();
        const bool mustFit = 2 * model.Live() + chunk.size() <= limit;
        const bool mayFit = model.Live() + chunk.size() <= limit;
        const auto result = connection->Receive(chunk);
        if (result == TApiConnection::ReceiveResult::Overflow) {
            KAVIO_FUZZ_CHECK(!mustFit && held + chunk.size() > limit);
            // The connection ends with all it held; the next chunks come from a new client.
            KAVIO_FUZZ_CHECK(connection->HeldBytes() == 0 && budget.Used() == 0);
            model.Reset();
            connection = std::make_unique<TApiConnection>(kConnectionLimit, &budget);
            continue;
        }
        KAVIO_FUZZ_CHECK(mayFit);
        model.Receive(chunk);
        KAVIO_FUZZ_CHECK(connection->HeldBytes() <= kConnectionLimit);
        KAVIO_FUZZ_CHECK(budget.Used() == connection->HeldBytes());
        for (size_t i = 0; i < runs && connection->HasRequest(); ++i) {
            KAVIO_FUZZ_CHECK(!model.Empty());
            std::string line = connection->TakeRequest();
            KAVIO_FUZZ_CHECK(line == model.Next());
            RunLine(host, std::move(line));
            KAVIO_FUZZ_CHECK(budget.Used() == connection->HeldBytes());
        }
        KAVIO_FUZZ_CHECK(connection->HasRequest() == !model.Empty());
        // The text grows only by what was sent.
        KAVIO_FUZZ_CHECK(size_t(host.TextLength()) <= 2 * sentBytes);
    }

    // The client closes: its complete lines still run, the unfinished one is dropped.
    connection->DropUnfinishedLine();
    model.DropUnfinished();
    KAVIO_FUZZ_CHECK(!connection->HasUnfinishedLine());
    while (connection->HasRequest()) {
        KAVIO_FUZZ_CHECK(!model.Empty());
        std::string line = connection->TakeRequest();
        KAVIO_FUZZ_CHECK(line == model.Next());
        RunLine(host, std::move(line));
    }
    KAVIO_FUZZ_CHECK(model.Empty());
    KAVIO_FUZZ_CHECK(connection->HeldBytes() == 0);
    connection.reset();
    KAVIO_FUZZ_CHECK(budget.Used() == 0);
    return 0;
}
