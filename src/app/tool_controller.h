#pragma once

#include "tools/tool_expansion.h"

#include <optional>
#include <string>

namespace kavio {
class ToolContextPort;
}

namespace kavio::qt {

// What a tool run leaves for the window to do: text for the page, and what to read again.
struct TToolOutcome {
    // The captured output, in the code page, to go in at the caret; none when the tool's output
    // was not asked for.
    std::optional<std::string> Insert;
    bool ReloadPage = false;
    bool ReloadBook = false;
};

// Runs the user's tools. A tool line is expanded against the window's context (the selected page
// and book, the text, the caret), its program started as the line asks — waited for, its output
// captured, or left to run — and the outcome handed back. It edits no page and shows nothing: the
// window inserts the output and reads the page or the book again.
class TToolController {
public:
    explicit TToolController(const ToolContextPort& context);

    // The launch a tool line (the text after its TAB) asks for; throws when it cannot be
    // expanded, before anything starts.
    TToolLaunch Prepare(const std::string& hint) const;
    // Runs a prepared launch and returns what the window does next; throws when the program
    // cannot be started.
    TToolOutcome Run(const TToolLaunch& launch) const;

private:
    const ToolContextPort& m_context;
};

}  // namespace kavio::qt
