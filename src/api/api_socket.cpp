/*
 * Runs a non-blocking TCP connection over a raw descriptor, driven by two Qt socket notifiers. The
 * read notifier raises readable() so that the owner pulls data with Read; the write notifier is
 * enabled only while the send queue holds bytes. Send appends to a deque of blocks, gathering
 * small writes into the last block, and writeQueued drains the deque through send() and reports
 * progress with bytesSent. SendLastLine puts the socket into its ending state: later input is
 * drained and dropped, the sending side is shut down once the queue is empty, and the descriptor
 * closes when the peer has finished too or the linger timer fires. Every path that closes goes
 * through closeDescriptor, which does nothing once m_fd is negative.
 */
#include "api/api_socket.h"

#include "api/api_protocol.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kavio::qt {

namespace {

// Small writes (reply lines) are gathered into blocks of up to this size, so that a batch of
// replies leaves in few system calls; larger ones are queued as they are, without a copy.
constexpr size_t kGatherLimit = size_t(256) << 10;

// Only IPv4 peers yield text; a failed getpeername, a peer of another family or a failed
// conversion gives an empty string.
std::string PeerAddressOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
        return {};
    return text;
}

// Both values are checked because a platform may define them differently.
bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

TApiSocket::TApiSocket(int descriptor, QObject* parent)
    : QObject(parent),
      m_fd(descriptor),
      m_peer(PeerAddressOf(descriptor)),
      m_readNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this)),
      m_writeNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    // Replies are gathered before they are written; a reply must not then wait for the
    // acknowledgement of the one before it.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Nothing is queued yet. Send enables writing and writeQueued disables it once the queue is
    // empty, so the notifier does not keep firing on a socket that is always writable.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TApiSocket::onReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &TApiSocket::onWritable);
}

TApiSocket::~TApiSocket()
{
    if (m_fd < 0)
        return;
    // Sends only what the socket takes now; a would-block, an error or a zero-byte send stops the
    // loop, and whatever is left is dropped.
    while (!m_queue.empty()) {
        const std::string& front = m_queue.front();
        const ssize_t n = ::send(m_fd, front.data() + m_frontSent, front.size() - m_frontSent,
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m_frontSent += static_cast<size_t>(n);
        if (m_frontSent == front.size()) {
            m_queue.pop_front();
            m_frontSent = 0;
        }
    }
    ::shutdown(m_fd, SHUT_WR);
    // Bounded, for a client that never stops sending: its connection may then be reset.
    char drop[65536];
    // At most 16 reads of 64 KiB each, so about 1 MiB is drained before closing.
    for (int i = 0; i < 16 && ::recv(m_fd, drop, sizeof drop, 0) > 0; ++i) {
    }
    closeDescriptor();
}

TApiSocket::ReadStatus TApiSocket::Read(char* buffer, size_t capacity, size_t* count)
{
    *count = 0;
    if (m_fd < 0)
        return ReadStatus::Failed;
    // Once the end of the peer's data has been seen, later calls report Finished without calling
    // recv again.
    if (m_peerFinished)
        return ReadStatus::Finished;
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, capacity, 0);
        if (n > 0) {
            *count = static_cast<size_t>(n);
            return ReadStatus::Data;
        }
        // A zero return is the peer's orderly shutdown of its sending side; reading stops, but the
        // descriptor stays open for replies.
        if (n == 0) {
            m_peerFinished = true;
            m_readNotifier->setEnabled(false);
            return ReadStatus::Finished;
        }
        if (errno == EINTR)
            continue;
        if (WouldBlock(errno))
            return ReadStatus::Nothing;
        fail();
        return ReadStatus::Failed;
    }
}

void TApiSocket::PauseReading(bool paused)
{
    m_readingPaused = paused;
    // The notifier is touched only while input can still reach the owner; the paused flag is
    // stored either way.
    if (m_fd >= 0 && !m_ending && !m_peerFinished)
        m_readNotifier->setEnabled(!paused);
}

void TApiSocket::Send(std::string bytes)
{
    if (m_fd < 0 || m_ending || bytes.empty())
        return;
    m_queuedBytes += bytes.size();
    // Example: a 100-byte reply after a back block of 1000 bytes is appended to that block, making
    // 1100 bytes. A 300000-byte reply, or one that would push the back block past 262144 bytes,
    // starts a new block.
    if (!m_queue.empty() && bytes.size() < kGatherLimit &&
        m_queue.back().size() + bytes.size() <= kGatherLimit)
        m_queue.back() += bytes;
    else
        m_queue.push_back(std::move(bytes));
    m_writeNotifier->setEnabled(true);
}

void TApiSocket::Flush()
{
    if (m_fd >= 0)
        writeQueued();
}

void TApiSocket::SendLastLine(std::string_view line, int lingerMs)
{
    if (m_fd < 0 || m_ending)
        return;
    std::string last(line);
    last += kApiLineEnd;
    Send(std::move(last));
    // Set after Send, because Send refuses bytes once the socket is ending.
    m_ending = true;
    m_linger = new QTimer(this);
    m_linger->setSingleShot(true);
    m_linger->setInterval(lingerMs);
    connect(m_linger, &QTimer::timeout, this, [this] {
        closeDescriptor();
        emit closed();
    });
    m_linger->start();
    // The read notifier is enabled even if reading was paused, so that onReadable can drop input
    // and see the peer close its side.
    m_readNotifier->setEnabled(!m_peerFinished);
    writeQueued();
}

void TApiSocket::Abort()
{
    if (m_fd < 0)
        return;
    closeDescriptor();
    emit closed();
}

void TApiSocket::onReadable()
{
    if (m_fd < 0)
        return;
    if (!m_ending) {
        emit readable();
        return;
    }
    // Ending: what the peer still sends is dropped, until it closes its side.
    char drop[65536];
    for (;;) {
        const ssize_t n = ::recv(m_fd, drop, sizeof drop, 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && WouldBlock(errno))
            return;
        if (n < 0) {
            fail();
            return;
        }
        // The peer has closed its side; the connection ends here only if nothing is queued.
        // Otherwise writeQueued finishes it once the queue drains.
        m_peerFinished = true;
        m_readNotifier->setEnabled(false);
        if (m_queue.empty())
            finishEnding();
        return;
    }
}

void TApiSocket::onWritable()
{
    if (m_fd >= 0)
        writeQueued();
}

void TApiSocket::writeQueued()
{
    size_t sent = 0;
    while (!m_queue.empty()) {
        const std::string& front = m_queue.front();
        const ssize_t n = ::send(m_fd, front.data() + m_frontSent, front.size() - m_frontSent,
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // The system buffer is full; the write notifier stays enabled, so sending resumes here
        // later.
        if (n < 0 && WouldBlock(errno))
            break;
        if (n < 0) {
            fail();
            return;
        }
        sent += static_cast<size_t>(n);
        m_frontSent += static_cast<size_t>(n);
        m_queuedBytes -= static_cast<size_t>(n);
        if (m_frontSent == front.size()) {
            m_queue.pop_front();
            m_frontSent = 0;
        }
    }
    m_writeNotifier->setEnabled(!m_queue.empty());
    if (sent == 0)
        return;
    // An ending socket emits no bytesSent. Each write that makes progress restarts the linger
    // timer, so the socket closes only after lingerMs pass with nothing moving.
    if (m_ending) {
        m_linger->start();  // the time runs from the last progress
        if (m_queue.empty())
            finishEnding();
        return;
    }
    emit bytesSent(static_cast<qint64>(sent));
}

// Everything of an ending connection has gone out: the peer learns that nothing more comes, and
// once it has closed its side too the connection is over.
void TApiSocket::finishEnding()
{
    if (m_fd < 0)
        return;
    // The flag keeps shutdown to a single call, since finishEnding can be reached from both
    // writeQueued and onReadable.
    if (!m_sendingShut) {
        ::shutdown(m_fd, SHUT_WR);
        m_sendingShut = true;
    }
    if (m_peerFinished) {
        closeDescriptor();
        emit closed();
    }
}

void TApiSocket::closeDescriptor()
{
    if (m_fd < 0)
        return;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    if (m_linger)
        m_linger->stop();
    ::close(m_fd);
    m_fd = -1;
    // Clearing the queue drops unsent bytes and brings BytesToSend back to zero; later calls that
    // check m_fd < 0 then do nothing.
    m_queue.clear();
    m_queuedBytes = 0;
    m_frontSent = 0;
}

// A broken connection is reported through the same closed() signal as a finished ending or an
// Abort.
void TApiSocket::fail()
{
    if (m_fd < 0)
        return;
    closeDescriptor();
    emit closed();
}

}  // namespace kavio::qt
