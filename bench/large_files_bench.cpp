// The largest file of each kind the program accepts — a page, a book, the library list, the
// settings file, a scheme — each in a library of its own: how long the real program takes from
// its start to answering the API, the most memory it held by then, and how soon it ends when
// SIGTERM arrives while it reads. Beside each: the same start with a small library, and a plain
// read of the same file. A file one byte larger is refused before it is read (the tests show
// that); these are the worst the program must live with.
#include "bench_support.h"

#include "base/codepage.h"
#include "config/ini_file.h"
#include "storage/book_details.h"
#include "storage/book_list.h"
#include "storage/page_details.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kavio;
using namespace kavio::bench;

namespace {

constexpr int kRuns = 3;

// Lines of `line` bytes each (CR LF included) after `head`, up to `size` bytes at most.
std::string FillTo(std::string head, size_t size, const std::function<std::string(int)>& line)
{
    for (int i = 0;; ++i) {
        const std::string next = line(i);
        if (head.size() + next.size() > size)
            return head;
        head += next;
    }
}

long PeakKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:" && status >> value)
            return value;
    }
    return 0;
}

// Reads the file whole with open/read/close.
double PlainReadMs(const std::string& path)
{
    return Milliseconds([&] {
        static char buffer[1 << 16];
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            Fail("cannot read " + path);
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    });
}

struct Start {
    double readyMs = 0;
    double peakMb = 0;
};

// The program started on the library of `home`, until it answers Noop; its peak resident size.
Start MeasureStart(const ProgramHome& home, int port)
{
    Start best{1e18, 0};
    for (int run = 0; run < kRuns; ++run) {
        const auto begin = Clock::now();
        ChildProcess child({home.program}, ChildEnvironment(home));
        if (!WaitForListener(port, 120000))
            Fail("the program did not listen within two minutes");
        LineClient client(port);
        if (client.ReadLine().rfind("Hello.", 0) != 0)
            Fail("no greeting");
        client.Send("Noop\r\n");
        if (client.ReadLine() != "Successed")
            Fail("Noop was not answered");
        const double ready = MillisecondsSince(begin);
        const double peak = PeakKilobytes(child.pid()) / 1024.0;
        child.Stop();
        if (ready < best.readyMs)
            best = {ready, peak};
    }
    return best;
}

// SIGTERM `afterMs` after the start; how long until the program has ended.
double EndAfterTerm(const ProgramHome& home, int afterMs)
{
    ChildProcess child({home.program}, ChildEnvironment(home));
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    const auto sent = Clock::now();
    ::kill(child.pid(), SIGTERM);
    while (child.Running()) {
        if (MillisecondsSince(sent) > 120000)
            Fail("the program did not end within two minutes of SIGTERM");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return MillisecondsSince(sent);
}

struct Kind {
    const char* what;
    // Makes the library's file of this kind the largest accepted; returns its path.
    std::function<std::string(const ProgramHome&)> enlarge;
};

}  // namespace

// large_files_bench [KIND]: every kind, or only the one whose name starts with KIND.
int main(int argc, char* argv[])
{
    const std::string only = argc > 1 ? argv[1] : "";
    if (!std::getenv("DISPLAY"))
        Fail("large_files_bench needs an X server (scripts/bench runs it under one)");
    const std::string program = KAVIO_PROGRAM;
    const std::string sample = SampleText(1 << 20, 7);

    const std::vector<Kind> kinds = {
        {"page", [&](const ProgramHome& h) {
             const std::string path = h.personal + "b000p0000.memo";
             std::string body;
             const std::string head = PageFile("ページ"_sj, "");
             while (head.size() + body.size() + sample.size() + 2 <= kMaxPageFileSize)
                 body += sample + "\r\n";
             WriteBytes(path, head + body);
             return path;
         }},
        {"book", [&](const ProgramHome& h) {
             // Every name but the first names a page that is not there: opening a missing page
             // costs more than reading a short header.
             const std::string path = h.personal + "book000.book";
             WriteBytes(path, FillTo(ReadBytes(path), kMaxBookFileSize, [](int i) {
                            char name[32];
                            std::snprintf(name, sizeof name, "gone%07d.memo\r\n", i);
                            return std::string(name);
                        }));
             return path;
         }},
        {"library list", [&](const ProgramHome& h) {
             const std::string path = h.personal + "BookFileList.lst";
             WriteBytes(path, FillTo(ReadBytes(path), kMaxListFileSize, [](int i) {
                            char name[32];
                            std::snprintf(name, sizeof name, "gone%07d.book\r\n", i);
                            return std::string(name);
                        }));
             return path;
         }},
        {"settings file", [&](const ProgramHome& h) {
             const std::string path = h.personal + "Kavio.ini";
             WriteBytes(path, FillTo(ReadBytes(path) + "[Tools]\r\n", kMaxIniFileSize, [](int i) {
                            return "Tool" + std::to_string(i) + "=echo|$TEXT|" + std::to_string(i) + "\r\n";
                        }));
             return path;
         }},
        {"scheme", [&](const ProgramHome& h) {
             const std::string folder = std::filesystem::path(h.program).parent_path().string() + "/scheme/";
             std::filesystem::create_directories(folder);
             const std::string path = folder + "large.ini";
             WriteBytes(path, FillTo("[Data]\r\nName=Large\r\n[FormColor]\r\nBaseColor=$00808080\r\n[Extra]\r\n",
                                     kMaxIniFileSize, [](int i) { return "Key" + std::to_string(i) + "=$00FFFFFF\r\n"; }));
             WriteBytes(h.personal + "Kavio.ini", "[Window]\r\nScheme=large.ini\r\n" + ReadBytes(h.personal + "Kavio.ini"));
             return path;
         }},
    };

    // The floor of every start: the same small library, nothing enlarged.
    TempFolder smallRoot;
    LibraryShape shape;
    shape.apiPort = FreeLoopbackPort();
    const ProgramHome small = MakeProgramHome(smallRoot.path(), program);
    WriteLibrary(small.personal, shape);
    const Start floor = MeasureStart(small, shape.apiPort);
    std::printf("small library: ready %.0f ms, peak %.0f MB\n", floor.readyMs, floor.peakMb);

    for (const Kind& kind : kinds) {
        if (std::string(kind.what).rfind(only, 0) != 0)
            continue;
        TempFolder root;
        shape.apiPort = FreeLoopbackPort();
        const ProgramHome home = MakeProgramHome(root.path(), program);
        WriteLibrary(home.personal, shape);
        const std::string file = kind.enlarge(home);
        const double megabytes = std::filesystem::file_size(file) / 1048576.0;
        const double plain = PlainReadMs(file);
        const Start start = MeasureStart(home, shape.apiPort);
        const std::string what = std::string("largest ") + kind.what + " (" +
                                 std::to_string(megabytes).substr(0, 5) + " MB)";
        PrintFigure(what + ", ready", start.readyMs, floor.readyMs + plain, "ms",
                    "the floor is the small library's start plus a plain read of the file");
        PrintFigure(what + ", peak memory", start.peakMb, floor.peakMb + megabytes, "MB",
                    "the floor is the small library's peak plus the file's size");
        std::printf("  SIGTERM 200 ms into the start: ended after %.0f ms\n", EndAfterTerm(home, 200));
    }
    return 0;
}
