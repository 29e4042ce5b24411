// kavioctl: sends requests to the API of a running Kavio and prints the replies.
//
//   kavioctl [--host H] [--port P] FUNCTION [ARGUMENT]   one request, its reply on stdout
//   kavioctl [--host H] [--port P] -                     one request per line of stdin
//   kavioctl --help | --version
//
// The terminal speaks UTF-8, the API code page 932; line breaks inside a text travel as CR.

#include "api/api_protocol.h"
#include "base/codepage.h"
#include "base/error.h"
#include "config/build_info.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace kavio;

// The exit statuses main returns through Failure: 64 for a command line that cannot be used
// (sysexits' EX_USAGE) and 69 when no Kavio can be reached or it will not serve (EX_UNAVAILABLE).
constexpr int kExitUsage = 64;
constexpr int kExitUnavailable = 69;
constexpr char kHint[] = "Try 'kavioctl --help'.";

// Defaults apply when --host or --port is not given; function and argument stay empty when
// fromStdin is set, because requests then come from stdin.
struct Options {
    std::string host = "127.0.0.1";
    std::string port = "8200";
    bool fromStdin = false;
    std::string function;
    std::optional<std::string> argument;
};

// Carries the exit status up to main; a kExitUsage failure with an empty message makes main print
// the usage text instead of a message.
class Failure : public std::runtime_error {
public:
    Failure(int code, const std::string& message) : std::runtime_error(message), exitCode(code) {}
    int exitCode;
};

void Usage(std::ostream& out)
{
    out << "usage: kavioctl [--host HOST] [--port PORT] FUNCTION [ARGUMENT]\n"
           "       kavioctl [--host HOST] [--port PORT] -   (one request per line of stdin)\n"
           "       kavioctl --help | --version\n"
           "Sends requests to the API of a running Kavio (127.0.0.1, port 8200 unless given) and\n"
           "prints each reply on a line of its own. More in the manual: man kavioctl\n";
}

// The options come before the function; whatever follows the function is its argument, dashes
// and all.
Options ParseArguments(int argc, char** argv)
{
    Options options;
    // i outlives the loop: it points at the first argument that is not an option, which is the
    // function or "-".
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        // The value is always the next argument, even when it begins with a dash, so "--port -1"
        // sets the port to "-1".
        if (arg == "--host" || arg == "--port") {
            if (i + 1 == argc)
                throw Failure(kExitUsage, "option '" + arg + "' needs a value\n" + kHint);
            (arg == "--host" ? options.host : options.port) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            Usage(std::cout);
            std::exit(0);
        } else if (arg == "--version") {
            std::cout << "kavioctl " << kVersion << '\n';
            std::exit(0);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw Failure(kExitUsage, "unknown option '" + arg + "'\n" + kHint);
        } else {
            break;
        }
    }
    // No function at all, or more than a function and one argument, is a usage failure with an
    // empty message: "kavioctl Foo a b" leaves argc - i at 3.
    if (i >= argc || argc - i > 2)
        throw Failure(kExitUsage, "");
    if (std::string(argv[i]) == "-") {
        // "-" takes no argument, since every request then comes from stdin.
        if (argc - i != 1)
            throw Failure(kExitUsage, "");
        options.fromStdin = true;
        return options;
    }
    options.function = argv[i];
    if (i + 1 < argc)
        options.argument = argv[i + 1];
    return options;
}

// A terminal line to the wire: code page 932, line breaks as CR.
std::string ToWire(const std::string& utf8)
{
    std::string bytes;
    // FromUtf8Strict throws EKavioError when the text is not valid UTF-8 or has no code page 932
    // form; it becomes a usage failure with exit status 64.
    try {
        bytes = cp932::FromUtf8Strict(utf8);
    } catch (const EKavioError& error) {
        throw Failure(kExitUsage, error.what());
    }
    std::string wire;
    // A CR LF pair becomes one CR (its CR is skipped and its LF turned into CR), a lone LF becomes
    // CR, and a lone CR stays: "a\r\nb\nc" goes out as "a\rb\rc".
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        wire += bytes[i] == '\n' ? '\r' : bytes[i];
    }
    return wire;
}

// ReceiveLine has already taken off the CR LF that ends the reply, so every CR left is a line
// break inside the text and is turned into LF before the conversion to UTF-8.
std::string FromWire(std::string line)
{
    for (char& c : line) {
        if (c == '\r')
            c = '\n';
    }
    return cp932::ToUtf8(line);
}

class Connection {
public:
    Connection(const std::string& host, const std::string& port) : m_where(host + ":" + port)
    {
        addrinfo hints{};
        // Only IPv4 addresses are asked for, over TCP.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0)
            throw Failure(kExitUnavailable, m_where + ": " + ::gai_strerror(rc));
        int lastError = 0;
        // Each address getaddrinfo found is tried in turn until one connects; lastError keeps the
        // errno of the latest failure for the message.
        for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (fd < 0) {
                lastError = errno;
                continue;
            }
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
                m_fd = fd;
            } else {
                lastError = errno;
                ::close(fd);
            }
        }
        ::freeaddrinfo(found);
        // No address connected; lastError is still 0 when the list held no address at all.
        if (m_fd < 0)
            throw Failure(kExitUnavailable, "Kavio is not listening on " + m_where + " (" +
                                                std::strerror(lastError) + ")");
    }
    // The destructor only runs after the constructor has succeeded, so m_fd is always a connected
    // socket here; copying is deleted so the socket is closed once.
    ~Connection() { ::close(m_fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Send(const std::string& line)
    {
        // The line end is added here, so callers pass a line without it. send may take only part
        // of the data, so the loop sends the rest; EINTR is retried, and MSG_NOSIGNAL makes a
        // closed peer an error instead of SIGPIPE.
        const std::string data = line + std::string(kApiLineEnd);
        for (size_t sent = 0; sent < data.size();) {
            const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Failure(kExitUnavailable, "sending to " + m_where + ": " + std::strerror(errno));
            sent += static_cast<size_t>(n);
        }
    }

    // The next line from Kavio without its CR LF.
    std::string ReceiveLine()
    {
        for (;;) {
            // Bytes after the first line end stay in m_buffer for the next call, so several
            // replies arriving in one recv are handed out one at a time.
            if (const size_t end = m_buffer.find(kApiLineEnd); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + kApiLineEnd.size());
                return line;
            }
            char chunk[65536];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // recv returning 0 means Kavio closed the socket; any unfinished line in m_buffer is
            // dropped with the failure.
            if (n <= 0)
                throw Failure(kExitUnavailable, "Kavio closed the connection on " + m_where);
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    std::string m_where;
    int m_fd = -1;
    std::string m_buffer;
};

int Run(const Options& options)
{
    Connection connection(options.host, options.port);
    // Kavio speaks first: before any request the greeting is read, and it tells whether this
    // connection is served.
    const std::string greeting = connection.ReceiveLine();
    if (greeting == kApiBlockedLine)
        throw Failure(kExitUnavailable,
                      "Kavio on " + options.host + ":" + options.port +
                          " refused the connection (it does not accept this address)");
    // A full server says goodbye at once.
    if (greeting == ApiGoodbyeLine())
        throw Failure(kExitUnavailable, "Kavio on " + options.host + ":" + options.port +
                                            " has no free connection now; try again later");

    // Each request waits for exactly one reply line before the next one is sent; the flush lets a
    // reader on a pipe see every reply as soon as it arrives.
    auto request = [&connection](const std::string& line) {
        connection.Send(ToWire(line));
        std::cout << FromWire(connection.ReceiveLine()) << '\n' << std::flush;
    };
    if (!options.fromStdin) {
        // The function and its argument travel as one line, joined by a single space.
        request(options.argument ? options.function + " " + *options.argument
                                 : options.function);
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        // A CR left by a CR LF line of stdin is dropped; an empty line is still sent as a request.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        request(line);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(ParseArguments(argc, argv));
    } catch (const Failure& failure) {
        // Only Failure is caught: an empty usage message brings the usage text on stderr, any
        // other failure prints its message with the program's prefix; either way the failure's
        // status is the exit status.
        if (failure.exitCode == kExitUsage && !*failure.what())
            Usage(std::cerr);
        else
            std::cerr << "kavioctl: " << failure.what() << '\n';
        return failure.exitCode;
    }
}
