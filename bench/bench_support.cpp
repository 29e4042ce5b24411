/*
 * Shared support for the benchmarks: timing and medians, printed figures, scratch folders,
 * generated page text and libraries, a spawned copy of the program, and a blocking line client
 * over loopback TCP. Fail is the one exit on error; it relies on registries that TempFolder and
 * ChildProcess fill on creation and empty on cleanup, so it can kill every child still running and
 * remove every folder still present. WriteLibrary writes into a folder that MakeProgramHome lays
 * out, and ChildEnvironment points the child at that home. LineClient keeps one buffer of received
 * bytes and a read position, so ReadLine and SkipLines share whatever a single recv brought in.
 */
#include "bench_support.h"

#include "base/codepage.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kavio::bench {

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its vector by value, so sorting leaves the caller's order alone; an empty set gives 0, and
// an even count averages the middle two, e.g. {1, 3, 5, 7} gives (3 + 5) / 2 = 4.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintFigure(const std::string& what, double value, double floor, const char* unit,
                 const std::string& goal)
{
    // Fewer decimals as the value grows: 5.2 prints as 5.200, 42 as 42.00, 150 as 150.0; the floor
    // uses the same digits, and the ratio prints as 0 when the floor is 0.
    const int digits = value < 10 ? 3 : value < 100 ? 2 : 1;
    std::printf("%s: %.*f %s  floor %.*f %s  (%.2fx, goal %s)\n", what.c_str(), digits, value, unit,
                digits, floor, unit, floor > 0 ? value / floor : 0.0, goal.c_str());
    // Flushed so that each figure shows as soon as it is made, even when stdout is a pipe.
    std::fflush(stdout);
}

namespace {

// What a failing benchmark leaves behind is cleaned up by Fail, which ends the process without
// running destructors.
std::vector<pid_t>& LiveChildren()
{
    static std::vector<pid_t> children;
    return children;
}

std::vector<std::string>& LiveFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

template <typename T>
void Forget(std::vector<T>& list, const T& value)
{
    // Removes every entry equal to the value, not just the first.
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

void Fail(const std::string& message)
{
    std::fprintf(stderr, "benchmark failed: %s\n", message.c_str());
    // Children are killed and reaped before any folder is removed, so no child is still running
    // inside a folder while it is deleted.
    for (pid_t pid : LiveChildren()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    for (const std::string& folder : LiveFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::exit(1);
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "kavio-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        Fail("cannot make a temporary folder: " + std::string(std::strerror(errno)));
    // The trailing slash lets callers append names directly, as in root + "home".
    m_path = pattern + "/";
    LiveFolders().push_back(m_path);
}

TempFolder::~TempFolder()
{
    // Unregistered first, so a later Fail does not try to remove it again.
    Forget(LiveFolders(), m_path);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A single check after the write catches a failed open as well as a failed write.
    if (!out)
        Fail("cannot write " + path);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

const std::vector<std::string>& Fragments()
{
    // Built once on first use; SampleText chooses among these by index, so both the set and its
    // order decide what each seed yields.
    static const std::vector<std::string> fragments = {
        "今日の打ち合わせは午後3時から第2会議室で行います。"_sj,
        "TODO: fix the build script before Friday"_sj,
        "・議事録をまとめて共有フォルダに置くこと"_sj,
        "参考: http://www.example.com/docs/index.html を確認"_sj,
        "買い物リスト：牛乳、卵、パン、コーヒー豆"_sj,
        "Phone 03-1234-5678 (内線 204) 田中さん"_sj,
        "来週の予定を確認する。締め切りは月末。"_sj,
        "if (count > 0) { total += count; }"_sj,
        "メールは taro@example.co.jp まで。"_sj,
        "見積書の金額 ￥128,000 を再確認"_sj,
        "- release notes v1.32 / changelog"_sj,
        "ソフトウェアの表示とポート番号の設定"_sj,
    };
    return fragments;
}

}  // namespace

std::string SampleText(size_t bytes, unsigned seed)
{
    const auto& fragments = Fragments();
    // The text depends only on bytes and seed, which lets api_bench rebuild the page WriteLibrary
    // wrote with SampleText(kPageBytes, 0); seed 0 starts the state at 1.
    unsigned state = seed * 2654435761u + 1;
    auto next = [&state] {
        // A linear congruential step; each call gives 15 bits, in 0 to 32767.
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    std::string text;
    text.reserve(bytes + 128);
    // The loop stops once the size reaches bytes, so the text may run past it by up to one line;
    // lines are joined by CR LF and the last one gets no line end.
    while (text.size() < bytes) {
        if (!text.empty())
            text += "\r\n";
        std::string line;
        // One to three fragments, separated by spaces; one line in eight is then emptied, which
        // leaves a blank line between paragraphs.
        const unsigned parts = 1 + next() % 3;
        for (unsigned i = 0; i < parts; ++i) {
            if (!line.empty())
                line += ' ';
            line += fragments[next() % fragments.size()];
        }
        if (next() % 8 == 0)
            line.clear();  // paragraphs
        text += line;
    }
    return text;
}

std::string PageFile(const std::string& title, const std::string& body)
{
    // A header block closed by [EOH], then the body; the closing CR LF is added only when the body
    // is not empty.
    return "; Kavio Page File\r\nTitle=" + title + "\r\nPriority=3\r\n[EOH]\r\n" + body +
           (body.empty() ? "" : "\r\n");
}

void WriteLibrary(const std::string& personal, const LibraryShape& shape)
{
    std::filesystem::create_directories(personal);
    std::string list;
    for (int b = 0; b < shape.books; ++b) {
        char bookName[32];
        std::snprintf(bookName, sizeof bookName, "book%03d.book", b);
        const bool open = b == shape.openBook;
        // When the open book is given page sizes, it gets one page per size and the page counts
        // are ignored.
        const bool sized = open && !shape.openBookPageBytes.empty();
        const int pages = sized ? static_cast<int>(shape.openBookPageBytes.size())
                                : open ? shape.openBookPages : shape.otherPages;
        std::string book = "; Kavio Book File\r\nTitle=" + "ブック"_sj + std::to_string(b) +
                           "\r\nLastIndex=" + std::to_string(open ? shape.lastIndex : 0) + "\r\n[EOH]\r\n";
        for (int p = 0; p < pages; ++p) {
            char pageName[32];
            std::snprintf(pageName, sizeof pageName, "b%03dp%04d.memo", b, p);
            const size_t bytes = sized ? shape.openBookPageBytes[static_cast<size_t>(p)] : shape.pageBytes;
            // Seeds are b * 10007 + p, so book 0's page 0 uses seed 0.
            const std::string body = SampleText(bytes, static_cast<unsigned>(b * 10007 + p));
            WriteBytes(personal + pageName, PageFile("ページ"_sj + std::to_string(p), body));
            book += std::string(pageName) + "\r\n";
        }
        WriteBytes(personal + bookName, book);
        list += std::string(bookName) + "\r\n";
    }
    WriteBytes(personal + "BookFileList.lst", list);
    // AcceptAPI is 1 only when a port is given; with no port, the settings still name port 8200.
    WriteBytes(personal + "Kavio.ini",
               "[Book]\r\nSaveBookIndex=1\r\nBookIndex=" + std::to_string(shape.openBook) +
                   "\r\n[KavioAPI]\r\nAcceptAPI=" + (shape.apiPort ? "1" : "0") +
                   "\r\nPortNumber=" + std::to_string(shape.apiPort ? shape.apiPort : 8200) +
                   "\r\n[Sounds]\r\nEnabledSound=0\r\n");
    // A library written an hour ago, as a user's is: no file looks as if it were being written.
    const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Only the folder's top-level entries are back-dated; the iterator does not recurse.
    for (const auto& entry : std::filesystem::directory_iterator(personal))
        std::filesystem::last_write_time(entry.path(), written);
}

ProgramHome MakeProgramHome(const std::string& root, const std::string& builtProgram)
{
    namespace fs = std::filesystem;
    ProgramHome home;
    home.home = root + "home";
    home.runtime = root + "run";
    // The personal folder is not created here; WriteLibrary creates it.
    home.personal = home.home + "/Documents/Kavio/";
    fs::create_directories(home.home + "/Documents");
    fs::create_directories(home.runtime);
    // Owner-only access, as the XDG base directory rules require of XDG_RUNTIME_DIR.
    fs::permissions(home.runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(root + "app");
    home.program = root + "app/kavio";
    fs::copy_file(builtProgram, home.program, fs::copy_options::overwrite_existing);
    // A scheme folder beside the built program, if present, is copied beside the copy.
    const fs::path schemes = fs::path(builtProgram).parent_path() / "scheme";
    if (fs::is_directory(schemes))
        fs::copy(schemes, root + "app/scheme", fs::copy_options::recursive);
    return home;
}

std::vector<std::string> ChildEnvironment(const ProgramHome& home)
{
    // The environment is built from scratch, so the child sees only its own home and these
    // settings; xcb here replaces the offscreen platform that api_bench sets for itself.
    std::vector<std::string> env = {
        "HOME=" + home.home,
        "XDG_RUNTIME_DIR=" + home.runtime,
        "QT_QPA_PLATFORM=xcb",
        "LANG=C.UTF-8",
        "USER=kavio-bench",
    };
    for (const char* name : {"PATH", "DISPLAY", "XAUTHORITY"}) {
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    // posix_spawn takes non-const pointers; they point into the caller's strings, which outlive
    // the call.
    std::vector<char*> args, env;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    // args[0] is used as a path; PATH is not searched.
    if (const int rc = ::posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), env.data()); rc != 0)
        Fail("cannot start " + argv[0] + ": " + std::strerror(rc));
    LiveChildren().push_back(m_pid);
}

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Running()
{
    if (m_pid < 0)
        return false;
    int status = 0;
    // Reaps the child once it has exited and clears m_pid, so a later Stop, such as the
    // destructor's after an explicit Stop, returns at once.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        Forget(LiveChildren(), m_pid);
        m_pid = -1;
        return false;
    }
    return true;
}

// Sends SIGTERM and polls every 2 ms; if the child outlives graceMs, it gets SIGKILL and a
// blocking wait.
void ChildProcess::Stop(int graceMs)
{
    if (!Running())
        return;
    ::kill(m_pid, SIGTERM);
    const auto start = Clock::now();
    while (Running()) {
        if (MillisecondsSince(start) > graceMs) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            Forget(LiveChildren(), m_pid);
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    // Returns -1 on failure after closing the socket, so callers can poll without leaking
    // descriptors.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int FreeLoopbackPort()
{
    // The program takes API ports up to 32767 only, below the system's ephemeral range.
    constexpr int kFirst = 20000, kLast = 32767;
    // The start point depends on the process id, so parallel runs try different ports first: pid
    // 12345 starts at 32345, reaches 32767 at i = 422, then wraps to 20000.
    const int offset = static_cast<int>(::getpid()) % (kLast - kFirst + 1);
    for (int i = 0; i <= kLast - kFirst; ++i) {
        const int port = kFirst + (offset + i) % (kLast - kFirst + 1);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(port);
        // The port is free only at the moment of the check; nothing holds it afterwards.
        const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        // Bound on 127.0.0.1 only; the program listens on every address, so check that too.
        if (!free)
            continue;
        sockaddr_in any = address;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        const int fdAny = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool freeAny = ::bind(fdAny, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
        ::close(fdAny);
        if (freeAny)
            return port;
    }
    Fail("no free port between 20000 and 32767");
}

bool WaitForListener(int port, int timeoutMs)
{
    const auto start = Clock::now();
    // Tries to connect every 20 ms and closes each successful connection at once, so the listener
    // sees one connection that opens and closes.
    while (MillisecondsSince(start) < timeoutMs) {
        const int fd = Connect(port);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

LineClient::LineClient(int port) : m_fd(Connect(port))
{
    if (m_fd < 0)
        Fail("cannot connect to port " + std::to_string(port));
    // Without TCP_NODELAY, Nagle's algorithm could hold back short requests such as Noop while an
    // earlier one waits for acknowledgement.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

LineClient::~LineClient()
{
    ::close(m_fd);
}

void LineClient::Send(const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL makes a closed peer produce an error here instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("send: " + std::string(std::strerror(errno)));
        sent += static_cast<size_t>(n);
    }
}

bool LineClient::Fill()
{
    // Once every byte has been consumed, the buffer is reset so it does not keep growing.
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    const size_t old = m_buffer.size();
    // Grows by 256 KiB for each recv, then shrinks back to the bytes actually received; returns
    // false on close or on error.
    m_buffer.resize(old + 262144);
    ssize_t n;
    do {
        n = ::recv(m_fd, m_buffer.data() + old, 262144, 0);
    } while (n < 0 && errno == EINTR);
    m_buffer.resize(old + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    return n > 0;
}

std::string LineClient::ReadLine()
{
    // Each search resumes where the last one stopped, so a 50 MiB reply is not rescanned from its
    // start after every recv.
    size_t scanned = m_start;
    for (;;) {
        const size_t end = m_buffer.find("\r\n", scanned);
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(m_start, end - m_start);
            m_start = end + 2;
            return line;
        }
        // Only the last byte can still begin a line end; drop what was read before the line.
        scanned = m_buffer.size() > m_start ? m_buffer.size() - 1 - m_start : 0;
        m_buffer.erase(0, m_start);
        m_start = 0;
        if (!Fill())
            Fail("the connection closed while a reply was awaited");
    }
}

void LineClient::SkipLines(int count)
{
    while (count > 0) {
        // Lines are skipped by moving m_start only; nothing is copied out.
        const size_t end = m_buffer.find("\r\n", m_start);
        if (end != std::string::npos) {
            m_start = end + 2;
            --count;
            continue;
        }
        // Keep a CR that may be the first half of the next line end.
        if (m_start < m_buffer.size() && m_buffer.back() == '\r')
            m_buffer = "\r";
        else
            m_buffer.clear();
        m_start = 0;
        if (!Fill())
            Fail("the connection closed while replies were awaited");
    }
}

}  // namespace kavio::bench
