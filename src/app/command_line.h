#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kavio {
struct SystemEnvironment;
}

namespace kavio::qt {

// The status of a command line that could not be understood (sysexits' EX_USAGE).
inline constexpr int kExitUsage = 64;

// What `kavio` was asked to do on its command line. Without an option it starts (or, when a
// copy already runs, shows that copy's window); the other actions need no window and end at
// once. Qt's own options (-platform, -display, -style, ... also spelled with "--") are let
// through for QApplication.
struct TCommandLine {
    enum class TAction { StartWindow, Help, Version, Autostart, UsageError };

    TAction Action = TAction::StartWindow;
    bool AutostartOn = false;  // TAction::Autostart: on or off
    std::string Error;         // TAction::UsageError: what was wrong, in one line

    // The arguments after the program's name. "--help" answers whatever follows it; the first
    // mistake before it is the error.
    static TCommandLine Parse(const std::vector<std::string>& arguments);
    static TCommandLine Parse(int argc, char** argv);

    bool operator==(const TCommandLine&) const = default;
};

// Carries out an action that needs no window (every one but StartWindow): the usage or the
// version to `out`; the log-on entry switched on or off, saying so on `out`; a mistake to `err`
// with a hint. Returns the exit status: 0, 1 when the log-on entry could not be changed, and
// kExitUsage for a mistake.
int RunWithoutWindow(const TCommandLine& commandLine, const SystemEnvironment& env,
                     std::ostream& out, std::ostream& err);

}  // namespace kavio::qt
