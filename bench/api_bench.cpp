// The remote text API of the running program, each figure beside a floor measured in the same
// run:
//  - requests per second of Noop over one connection, one request at a time and pipelined by
//    100, against a Redis server's PING under the same load (redis-benchmark -c 1 -P 1 and
//    -P 100) when one listens on --redis-port (scripts/bench starts and stops it);
//  - GetText of a 1 MB page against the same reply bytes sent over a plain loopback socket by a
//    small server in this benchmark;
//  - SetText of 1, 10 and 50 MiB of page text against the editor component replacing its whole
//    text with the same text and one atomic write of the same page file (goal <= 1.5x): the
//    whole request reaches the page file before the reply comes, so the figure is what a client
//    waits for, and the floor is what no editor that writes its page can leave out;
//  - GetText of the same sizes against the same reply bytes over a plain loopback socket (goal
//    <= 3x);
//  - the same for the API server alone, in this process, over a host that keeps the text as a
//    plain string: what the server, its framing and the wire conversions cost, without the
//    memo pad and the page file.
// The program runs as a user starts it, under the X server of $DISPLAY, with a home folder of
// its own whose settings let the API listen on a free port. The client uses plain blocking
// sockets, so that it is not what limits the rate.
//
//   api_bench [--redis-port PORT] [--program PATH] [--large-texts] [--largest MIB]
//                                    the benchmark, of the program built beside it or of PATH;
//                                    --large-texts: only SetText and GetText of large pages;
//                                    --largest: texts up to MIB (1, 10 or 50) only
//   api_bench --free-port            prints a free loopback port (for the script's Redis)

#include "bench_support.h"

#include "api/api_host.h"
#include "api/api_server.h"
#include "base/codepage.h"

#include "base/file_system.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QMetaObject>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace kavio::bench;

namespace {

constexpr size_t kPageBytes = 1024 * 1024;
constexpr int kRounds = 3;
constexpr int kSerialRequests = 20000;
constexpr int kPipelineDepth = 100;
constexpr int kPipelinedRequests = 200000;
constexpr int kTextRepetitions = 20;

// The text as the API sends it: every CR LF travels as one CR.
std::string WireText(const std::string& text)
{
    std::string wire;
    wire.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        wire += text[i] == '\n' ? '\r' : text[i];
    }
    return wire;
}

double NoopSerial(LineClient& client, int requests)
{
    const double ms = Milliseconds([&] {
        for (int i = 0; i < requests; ++i) {
            client.Send("Noop\r\n");
            if (client.ReadLine() != "Successed")
                Fail("Noop did not reply \"Successed\"");
        }
    });
    return requests * 1000.0 / ms;
}

double NoopPipelined(LineClient& client, int requests)
{
    std::string batch;
    for (int i = 0; i < kPipelineDepth; ++i)
        batch += "Noop\r\n";
    const double ms = Milliseconds([&] {
        for (int done = 0; done < requests; done += kPipelineDepth) {
            client.Send(batch);
            client.SkipLines(kPipelineDepth - 1);
            if (client.ReadLine() != "Successed")
                Fail("a pipelined Noop did not reply \"Successed\"");
        }
    });
    return requests * 1000.0 / ms;
}

// Redis's PING rate as redis-benchmark measures it over one connection; inline PING, a text
// line like the program's requests.
double RedisPing(int port, int pipeline, int requests)
{
    const std::string command = "redis-benchmark -h 127.0.0.1 -p " + std::to_string(port) +
                                " -t ping -c 1 -P " + std::to_string(pipeline) + " -n " +
                                std::to_string(requests) + " --csv 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        Fail("cannot run redis-benchmark");
    char line[512];
    double rps = 0;
    while (std::fgets(line, sizeof line, out)) {
        if (std::strncmp(line, "\"PING_INLINE\",\"", 15) == 0)
            rps = std::atof(line + 15);
    }
    ::pclose(out);
    if (rps <= 0)
        Fail("redis-benchmark gave no PING_INLINE rate (is Redis listening on port " + std::to_string(port) + "?)");
    return rps;
}

// A loopback server that answers every request line with the same canned reply line: the floor
// of moving a reply of that size from one process to another.
class CannedReplyServer {
public:
    explicit CannedReplyServer(std::string reply) : m_reply(std::move(reply) + "\r\n")
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            Fail("the reply server cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CannedReplyServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    int Port() const { return m_port; }

private:
    void Serve()
    {
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        // Each request line is only looked through for its end, not kept: the least a server
        // must do with it. A LF travels only as the end of a line.
        bool lastWasCr = false;
        std::vector<char> chunk(size_t(1) << 20);
        for (;;) {
            const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
            if (n <= 0)
                break;
            const char* data = chunk.data();
            const size_t size = static_cast<size_t>(n);
            for (size_t i = 0; i < size;) {
                const void* lf = std::memchr(data + i, '\n', size - i);
                if (!lf)
                    break;
                const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - data);
                if ((at > 0 ? data[at - 1] == '\r' : lastWasCr) && !SendReply(fd))
                    return;
                i = at + 1;
            }
            lastWasCr = data[size - 1] == '\r';
        }
        ::close(fd);
    }

    bool SendReply(int fd)
    {
        for (size_t sent = 0; sent < m_reply.size();) {
            const ssize_t s = ::send(fd, m_reply.data() + sent, m_reply.size() - sent, MSG_NOSIGNAL);
            if (s < 0 && errno == EINTR)
                continue;
            if (s < 0) {
                ::close(fd);
                return false;
            }
            sent += static_cast<size_t>(s);
        }
        return true;
    }

    std::string m_reply;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

double GetTextMs(LineClient& client, size_t expectedBytes)
{
    size_t got = 0;
    const double ms = Milliseconds([&] {
        client.Send("GetText\r\n");
        got = client.ReadLine().size();
    });
    if (got != expectedBytes)
        Fail("GetText replied " + std::to_string(got) + " bytes, not " + std::to_string(expectedBytes));
    return ms;
}

// One SetText request (the text as it travels), answered "Successed" once the text is in the
// page.
double SetTextMs(LineClient& client, const std::string& request)
{
    std::string reply;
    const double ms = Milliseconds([&] {
        client.Send(request);
        reply = client.ReadLine();
    });
    if (reply != "Successed")
        Fail("SetText replied \"" + reply.substr(0, 80) + "\"");
    return ms;
}

// Processor time of all threads of a process so far, in ms.
double ProcessorMs(pid_t pid)
{
    long long ns = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long taskNs = 0;
        if (schedstat >> taskNs)
            ns += taskNs;
    }
    return ns / 1e6;
}

// Processor time of this thread so far, in ms.
double ThreadProcessorMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Texts up to this many MiB are set and got (--largest).
int g_largestMib = 50;

// The floor of SetText: the editor component replaces its whole text with the page's text (as it
// holds text: UTF-8 with LF line ends) and the page file is written once with the atomic writer.
class SetTextFloor {
public:
    explicit SetTextFloor(const std::string& folder) : m_path(folder + "floor.memo")
    {
        m_editor.setUtf8(true);
        m_editor.resize(460, 290);
    }

    double Ms(const std::string& editorText, const std::string& pageFile)
    {
        const double cpu = ThreadProcessorMs();
        const double ms = Milliseconds([&] {
            m_editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, editorText.c_str());
            kavio::fs::WriteFileAtomic(m_path, pageFile);
        });
        LastCpuMs = ThreadProcessorMs() - cpu;
        return ms;
    }
    double LastCpuMs = 0;

private:
    QsciScintilla m_editor;
    std::string m_path;
};

// The page's text as the editor holds it: UTF-8 with LF line ends.
std::string EditorText(const std::string& wire)
{
    std::string lf = wire;
    std::replace(lf.begin(), lf.end(), '\r', '\n');
    return kavio::cp932::ToUtf8(lf);
}

// SetText and GetText of large pages. SetText is measured against the editor component's own
// replacement of its text and a write of the page (SetTextFloor) when `floorFolder` is given,
// otherwise against the same bytes over a plain loopback socket; GetText always against the
// same reply over a loopback socket: a server that reads the request line and answers it.
void LargeTexts(LineClient& client, const std::string& label = {}, const std::string& floorFolder = {},
                pid_t program = 0)
{
    struct Size {
        size_t mib;
        int repetitions;
    };
    for (const Size size : {Size{1, 10}, Size{10, 3}, Size{50, 3}}) {
        if (static_cast<int>(size.mib) > g_largestMib)
            break;
        const std::string wire = WireText(SampleText(size.mib << 20, static_cast<unsigned>(size.mib)));
        const std::string request = "SetText " + wire + "\r\n";
        CannedReplyServer setFloorServer("Successed");
        CannedReplyServer getFloorServer(wire);
        LineClient setFloor(setFloorServer.Port());
        LineClient getFloor(getFloorServer.Port());
        std::unique_ptr<SetTextFloor> editorFloor;
        std::string editorText, pageFile;
        if (!floorFolder.empty()) {
            editorFloor = std::make_unique<SetTextFloor>(floorFolder);
            editorText = EditorText(wire);
            std::string crlf;
            for (char c : wire)
                crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
            pageFile = PageFile("Page", crlf);
        }
        std::vector<double> set, setBase, get, getBase, setCpu, setBaseCpu;
        for (int i = 0; i < size.repetitions; ++i) {
            const double cpu = program ? ProcessorMs(program) : 0;
            set.push_back(SetTextMs(client, request));
            if (program)
                setCpu.push_back(ProcessorMs(program) - cpu);
            setBase.push_back(editorFloor ? editorFloor->Ms(editorText, pageFile) : SetTextMs(setFloor, request));
            if (editorFloor)
                setBaseCpu.push_back(editorFloor->LastCpuMs);
        }
        // The page as it stays: the first GetText after a SetText may pay for converting the
        // new text once; the median is the page being read again.
        for (int i = 0; i < size.repetitions; ++i) {
            get.push_back(GetTextMs(client, wire.size()));
            getBase.push_back(GetTextMs(getFloor, wire.size()));
        }
        const std::string mib = std::to_string(size.mib) + " MiB";
        if (editorFloor)
            PrintFigure("SetText " + mib + " (" + label +
                            "floor: the editor component replacing its whole text with the same text, "
                            "and one atomic write of the page)",
                        Median(set), Median(setBase), "ms", "<= 1.5x");
        if (editorFloor && program)
            PrintFigure("SetText " + mib + ", processor time of the program (floor: of the same floor work)",
                        Median(setCpu), Median(setBaseCpu), "ms",
                        "none set: on a loaded machine it tells more than the time");
        else
            // The server alone: its share of a SetText (framing, the wire's conversions), with
            // no goal of its own; the goal is the whole program's against the editor's floor.
            PrintFigure("SetText " + mib + " (" + label + "floor: same bytes over a loopback socket)",
                        Median(set), Median(setBase), "ms", "none set: the server's share of the figure above");
        PrintFigure("GetText " + mib + " (" + label + "floor: same bytes over a loopback socket)",
                    Median(get), Median(getBase), "ms", "<= 3x");
    }
    SetTextMs(client, "SetText\r\n");
}

// The API's view of a memo pad that is nothing but its text.
class PlainTextHost : public kavio::ApiHost {
public:
    std::string AppDir() const override { return "/"; }
    std::string PersonalDir() const override { return "/"; }
    std::string Text() const override { return m_text; }
    void SetText(const std::string& text) override { m_text = text; }
    long TextLength() const override { return static_cast<long>(m_text.size()); }
    std::string SelText() const override { return {}; }
    void ReplaceSelection(const std::string&) override {}
    long SelStart() const override { return 0; }
    long SelLength() const override { return 0; }
    void SetSelection(long, long) override {}
    std::string SelToken() const override { return {}; }
    std::string FindString() const override { return {}; }
    void SetFindString(const std::string&) override {}
    int BookCount() const override { return 0; }
    void ReloadBook() override {}
    void ReloadPage() override {}
    void ShowInformation(const std::string&, std::function<void()>) override {}
    bool InformationShown() const override { return false; }

private:
    std::string m_text;
};

// SetText and GetText of large texts through the API server alone: the server runs on this
// thread's event loop, the client and the floor on other threads.
void ServerAlone()
{
    PlainTextHost host;
    kavio::qt::TApiServer server(host);
    if (!server.Open(0))
        Fail("the API server cannot listen");
    const int port = server.Port();
    std::thread client([port] {
        LineClient api(port);
        api.ReadLine();  // the greeting
        LargeTexts(api, "server alone, ");
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    client.join();
}

int Run(int redisPort, const std::string& builtProgram, bool largeOnly)
{
    if (!std::getenv("DISPLAY"))
        Fail("no X server: run this under xvfb-run (scripts/bench api does)");
    TempFolder root;
    const ProgramHome home = MakeProgramHome(root.path(), builtProgram);
    LibraryShape shape;
    shape.openBookPageBytes = {kPageBytes};
    shape.apiPort = FreeLoopbackPort();
    WriteLibrary(home.personal, shape);
    const std::string pageText = SampleText(kPageBytes, 0);  // the body WriteLibrary wrote
    const std::string expected = WireText(pageText);

    ChildProcess program({home.program}, ChildEnvironment(home));
    if (!WaitForListener(shape.apiPort, 60000))
        Fail("the program's API did not listen on port " + std::to_string(shape.apiPort) + " within a minute");
    LineClient client(shape.apiPort);
    if (client.ReadLine().rfind("Hello. This is ", 0) != 0)
        Fail("the API did not greet");

    if (largeOnly) {
        LargeTexts(client, {}, root.path(), program.pid());
        program.Stop();
        return 0;
    }

    // Warm both paths up before measuring.
    NoopSerial(client, 1000);
    NoopPipelined(client, 10000);
    if (redisPort) {
        RedisPing(redisPort, 1, 2000);
        RedisPing(redisPort, kPipelineDepth, 100000);
    }

    std::vector<double> serial, pipelined, redisSerial, redisPipelined;
    for (int round = 0; round < kRounds; ++round) {
        serial.push_back(NoopSerial(client, kSerialRequests));
        if (redisPort)
            redisSerial.push_back(RedisPing(redisPort, 1, kSerialRequests));
        pipelined.push_back(NoopPipelined(client, kPipelinedRequests));
        if (redisPort)
            redisPipelined.push_back(RedisPing(redisPort, kPipelineDepth, kPipelinedRequests * 5));
    }
    if (redisPort) {
        PrintFigure("Noop one at a time (floor: Redis PING -c 1 -P 1)", Median(serial), Median(redisSerial),
                    "req/s", ">= 0.5x");
        PrintFigure("Noop pipelined by 100 (floor: Redis PING -c 1 -P 100)", Median(pipelined),
                    Median(redisPipelined), "req/s", "none set");
    } else {
        std::printf("Noop one at a time: %.0f req/s  (no Redis floor: give --redis-port)\n", Median(serial));
        std::printf("Noop pipelined by 100: %.0f req/s  (no Redis floor: give --redis-port)\n", Median(pipelined));
    }

    CannedReplyServer floorServer(expected);
    LineClient floorClient(floorServer.Port());
    GetTextMs(client, expected.size());
    GetTextMs(floorClient, expected.size());
    std::vector<double> text, floor;
    for (int i = 0; i < kTextRepetitions; ++i) {
        text.push_back(GetTextMs(client, expected.size()));
        floor.push_back(GetTextMs(floorClient, expected.size()));
    }
    PrintFigure("GetText 1 MB page (floor: same bytes over a loopback socket)", Median(text), Median(floor),
                "ms", "none set");
    LargeTexts(client, {}, root.path(), program.pid());
    program.Stop();
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    int redisPort = 0;
    bool largeOnly = false;
    std::string program = KAVIO_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--free-port") {
            std::printf("%d\n", FreeLoopbackPort());
            return 0;
        }
        if (arg == "--redis-port" && i + 1 < argc) {
            redisPort = std::atoi(argv[++i]);
            continue;
        }
        if (arg == "--large-texts") {
            largeOnly = true;
            continue;
        }
        if (arg == "--largest" && i + 1 < argc) {
            g_largestMib = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        if (arg == "--program" && i + 1 < argc) {
            program = argv[++i];
            continue;
        }
        std::fprintf(stderr, "usage: api_bench [--redis-port PORT] [--program PATH] [--large-texts] [--largest MIB] | --free-port\n");
        return 64;
    }
    // This process draws nowhere: the floor's editor is never shown. The program started for the
    // benchmark gets the X server.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ServerAlone();
    return Run(redisPort, program, largeOnly);
}
