#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavio {

class ApiHost;

// The functions a client calls by name. Each takes the request's argument text and returns the
// reply text (one line without its CR LF). The object holds nothing but the host it works on.
class TKavioAPI {
public:
    explicit TKavioAPI(ApiHost& host) : m_host(host) {}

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
    std::string Echo(std::string argument);

private:
    ApiHost& m_host;
};

// Splits one request line, runs it and returns its reply line (without CR LF): the function's
// reply, or "Function NotFound". Errors of the function pass through.
std::string ExecuteRequestLine(ApiHost& host, std::string line);

}  // namespace kavio
