#pragma once

#include <QObject>

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class QSocketNotifier;
class QTimer;

namespace kavio::qt {

// One client's TCP connection, non-blocking on the GUI thread. Unlike QTcpSocket, which closes
// both directions when the peer stops sending, it keeps the sending direction open after the
// client has shut down its writing side: the end of the client's data is reported as such, and
// replies and the last line still reach a client that reads on.
class TApiSocket : public QObject {
    Q_OBJECT
public:
    // Takes over `descriptor`, a connected TCP socket.
    explicit TApiSocket(int descriptor, QObject* parent = nullptr);
    // A socket still open sends what the system takes at once, shuts down its sending side and
    // closes; data the peer sent is read first, so that closing does not reset the connection
    // and lose what was sent.
    ~TApiSocket() override;

    // The peer's IPv4 address as dotted text; empty when it cannot be told.
    const std::string& PeerAddress() const { return m_peer; }

    enum class ReadStatus {
        Data,      // `count` bytes were read
        Nothing,   // nothing has arrived
        Finished,  // the peer sends nothing more; it may still read
        Failed,    // the connection is broken (reset); the socket has closed
    };
    ReadStatus Read(char* buffer, size_t capacity, size_t* count);
    // While paused, what the peer sends waits in the system, which soon stops the peer sending
    // more; readable() is not raised. Resuming raises it again when data has arrived meanwhile.
    void PauseReading(bool paused);

    // Queues bytes to go out; they leave as the connection takes them, in order.
    void Send(std::string bytes);
    // Hands what is queued to the system now, as far as it takes it.
    void Flush();
    size_t BytesToSend() const { return m_queuedBytes; }

    // Sends `line` and CR LF after everything queued, as the last data, and ends the connection:
    // once all has gone out the sending side is shut down, data still arriving is dropped, and
    // the socket closes when the peer closes too, or when nothing has moved for `lingerMs`.
    void SendLastLine(std::string_view line, int lingerMs);
    // Closes at once; what is queued is dropped.
    void Abort();

    bool IsOpen() const { return m_fd >= 0; }
    bool IsEnding() const { return m_ending; }

signals:
    // Data or the end of the peer's data can be read (not raised while ending).
    void readable();
    // `count` queued bytes went out.
    void bytesSent(qint64 count);
    // The descriptor was closed: the ending finished, the connection broke, or Abort.
    void closed();

private:
    void onReadable();
    void onWritable();
    void writeQueued();
    void finishEnding();
    void closeDescriptor();
    void fail();

    int m_fd;
    std::string m_peer;
    QSocketNotifier* m_readNotifier;
    QSocketNotifier* m_writeNotifier;
    std::deque<std::string> m_queue;
    size_t m_frontSent = 0;  // bytes of m_queue.front() already sent
    size_t m_queuedBytes = 0;
    bool m_peerFinished = false;
    bool m_readingPaused = false;
    bool m_ending = false;
    bool m_sendingShut = false;
    QTimer* m_linger = nullptr;
};

}  // namespace kavio::qt
