// The program at rest: how often it wakes up and how much processor time it takes in 30 s
// while its window is shown and focused with the caret in a page and nobody touches anything,
// beside the same window shown but not focused (the floor: a window without the focus has no
// caret and nothing to do). A wake-up is a voluntary context switch of any of its threads; the
// processor time is that of all its threads. Goal: at most 10 wake-ups and 10 ms in 30 s.
//
// The window is focused as a user focuses it: under a window manager (openbox, with trayer as
// the notification area, started here when no window manager runs), activated and clicked into with xdotool. The figure is taken once the caret
// has stopped blinking; the seconds before are printed as well, and must show the caret
// blinking, or the focus was not in the page and the figure would mean nothing. It needs the
// X server of $DISPLAY; scripts/bench runs it under xvfb-run.
//
//   rest_bench [--program PATH] [--seconds N]

#include "bench_support.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kavio::bench;

namespace {

// What the threads of a process have done: wake-ups (voluntary context switches) and
// processor time.
struct Activity {
    long long wakeUps = 0;
    long long cpuNs = 0;
};

std::map<std::string, Activity> ThreadActivity(pid_t pid)
{
    std::map<std::string, Activity> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        Activity& activity = threads[task.path().filename().string()];
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                activity.wakeUps = std::stoll(line.substr(line.find(':') + 1));
        }
        std::ifstream schedstat(task.path() / "schedstat");
        schedstat >> activity.cpuNs;
    }
    return threads;
}

// What the process did in `seconds`. A thread that ended meanwhile took its figures with it; it
// counts as one wake-up at least (its end).
Activity During(pid_t pid, int seconds)
{
    const std::map<std::string, Activity> before = ThreadActivity(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const std::map<std::string, Activity> after = ThreadActivity(pid);
    Activity total;
    for (const auto& [thread, now] : after) {
        const auto then = before.find(thread);
        total.wakeUps += now.wakeUps - (then == before.end() ? 0 : then->second.wakeUps);
        total.cpuNs += now.cpuNs - (then == before.end() ? 0 : then->second.cpuNs);
    }
    for (const auto& [thread, then] : before)
        total.wakeUps += after.count(thread) ? 0 : 1;
    return total;
}

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        Fail("\"" + command + "\" failed");
}

class Desktop {
public:
    Desktop()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            Fail("cannot connect to the X server of DISPLAY");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_wmCheck = Atom("_NET_SUPPORTING_WM_CHECK");
        m_clientList = Atom("_NET_CLIENT_LIST");
        m_activeWindow = Atom("_NET_ACTIVE_WINDOW");
        m_pidAtom = Atom("_NET_WM_PID");
        m_nameAtom = Atom("_NET_WM_NAME");
        m_utf8Atom = Atom("UTF8_STRING");
    }
    ~Desktop()
    {
        while (!m_desktop.empty())
            m_desktop.pop_back();
        xcb_disconnect(m_connection);
    }

    // Starts openbox, and trayer for a notification area, unless a window manager runs already.
    void EnsureDesktop()
    {
        if (!Windows(m_wmCheck, XCB_ATOM_WINDOW).empty())
            return;
        const std::string openbox = FindProgram("openbox");
        if (openbox.empty())
            Fail("no window manager runs and openbox is not installed (scripts/setup installs it)");
        std::vector<std::string> env;
        for (const char* name : {"PATH", "DISPLAY", "XAUTHORITY", "HOME"}) {
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        }
        m_desktop.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{openbox, "--sm-disable"}, env));
        WaitFor("openbox", [this] { return !Windows(m_wmCheck, XCB_ATOM_WINDOW).empty(); });
        if (const std::string trayer = FindProgram("trayer"); !trayer.empty()) {
            m_desktop.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{trayer, "--SetDockType", "true", "--edge", "bottom"}, env));
            const xcb_atom_t tray = Atom("_NET_SYSTEM_TRAY_S0");
            WaitFor("trayer", [this, tray] {
                xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
                    m_connection, xcb_get_selection_owner(m_connection, tray), nullptr);
                const bool owned = owner && owner->owner != XCB_NONE;
                free(owner);
                return owned;
            });
        }
    }

    // The managed top-level window of `pid` named `name` and wider than `minWidth`.
    xcb_window_t WaitForWindow(pid_t pid, const std::string& name, int minWidth)
    {
        const auto start = Clock::now();
        for (;;) {
            for (xcb_window_t window : Windows(m_clientList, XCB_ATOM_WINDOW)) {
                if (Pid(window) == static_cast<uint32_t>(pid) && (name.empty() || Name(window) == name) &&
                    Width(window) > minWidth)
                    return window;
            }
            if (MillisecondsSince(start) > 60000)
                Fail("no window of \"" + name + "\" within a minute");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    xcb_window_t ActiveWindow()
    {
        const std::vector<xcb_window_t> active = Windows(m_activeWindow, XCB_ATOM_WINDOW);
        return active.empty() ? 0 : active.front();
    }

private:
    template <typename Ready>
    void WaitFor(const std::string& what, Ready ready)
    {
        const auto start = Clock::now();
        while (!ready()) {
            if (MillisecondsSince(start) > 20000)
                Fail(what + " did not start within 20 s");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return atom;
    }

    std::vector<uint32_t> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 4096), nullptr);
        std::vector<uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return values;
    }

    std::vector<xcb_window_t> Windows(xcb_atom_t property, xcb_atom_t type)
    {
        return Property(m_root, property, type);
    }

    uint32_t Pid(xcb_window_t window)
    {
        const std::vector<uint32_t> pid = Property(window, m_pidAtom, XCB_ATOM_CARDINAL);
        return pid.empty() ? 0 : pid.front();
    }

    std::string Name(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_nameAtom, m_utf8Atom, 0, 256), nullptr);
        std::string name;
        if (reply)
            name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return name;
    }

    int Width(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        const int width = geometry ? geometry->width : 0;
        free(geometry);
        return width;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_wmCheck, m_clientList, m_activeWindow, m_pidAtom, m_nameAtom, m_utf8Atom;
    std::vector<std::unique_ptr<ChildProcess>> m_desktop;  // stopped in reverse order
};

void PrintActivity(const char* what, const Activity& activity, int seconds)
{
    std::printf("  %s: %lld wake-ups, %.1f ms processor time in %d s\n", what, activity.wakeUps,
                activity.cpuNs / 1e6, seconds);
}

int Main(const std::string& builtProgram, const std::string& floorProgram, int seconds)
{
    if (!std::getenv("DISPLAY"))
        Fail("no X server: run this under xvfb-run (scripts/bench does)");
    Desktop desktop;
    desktop.EnsureDesktop();

    // A library as a user has it, with the API listening: nothing of it may wake the program.
    TempFolder root;
    const ProgramHome home = MakeProgramHome(root.path(), builtProgram);
    LibraryShape shape;
    shape.books = 10;
    shape.openBook = 3;
    shape.openBookPages = 200;
    shape.otherPages = 5;
    shape.lastIndex = 100;
    shape.apiPort = FreeLoopbackPort();
    WriteLibrary(home.personal, shape);
    ChildProcess program({home.program}, ChildEnvironment(home));
    const xcb_window_t window = desktop.WaitForWindow(program.pid(), "Kavio", 100);

    // The window activated, then a click into the page's text, as a user puts the caret there.
    Run("xdotool windowactivate --sync " + std::to_string(window) + " mousemove --window " +
        std::to_string(window) + " 350 120 click 1");
    const auto clicked = Clock::now();
    if (desktop.ActiveWindow() != window)
        Fail("the program's window " + std::to_string(window) + " did not become the active window (" + std::to_string(desktop.ActiveWindow()) + " is)");
    const Activity blinking = During(program.pid(), 3);
    if (blinking.wakeUps < 3)
        Fail("the caret does not blink after the click (" + std::to_string(blinking.wakeUps) +
             " wake-ups in 3 s): the focus is not in the page");
    // The caret rests 10 s after the last input.
    std::this_thread::sleep_for(std::chrono::milliseconds(12000) -
                                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked));
    if (desktop.ActiveWindow() != window)
        Fail("the program's window lost the focus before the measurement");
    const Activity focused = During(program.pid(), seconds);
    if (desktop.ActiveWindow() != window)
        Fail("the program's window lost the focus during the measurement");

    // Another window takes the focus.
    ChildProcess other({floorProgram}, ChildEnvironment(home));
    const xcb_window_t otherWindow = desktop.WaitForWindow(other.pid(), std::string(), 100);
    Run("xdotool windowactivate --sync " + std::to_string(otherWindow));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (desktop.ActiveWindow() == window)
        Fail("the program's window kept the focus");
    const Activity unfocused = During(program.pid(), seconds);
    other.Stop();
    program.Stop();

    std::printf("window at rest, %d s (a library of %d books, the open one of %d pages; the API listening)\n",
                seconds, shape.books, shape.openBookPages);
    PrintActivity("focused, the caret in the page, after the caret stopped blinking", focused, seconds);
    PrintActivity("floor: the same window unfocused", unfocused, seconds);
    PrintActivity("for comparison, focused in the 3 s after the click, the caret blinking", blinking, 3);
    const double scale = 30.0 / seconds;
    std::printf("  goal: <= 10 wake-ups and <= 10 ms per 30 s focused: %s (%.0f wake-ups, %.1f ms per 30 s)\n",
                focused.wakeUps * scale <= 10 && focused.cpuNs * scale <= 10e6 ? "met" : "NOT met",
                focused.wakeUps * scale, focused.cpuNs * scale / 1e6);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    std::string program = KAVIO_PROGRAM;
    int seconds = 30;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--program")
            program = argv[i + 1];
        if (std::string(argv[i]) == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    return Main(program, FLOOR_PROGRAM, seconds);
}
