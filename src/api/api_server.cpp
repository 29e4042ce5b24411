#include "api/api_server.h"

#include "api/api_host.h"
#include "api/api_socket.h"
#include "api/kavio_api.h"
#include "config/app_settings.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <functional>

namespace kavio::qt {

namespace {

// A client's next request runs only while less than this of its replies waits to be sent, so a
// client that does not read holds this and one reply at most; one that reads gets its pipelined
// requests answered in batches of about this size.
constexpr size_t kReplyWindow = size_t(64) << 10;
// A client that held more than this has its memory handed back to the system when it goes: the
// allocator would otherwise keep the freed pages of large replies for ever.
constexpr size_t kTrimAfterHolding = size_t(1) << 20;
constexpr int kTrimDelayMilliseconds = 200;
// How long a connection being ended may go without sending anything before it is cut off.
constexpr int kLingerMilliseconds = 1000;
// Read from one client per event at most, so that one fast client does not keep the window and
// the other clients waiting; the rest is read at the next event.
constexpr size_t kReadPerEvent = size_t(1) << 20;
constexpr size_t kReadChunk = size_t(64) << 10;

// Hands each accepted connection's descriptor over instead of wrapping it in a QTcpSocket, so
// that TApiSocket can keep the sending side open after the client stops sending.
class Listener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    std::function<void(int)> onIncoming;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (onIncoming)
            onIncoming(static_cast<int>(descriptor));
        else
            ::close(static_cast<int>(descriptor));
    }
};

std::string WithLineEnd(std::string line)
{
    line += kApiLineEnd;
    return line;
}

QString MegabytesText(size_t bytes)
{
    return QString::number((bytes + (size_t(1) << 20) - 1) >> 20);
}

void ReturnFreedMemory()
{
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

}  // namespace

struct TApiServer::Client {
    Client(TApiSocket* s, size_t limit, TApiMemoryBudget* budget) : socket(s), connection(limit, budget) {}

    QPointer<TApiSocket> socket;
    TApiConnection connection;
    QPointer<QTimer> idle;  // a child of the socket
    // A request of this client is executing.
    bool running = false;
    // The reply of the request that ran last follows later (Echo's box is open); the requests
    // after it wait.
    bool awaiting = false;
    // It held enough at some time for its going to be worth a trim.
    bool heldMuch = false;
    // The client sends nothing more; its waiting requests still run.
    bool peerFinished = false;
    // The connection has ended; nothing more is executed or sent.
    bool ended = false;
    // The socket is to be freed once the running request returns.
    bool releaseWhenDone = false;

    // The socket's own signal handlers may be on the stack below a running request, so it is
    // freed only after that request has returned.
    void ReleaseSocket()
    {
        if (running)
            releaseWhenDone = true;
        else if (socket)
            socket->deleteLater();
    }
};

TApiServer::TApiServer(ApiHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_server(new Listener(this)), m_trim(new QTimer(this))
{
    m_server->setListenBacklogSize(kPendingConnections);
    static_cast<Listener*>(m_server)->onIncoming = [this](int descriptor) { Accept(descriptor); };
    m_trim->setSingleShot(true);
    m_trim->setInterval(kTrimDelayMilliseconds);
    connect(m_trim, &QTimer::timeout, this, &ReturnFreedMemory);
}

TApiServer::~TApiServer()
{
    Close();
    // The ending sockets are children of this object; each sends what it can of its goodbye line
    // as it is destroyed.
}

void TApiServer::ApplySettings(const TAppSettings& settings)
{
    Close();
    SetAccess(ApiAccess{settings.AcceptOther, settings.LeaveIPAddress});
    if (settings.AcceptAPI)
        Open(static_cast<quint16>(settings.PortNumber));
}

bool TApiServer::Open(quint16 port)
{
    Close();
    // Without remote clients nothing but this machine needs to reach the port at all.
    const QHostAddress address(m_access.AcceptOther ? QHostAddress::AnyIPv4 : QHostAddress::LocalHost);
    if (m_server->listen(address, port))
        return true;
    emit listenFailed(QStringLiteral("Windows ソケットエラー： %1 (%2) [API '%3']")
                          .arg(m_server->errorString(),
                               QString::number(static_cast<int>(m_server->serverError())),
                               QStringLiteral("listen")));
    return false;
}

void TApiServer::Close()
{
    while (!m_clients.empty())
        EndClient(m_clients.back());
    m_server->close();
}

void TApiServer::SetIdleTimeout(int milliseconds)
{
    m_idleMilliseconds = milliseconds;
    for (const std::shared_ptr<Client>& client : m_clients) {
        if (client->idle)
            client->idle->setInterval(milliseconds);  // a running timer starts again
    }
}

bool TApiServer::IsListening() const
{
    return m_server->isListening();
}

quint16 TApiServer::Port() const
{
    return m_server->serverPort();
}

QHostAddress TApiServer::ListenAddress() const
{
    return m_server->serverAddress();
}

void TApiServer::Accept(int descriptor)
{
    auto* socket = new TApiSocket(descriptor, this);
    connect(socket, &TApiSocket::closed, socket, &QObject::deleteLater);
    if (!AdmitClient(socket->PeerAddress(), m_access)) {
        socket->SendLastLine(kApiBlockedLine, kLingerMilliseconds);
        return;
    }
    // A full server says goodbye instead of the greeting: the address is welcome, there is just
    // no place now.
    if (ClientCount() >= kMaxClients) {
        socket->SendLastLine(ApiGoodbyeLine(), kLingerMilliseconds);
        return;
    }
    disconnect(socket, &TApiSocket::closed, socket, &QObject::deleteLater);

    auto client = std::make_shared<Client>(socket, m_receiveLimit, &m_budget);
    m_clients.push_back(client);
    client->idle = new QTimer(socket);
    client->idle->setSingleShot(true);
    client->idle->setInterval(m_idleMilliseconds);

    std::weak_ptr<Client> weak = client;
    connect(socket, &TApiSocket::readable, this, [this, weak] {
        if (auto c = weak.lock())
            Read(c);
    });
    connect(socket, &TApiSocket::bytesSent, this, [this, weak](qint64 count) {
        if (auto c = weak.lock())
            Sent(c, count);
    });
    connect(socket, &TApiSocket::closed, this, [this, weak] {
        if (auto c = weak.lock())
            DropClient(c);
    });
    connect(client->idle, &QTimer::timeout, this, [this, weak] {
        if (auto c = weak.lock())
            IdleTimeout(c);
    });
    std::string greeting = WithLineEnd(ApiGreetingLine());
    client->connection.HoldReply(greeting.size());
    socket->Send(std::move(greeting));
    socket->Flush();
}

void TApiServer::Read(const std::shared_ptr<Client>& client)
{
    char chunk[kReadChunk];
    size_t total = 0;
    while (total < kReadPerEvent) {
        if (client->ended || client->peerFinished || !client->socket)
            return;
        size_t count = 0;
        switch (client->socket->Read(chunk, sizeof chunk, &count)) {
        case TApiSocket::ReadStatus::Data:
            total += count;
            if (client->connection.Receive(std::string_view(chunk, count)) ==
                TApiConnection::ReceiveResult::Overflow) {
                EndClient(client);
                return;
            }
            client->heldMuch = client->heldMuch || client->connection.HeldBytes() > kTrimAfterHolding;
            // Complete requests run before more is read: a client whose replies are not read
            // then has little waiting here, and the rest waits in the system's buffers.
            if (client->connection.HasRequest())
                break;
            continue;
        case TApiSocket::ReadStatus::Finished:
            client->peerFinished = true;
            client->connection.DropUnfinishedLine();
            break;
        case TApiSocket::ReadStatus::Failed:
            return;  // the socket reported closed(); the client is dropped
        case TApiSocket::ReadStatus::Nothing:
            break;
        }
        break;
    }
    UpdateIdle(client, total > 0);
    Run(client);
}

// Runs the client's waiting requests, in order, as far as its replies leave room; the rest run
// when replies have gone out (Sent) or a reply that follows later has come (ReplyLater).
void TApiServer::Run(const std::shared_ptr<Client>& client)
{
    if (client->running || client->ended)
        return;
    client->running = true;
    for (;;) {
        while (client->socket && !client->ended && client->connection.HasRequest() && CanRunNext(*client)) {
            std::optional<std::string> reply;
            try {
                reply = ExecuteRequestLine(m_host, client->connection.TakeRequest(), ReplyLater(client));
            } catch (const std::exception& error) {
                reply = std::string(kApiFailedLine);
                emit requestFailed(QString::fromUtf8(error.what()));
            }
            if (client->ended || !client->socket)
                break;
            if (!reply)
                client->awaiting = true;
            else
                Reply(client, std::move(*reply));
        }
        if (client->ended || !client->socket)
            break;
        // What the system takes at once makes room for more requests; bytesSent arriving from
        // within the flush finds this client running and leaves the rest to this loop.
        client->socket->Flush();
        if (client->ended || !client->socket || !client->connection.HasRequest() || !CanRunNext(*client))
            break;
    }
    client->running = false;
    if (client->releaseWhenDone) {
        if (client->socket)
            client->socket->deleteLater();
        return;
    }
    if (client->ended || !client->socket)
        return;
    // While unread replies hold requests back, what the client sends on waits in the system's
    // buffers, not here. (Behind an open Echo box it is read: a client that resets meanwhile is
    // found gone, and its requests do not run after the box.)
    client->socket->PauseReading(client->connection.HasRequest() && RepliesBackedUp(*client));
    UpdateIdle(client, false);
    // A client that sends nothing more gets the goodbye line after its last reply.
    if (client->peerFinished && !client->awaiting && !client->connection.HasRequest())
        EndClient(client);
}

bool TApiServer::RepliesBackedUp(const Client& client) const
{
    return client.socket && client.socket->BytesToSend() >= kReplyWindow;
}

bool TApiServer::CanRunNext(const Client& client) const
{
    return !client.awaiting && client.socket && !RepliesBackedUp(client);
}

// Queues one reply line, held against the client's limit and the total until it has gone out.
void TApiServer::Reply(const std::shared_ptr<Client>& client, std::string reply)
{
    reply += kApiLineEnd;
    if (!client->connection.HoldReply(reply.size())) {
        const size_t size = reply.size();
        reply = WithLineEnd(std::string(kApiFailedLine));
        client->connection.HoldReply(reply.size());
        emit requestFailed(size > m_receiveLimit
                               ? QStringLiteral("応答が大きすぎるため送れません (%1 MB、上限 %2 MB)")
                                     .arg(MegabytesText(size), MegabytesText(m_receiveLimit))
                               : QStringLiteral("送信待ちのデータが上限に達しているため、応答 (%1 MB) を送れません")
                                     .arg(MegabytesText(size)));
    }
    client->heldMuch = client->heldMuch || client->connection.HeldBytes() > kTrimAfterHolding;
    client->socket->Send(std::move(reply));
}

// The reply may come from within the call that opened the box (a box answered at once), where
// the client's requests are still being run: it is sent from the event loop instead.
ApiReplyLater TApiServer::ReplyLater(const std::shared_ptr<Client>& client)
{
    std::weak_ptr<Client> weak = client;
    QPointer<TApiServer> self(this);
    return [self, weak](std::string reply) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, weak, reply = std::move(reply)]() mutable {
                auto c = weak.lock();
                if (!self || !c || c->ended || !c->socket || !c->awaiting)
                    return;
                c->awaiting = false;
                self->Reply(c, std::move(reply));
                self->Run(c);
            },
            Qt::QueuedConnection);
    };
}

void TApiServer::Sent(const std::shared_ptr<Client>& client, qint64 count)
{
    client->connection.ReplySent(static_cast<size_t>(count));
    if (client->ended || !client->socket)
        return;
    UpdateIdle(client, true);
    Run(client);
}

// The idle time runs while the program waits on the client: for the rest of a line it began, or
// for it to read its replies. Progress either way starts it again.
void TApiServer::UpdateIdle(const std::shared_ptr<Client>& client, bool progressed)
{
    if (!client->idle || !client->socket)
        return;
    const bool waitsOnClient = client->socket->BytesToSend() > 0 || client->connection.HasUnfinishedLine();
    if (!waitsOnClient)
        client->idle->stop();
    else if (progressed || !client->idle->isActive())
        client->idle->start();
}

// Nothing has moved for the idle time while the program waited on the client.
void TApiServer::IdleTimeout(const std::shared_ptr<Client>& client)
{
    if (client->ended || !client->socket)
        return;
    if (client->socket->BytesToSend() > 0) {
        EndClient(client);  // it does not read its replies
        return;
    }
    if (!client->connection.HasUnfinishedLine())
        return;
    if (client->running || client->awaiting || client->connection.HasRequest()) {
        client->idle->start();  // the program keeps it waiting, not the other way round
        return;
    }
    EndClient(client);
}

// Ends the connection with the goodbye line after the replies already queued.
void TApiServer::EndClient(std::shared_ptr<Client> client)
{
    if (client->ended)
        return;
    client->ended = true;
    Forget(client);
    TApiSocket* socket = client->socket;
    if (!socket)
        return;
    socket->disconnect(this);
    if (client->idle)
        client->idle->stop();
    // The client itself goes (and what it held with it) unless one of its requests still runs.
    std::weak_ptr<Client> weak = client;
    connect(socket, &TApiSocket::closed, this, [weak, socket] {
        if (auto c = weak.lock())
            c->ReleaseSocket();
        else
            socket->deleteLater();
    });
    socket->SendLastLine(ApiGoodbyeLine(), kLingerMilliseconds);
}

// The connection broke or closed: nothing can reach the client any more.
void TApiServer::DropClient(std::shared_ptr<Client> client)
{
    if (client->ended)
        return;
    client->ended = true;
    Forget(client);
    if (TApiSocket* socket = client->socket) {
        socket->disconnect(this);
        socket->Abort();
    }
    client->ReleaseSocket();
}

void TApiServer::Forget(const std::shared_ptr<Client>& client)
{
    std::erase(m_clients, client);
    if (!client->heldMuch)
        return;
    // The replies queued in the socket are freed with it, after the goodbye line has gone.
    if (client->socket)
        connect(client->socket, &QObject::destroyed, m_trim, qOverload<>(&QTimer::start));
    else
        m_trim->start();
}

}  // namespace kavio::qt
