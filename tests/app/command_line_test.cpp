// kavio's command line: which action each argument list asks for, and what the actions that
// need no window print, write and return.

#include "app/command_line.h"

#include "config/build_info.h"
#include "config/environment.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace kavio;
using namespace kavio::qt;
using kavio::test::Exists;
using kavio::test::TempDir;
using TAction = TCommandLine::TAction;

namespace {

TCommandLine Expect(TAction action, bool on = false, std::string error = {})
{
    TCommandLine result;
    result.Action = action;
    result.AutostartOn = on;
    result.Error = std::move(error);
    return result;
}

}  // namespace

// Catches an unknown option that starts the window (or is handed to Qt), a Qt option that is
// refused, a value option that swallows the next option or goes missing, and --help that loses
// to a mistake after it.
TEST(CommandLine, Actions)
{
    struct Case {
        std::vector<std::string> arguments;
        TCommandLine expected;
    };
    const Case cases[] = {
        {{}, Expect(TAction::StartWindow)},
        {{"--help"}, Expect(TAction::Help)},
        {{"-h", "--bogus"}, Expect(TAction::Help)},
        {{"--version"}, Expect(TAction::Version)},
        {{"--autostart", "on"}, Expect(TAction::Autostart, true)},
        {{"--autostart=off"}, Expect(TAction::Autostart, false)},
        {{"-platform", "offscreen", "--style=Fusion", "--reverse", "--display", ":1"}, Expect(TAction::StartWindow)},
        {{"-platform", "xcb", "--autostart", "on"}, Expect(TAction::Autostart, true)},
        {{"--bogus", "--help"}, Expect(TAction::UsageError, false, "unknown option '--bogus'")},
        {{"-x"}, Expect(TAction::UsageError, false, "unknown option '-x'")},
        {{"notes.txt"}, Expect(TAction::UsageError, false, "unexpected argument 'notes.txt'")},
        {{"-"}, Expect(TAction::UsageError, false, "unexpected argument '-'")},
        {{"--autostart"}, Expect(TAction::UsageError, false, "option '--autostart' needs 'on' or 'off'")},
        {{"--autostart", "yes"}, Expect(TAction::UsageError, false, "option '--autostart' takes 'on' or 'off', not 'yes'")},
        {{"--autostart", "on", "--version"}, Expect(TAction::UsageError, false, "--version and --autostart do not go together")},
        {{"-platform"}, Expect(TAction::UsageError, false, "option '-platform' needs a value")},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + " ";
        EXPECT_EQ(TCommandLine::Parse(c.arguments), c.expected) << shown;
    }
}

namespace {

TCommandLine Command(std::string command, std::string text = {}, bool fromStdin = false)
{
    TCommandLine result;
    result.Action = TAction::WindowCommand;
    result.Command = std::move(command);
    result.Text = std::move(text);
    result.TextFromStdin = fromStdin;
    return result;
}

TCommandLine ForCommand(bool hidden)
{
    TCommandLine result;
    result.ForCommand = true;
    result.StartHidden = hidden;
    return result;
}

}  // namespace

// Catches a window command that loses its text (one that begins with a dash, an empty one, the
// "=" form), "-" not read as standard input, a second action that silently wins, and a text
// option without its text.
TEST(CommandLine, WindowCommands)
{
    struct Case {
        std::vector<std::string> arguments;
        TCommandLine expected;
    };
    const Case cases[] = {
        {{"--show"}, Command("show")},
        {{"--hide"}, Command("hide")},
        {{"--toggle"}, Command("toggle")},
        {{"--come-to-mouse"}, Command("come-to-mouse")},
        {{"--mouse-to-window"}, Command("mouse-to-window")},
        {{"--new-page-from-clipboard"}, Command("new-page-from-clipboard")},
        {{"--paste-new-line"}, Command("paste-new-line")},
        {{"--new-page", "Call Ann\nat five"}, Command("new-page", "Call Ann\nat five")},
        {{"--new-page", "--help"}, Command("new-page", "--help")},
        {{"--new-page", "-x"}, Command("new-page", "-x")},
        {{"--new-page", ""}, Command("new-page", "")},
        {{"--new-page=a=b"}, Command("new-page", "a=b")},
        {{"--new-page", "-"}, Command("new-page", "", true)},
        {{"-platform", "xcb", "--toggle"}, Command("toggle")},
        {{"--from-command"}, ForCommand(false)},
        {{"--from-command=hidden"}, ForCommand(true)},
        {{"--new-page"}, Expect(TAction::UsageError, false, "option '--new-page' needs a text, or '-' to read it from standard input")},
        {{"--show", "--hide"}, Expect(TAction::UsageError, false, "only one action at a time: '--hide' comes after another")},
        {{"--version", "--show"}, Expect(TAction::UsageError, false, "only one action at a time: '--show' comes after another")},
        {{"--toggle", "--autostart", "on"}, Expect(TAction::UsageError, false, "only one action at a time: '--autostart' comes after another")},
        {{"--from-command", "--show"}, Expect(TAction::UsageError, false, "only one action at a time: '--show' comes after another")},
        {{"--show", "--help"}, Expect(TAction::Help)},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + " ";
        EXPECT_EQ(TCommandLine::Parse(c.arguments), c.expected) << shown;
    }
}

// Catches output on the wrong stream, a wrong exit status, and a version that is not the
// project's.
TEST(CommandLine, PrintingActions)
{
    struct Case {
        TCommandLine commandLine;
        int status;
        std::string out;  // the start of what stdout gets
        std::string err;
    };
    const Case cases[] = {
        {Expect(TAction::Help), 0, "Usage: kavio [OPTION]\n", ""},
        {Expect(TAction::Version), 0, "kavio " + std::string(kVersion) + "\n", ""},
        {Expect(TAction::UsageError, false, "unknown option '--x'"), kExitUsage, "",
         "kavio: unknown option '--x'\nTry 'kavio --help'.\n"},
    };
    const SystemEnvironment env;
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunWithoutWindow(c.commandLine, env, out, err), c.status);
        EXPECT_EQ(out.str().substr(0, c.out.size()), c.out);
        EXPECT_EQ(err.str(), c.err);
        if (c.out.empty()) {
            EXPECT_EQ(out.str(), "");
        }
    }
}

// Catches --autostart that does not reach the entry, and a failure reported as success.
TEST(CommandLine, AutostartSwitchesTheEntry)
{
    TempDir dir;
    SystemEnvironment env;
    env.executablePath = "/usr/bin/kavio";
    env.variables = {{"HOME", dir.path() + "home"}};
    const std::string entry = dir.path() + "home/.config/autostart/kavio.desktop";

    std::ostringstream out, err;
    EXPECT_EQ(RunWithoutWindow(Expect(TAction::Autostart, true), env, out, err), 0);
    EXPECT_TRUE(Exists(entry));
    EXPECT_EQ(out.str(), "Kavio starts when you log on: " + entry + "\n");
    EXPECT_EQ(RunWithoutWindow(Expect(TAction::Autostart, false), env, out, err), 0);
    EXPECT_FALSE(Exists(entry));
    EXPECT_EQ(err.str(), "");

    // A file where the autostart folder should be.
    std::filesystem::remove(dir.path() + "home/.config/autostart");
    kavio::test::WriteRaw(dir.path() + "home/.config/autostart", "in the way");
    std::ostringstream out2, err2;
    EXPECT_EQ(RunWithoutWindow(Expect(TAction::Autostart, true), env, out2, err2), 1);
    EXPECT_EQ(out2.str(), "");
    EXPECT_NE(err2.str().find("kavio: "), std::string::npos);
}
