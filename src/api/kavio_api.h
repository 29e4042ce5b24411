#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavio {

class ApiHost;

// Where a reply goes that cannot be given at once: Echo's, when the user has closed its box.
using ApiReplyLater = std::function<void(std::string reply)>;

// The functions a client calls by name. Each takes the request's argument text and returns the
// reply text (one line without its CR LF). The object holds the host it works on, and where a
// reply that follows later is to go.
class TKavioAPI {
public:
    explicit TKavioAPI(ApiHost& host, ApiReplyLater later = {}) : m_host(host), m_later(std::move(later)) {}

    using Function = std::string (TKavioAPI::*)(std::string argument);
    struct Entry {
        std::string_view name;
        Function function;
    };
    // The published functions, in the order of the function list.
    static std::span<const Entry> Functions();

    // The function called `name`: ASCII case is ignored and only the first 255 bytes count.
    static const Entry* Find(std::string_view name);

    // Runs the function called `name`; nothing when there is none. Errors of the host pass
    // through. The argument is handed over: a SetText argument may be a whole page.
    std::optional<std::string> Call(std::string_view name, std::string argument);
    // The last call gave no reply: it goes to `later` instead, once it is known.
    bool ReplyFollows() const { return m_replyFollows; }

    std::string GetAppDir(std::string argument);
    std::string GetPersonalDir(std::string argument);
    std::string GetText(std::string argument);
    std::string SetText(std::string argument);
    std::string GetSelText(std::string argument);
    std::string SetSelText(std::string argument);
    std::string GetHighLight(std::string argument);
    std::string SetHighLight(std::string argument);
    std::string GetSelToken(std::string argument);
    std::string GetSelStart(std::string argument);
    std::string SetSelStart(std::string argument);
    std::string GetSelLength(std::string argument);
    std::string SetSelLength(std::string argument);
    std::string GetBookCount(std::string argument);
    std::string GetBook(std::string argument);
    std::string GetPage(std::string argument);
    std::string ReloadBook(std::string argument);
    std::string ReloadPage(std::string argument);
    std::string Noop(std::string argument);
    // Opens the box and leaves it open; "Successed" goes to `later` once the user has closed it.
    // While a box is open, or without a `later` to answer through, it opens none and fails.
    std::string Echo(std::string argument);

private:
    ApiHost& m_host;
    ApiReplyLater m_later;
    bool m_replyFollows = false;
};

// Splits one request line, runs it and returns its reply line (without CR LF): the function's
// reply, or "Function NotFound"; nothing when the reply follows later through `later`. Errors of
// the function pass through.
std::optional<std::string> ExecuteRequestLine(ApiHost& host, std::string line, ApiReplyLater later);

}  // namespace kavio
