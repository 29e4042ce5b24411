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

#include <algorithm>
#include <functional>

namespace kavio::qt {

namespace {

// While a client's replies waiting to be sent exceed this, its requests wait: a client that
// sends requests without reading the replies cannot make the program hold unbounded output.
constexpr size_t kSendBacklogLimit = size_t(64) << 20;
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
    : QObject(parent), m_host(host), m_server(new Listener(this))
{
    m_server->setListenBacklogSize(kPendingConnections);
    static_cast<Listener*>(m_server)->onIncoming = [this](int descriptor) { Accept(descriptor); };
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
    connect(socket, &TApiSocket::bytesSent, this, [this, weak] {
        if (auto c = weak.lock())
            Run(c);
    });
    connect(socket, &TApiSocket::closed, this, [this, weak] {
        if (auto c = weak.lock())
            DropClient(c);
    });
    connect(client->idle, &QTimer::timeout, this, [this, weak] {
        if (auto c = weak.lock())
            IdleTimeout(c);
    });
    socket->Send(WithLineEnd(ApiGreetingLine()));
    socket->Flush();
}

void TApiServer::Read(const std::shared_ptr<Client>& client)
{
    char chunk[kReadChunk];
    for (size_t total = 0; total < kReadPerEvent;) {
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
    if (client->idle) {
        if (client->connection.HasUnfinishedLine())
            client->idle->start();
        else
            client->idle->stop();
    }
    Run(client);
}

void TApiServer::Run(const std::shared_ptr<Client>& client)
{
    if (client->running || client->awaiting || client->ended)
        return;
    client->running = true;
    while (!client->ended && client->socket && !client->awaiting && client->connection.HasRequest()) {
        if (client->socket->BytesToSend() > kSendBacklogLimit)
            break;  // resumed by bytesSent
        std::optional<std::string> reply;
        try {
            reply = ExecuteRequestLine(m_host, client->connection.TakeRequest(), ReplyLater(client));
        } catch (const std::exception& error) {
            reply = std::string(kApiFailedLine);
            emit requestFailed(QString::fromUtf8(error.what()));
        }
        if (client->ended || !client->socket)
            break;
        if (reply)
            client->socket->Send(WithLineEnd(std::move(*reply)));
        else
            client->awaiting = true;
    }
    client->running = false;
    if (client->releaseWhenDone) {
        if (client->socket)
            client->socket->deleteLater();
        return;
    }
    if (client->ended || !client->socket)
        return;
    client->socket->Flush();
    // A client that sends nothing more gets the goodbye line after its last reply.
    if (client->peerFinished && !client->awaiting && !client->connection.HasRequest())
        EndClient(client);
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
                c->socket->Send(WithLineEnd(std::move(reply)));
                self->Run(c);
            },
            Qt::QueuedConnection);
    };
}

// The client has sent an unfinished line and nothing more for the idle time.
void TApiServer::IdleTimeout(const std::shared_ptr<Client>& client)
{
    if (client->ended || !client->connection.HasUnfinishedLine())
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
}

}  // namespace kavio::qt
