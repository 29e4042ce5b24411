/*
 * Maps request names to member functions of TKavioAPI through a fixed table and runs one request
 * line against the host. ExecuteRequestLine parses the line, builds a TKavioAPI for that single
 * call with the caller's later callback, and calls the function found by a case-insensitive name
 * match. Text getters convert host text to wire text, setters convert the argument back before
 * changing the host, and most setters answer kApiSuccess. Only Echo defers its reply: it sets
 * m_replyFollows, and ExecuteRequestLine then returns nothing so that the caller waits for the
 * callback.
 */
#include "api/kavio_api.h"

#include "base/codepage.h"

#include "api/api_host.h"
#include "api/api_protocol.h"

#include <algorithm>
#include <array>

namespace kavio {

namespace {

// No entry name is this long, so a longer name, cut to this length, still matches nothing.
constexpr size_t kMaxNameLength = 255;

// Functions() returns the entries in this order, and Find scans them in this order and returns the
// first match.
constexpr std::array kFunctions = {
    TKavioAPI::Entry{"GetAppDir", &TKavioAPI::GetAppDir},
    TKavioAPI::Entry{"GetPersonalDir", &TKavioAPI::GetPersonalDir},
    TKavioAPI::Entry{"GetText", &TKavioAPI::GetText},
    TKavioAPI::Entry{"SetText", &TKavioAPI::SetText},
    TKavioAPI::Entry{"GetSelText", &TKavioAPI::GetSelText},
    TKavioAPI::Entry{"SetSelText", &TKavioAPI::SetSelText},
    TKavioAPI::Entry{"GetHighLight", &TKavioAPI::GetHighLight},
    TKavioAPI::Entry{"SetHighLight", &TKavioAPI::SetHighLight},
    TKavioAPI::Entry{"GetSelToken", &TKavioAPI::GetSelToken},
    TKavioAPI::Entry{"GetSelStart", &TKavioAPI::GetSelStart},
    TKavioAPI::Entry{"SetSelStart", &TKavioAPI::SetSelStart},
    TKavioAPI::Entry{"GetSelLength", &TKavioAPI::GetSelLength},
    TKavioAPI::Entry{"SetSelLength", &TKavioAPI::SetSelLength},
    TKavioAPI::Entry{"GetBookCount", &TKavioAPI::GetBookCount},
    TKavioAPI::Entry{"GetBook", &TKavioAPI::GetBook},
    TKavioAPI::Entry{"GetPage", &TKavioAPI::GetPage},
    TKavioAPI::Entry{"ReloadBook", &TKavioAPI::ReloadBook},
    TKavioAPI::Entry{"ReloadPage", &TKavioAPI::ReloadPage},
    TKavioAPI::Entry{"Noop", &TKavioAPI::Noop},
    TKavioAPI::Entry{"Echo", &TKavioAPI::Echo},
};

// Example: "/opt/app" becomes "/opt/app/", "/opt/app/" is left unchanged, and an empty folder
// becomes "/".
std::string WithTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

std::span<const TKavioAPI::Entry> TKavioAPI::Functions()
{
    return kFunctions;
}

const TKavioAPI::Entry* TKavioAPI::Find(std::string_view name)
{
    name = name.substr(0, kMaxNameLength);
    for (const Entry& entry : kFunctions) {
        if (cp932::EqualsIgnoreCase(entry.name, name))
            return &entry;
    }
    return nullptr;
}

std::optional<std::string> TKavioAPI::Call(std::string_view name, std::string argument)
{
    // Reset before each call, so that ReplyFollows describes only this call; Echo is the only
    // function that sets it.
    m_replyFollows = false;
    const Entry* entry = Find(name);
    if (!entry)
        return std::nullopt;
    // Calls the matched member function on this object through the table's pointer-to-member,
    // moving the argument in.
    return (this->*entry->function)(std::move(argument));
}

std::string TKavioAPI::GetAppDir(std::string)
{
    return ToWireText(WithTrailingSlash(m_host.AppDir()));
}

std::string TKavioAPI::GetPersonalDir(std::string)
{
    return ToWireText(WithTrailingSlash(m_host.PersonalDir()));
}

std::string TKavioAPI::GetText(std::string)
{
    // The host supplies this text already in wire form, so there is no ToWireText here.
    return m_host.WireText();
}

std::string TKavioAPI::SetText(std::string argument)
{
    m_host.SetText(FromWireText(std::move(argument)));
    return std::string(kApiSuccess);
}

std::string TKavioAPI::GetSelText(std::string)
{
    return ToWireText(m_host.SelText());
}

std::string TKavioAPI::SetSelText(std::string argument)
{
    m_host.ReplaceSelection(FromWireText(std::move(argument)));
    return std::string(kApiSuccess);
}

std::string TKavioAPI::GetHighLight(std::string)
{
    return ToWireText(m_host.FindString());
}

std::string TKavioAPI::SetHighLight(std::string argument)
{
    m_host.SetFindString(FromWireText(std::move(argument)));
    return std::string(kApiSuccess);
}

std::string TKavioAPI::GetSelToken(std::string)
{
    return ToWireText(m_host.SelToken());
}

std::string TKavioAPI::GetSelStart(std::string)
{
    return std::to_string(m_host.SelStart());
}

std::string TKavioAPI::SetSelStart(std::string argument)
{
    // Example: for a text of length 50, an argument of -3 gives 0 and 80 gives 50; the selection
    // then becomes a caret at that position.
    const long start = std::clamp(ReadApiInteger(argument), 0L, m_host.TextLength());
    m_host.SetSelection(start, 0);
    return std::string(kApiSuccess);
}

std::string TKavioAPI::GetSelLength(std::string)
{
    return std::to_string(m_host.SelLength());
}

// A length of 0 or less leaves a caret at the selection start.
std::string TKavioAPI::SetSelLength(std::string argument)
{
    // The current start is clamped first, so TextLength() - start is never negative and the second
    // clamp keeps its low bound below its high bound.
    const long start = std::clamp(m_host.SelStart(), 0L, m_host.TextLength());
    // Example: with a text length of 50, a start of 40 and an argument of 20, the length becomes
    // 10.
    const long length = std::clamp(ReadApiInteger(argument), 0L, m_host.TextLength() - start);
    m_host.SetSelection(start, length);
    return std::string(kApiSuccess);
}

std::string TKavioAPI::GetBookCount(std::string)
{
    return std::to_string(m_host.BookCount());
}

std::string TKavioAPI::GetBook(std::string)
{
    // Always answers with an empty reply line.
    return {};
}

std::string TKavioAPI::GetPage(std::string)
{
    return {};
}

std::string TKavioAPI::ReloadBook(std::string)
{
    m_host.ReloadBook();
    return std::string(kApiSuccess);
}

std::string TKavioAPI::ReloadPage(std::string)
{
    m_host.ReloadPage();
    return std::string(kApiSuccess);
}

std::string TKavioAPI::Noop(std::string)
{
    return std::string(kApiSuccess);
}

// One box at a time: clients that each send Echo must not pile boxes up in front of the user,
// and a request must not wait on the user for a box another client opened. A refused Echo gets
// its answer at once and may be sent again.
std::string TKavioAPI::Echo(std::string argument)
{
    if (!m_later || m_host.InformationShown())
        return std::string(kApiFailedLine);
    // The lambda keeps its own copy of m_later, because this TKavioAPI lives only for one
    // ExecuteRequestLine call while the box stays open.
    m_host.ShowInformation(argument, [later = m_later] { later(std::string(kApiSuccess)); });
    m_replyFollows = true;
    // This empty string is discarded: ExecuteRequestLine sees ReplyFollows and returns nothing.
    return {};
}

std::optional<std::string> ExecuteRequestLine(ApiHost& host, std::string line, ApiReplyLater later)
{
    ApiRequest request = ParseRequestLine(std::move(line));
    TKavioAPI api(host, std::move(later));
    std::optional<std::string> reply = api.Call(request.name, std::move(request.argument));
    // Call returns nothing only when no function has the requested name.
    if (!reply)
        return std::string(kApiNotFoundLine);
    if (api.ReplyFollows())
        return std::nullopt;
    return reply;
}

}  // namespace kavio
