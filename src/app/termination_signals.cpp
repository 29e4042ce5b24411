/*
 * Routes termination signals to the event loop through a socket pair: the signal handler only
 * writes one byte. A QSocketNotifier on the read end calls Take, which drains the pair, closes
 * waiting boxes and runs the handler once. Received polls directly, so a signal is seen before the
 * notifier fires.
 */
#include "app/termination_signals.h"

#include "qt/error_box.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavio::qt {
namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int)
{
    // errno is restored because the interrupted code may read it after write changed it.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void TTerminationSignals::Install()
{
    if (g_pipe[0] >= 0)
        return;
    // On failure no handler is installed and the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    // A burst of signals must never block the handler.
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent)
{
    Install();
    if (g_pipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { Take(); });
}

TTerminationSignals::~TTerminationSignals() = default;

void TTerminationSignals::SetHandler(std::function<void()> onSignal)
{
    m_onSignal = std::move(onSignal);
    // A signal taken before the handler was set runs it now.
    if (m_received && m_onSignal)
        m_onSignal();
}

bool TTerminationSignals::Received()
{
    if (!m_received && g_pipe[0] >= 0) {
        pollfd waiting{g_pipe[0], POLLIN, 0};
        if (::poll(&waiting, 1, 0) > 0)
            Take();
    }
    return m_received;
}

void TTerminationSignals::Take()
{
    char bytes[64];
    while (::recv(g_pipe[0], bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
    }
    const bool first = !m_received;
    m_received = true;
    EndSessionBoxes();
    // Only the first signal runs the handler; later ones still close boxes.
    if (first && m_onSignal)
        m_onSignal();
}

}  // namespace kavio::qt
