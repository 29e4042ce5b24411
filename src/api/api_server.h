#pragma once

#include "api/api_connection.h"
#include "api/api_protocol.h"
#include "api/kavio_api.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class QHostAddress;
class QTcpServer;
class QTimer;

namespace kavio {
class ApiHost;
struct TAppSettings;
}

namespace kavio::qt {

class TApiSocket;

// The API's TCP listener, on the GUI thread: on the loopback address while remote clients are
// not admitted, on all IPv4 addresses while they may be. Admitted clients get the greeting; each
// chunk of received data that ends with CR LF is split into request lines, which run one at a
// time against the host, with one reply line each, in order. A client from an address that is
// not admitted gets the blocked line and is closed; nothing it sends runs.
//
// A reply that follows later (Echo's, once the user has closed its box) holds back the client's
// further requests until it has been sent; the other clients are served meanwhile.
//
// What a client makes the program hold is bounded: its next request runs only once most of its
// replies have gone out, and while requests wait for that nothing more is read from it, so that
// a client that sends requests and never reads holds about one reply and one read's requests. Received bytes and replies
// not yet sent count against its limit and against the total of all clients.
//
// A connection ends with the goodbye line, after the replies of every request that ran:
//  - when the client has shut down its sending side, or has closed: every complete line it sent
//    still runs, and an unfinished line after them is dropped;
//  - when it holds more received bytes than its limit, or when all clients together would hold
//    more than the total limit (what it sent is dropped);
//  - when it has sent an unfinished line and nothing more for the idle time, or has left its
//    replies unread for the idle time;
//  - when the listener closes (settings applied, shut-down).
// A reply too large for the client's limit, or for what is left of the total, is not sent: the
// request gets the failure line and the failure is reported.
// A new client while all kMaxClients places are taken gets the goodbye line at once and is
// closed; the blocked line is kept for addresses that are not admitted.
class TApiServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxClients = 64;
    static constexpr size_t kTotalReceiveLimit = TApiMemoryBudget::kDefaultLimit;
    static constexpr int kIdleMilliseconds = 60000;
    // Connections waiting to be accepted. A queue shorter than the client limit makes the
    // system drop connections it has already completed when many clients arrive at once, and
    // those clients would wait for ever for a greeting; so every one is queued and then greeted
    // or refused.
    static constexpr int kPendingConnections = 128;

    explicit TApiServer(ApiHost& host, QObject* parent = nullptr);
    ~TApiServer() override;

    // Ends every connection (each gets the goodbye line) and closes the listener, takes the
    // access settings and, with AcceptAPI, listens on PortNumber. A failure to listen is
    // reported through listenFailed; the access settings are applied all the same.
    void ApplySettings(const TAppSettings& settings);

    // Listens on `port` (0: a free port, see Port()), on the address the access settings ask for
    // (loopback unless AcceptOther). A listener that is open is closed first, with its
    // connections. Returns false after reporting the failure through listenFailed.
    bool Open(quint16 port);
    // Ends every connection, the newest first, each with the goodbye line; closes the listener.
    void Close();

    // Admission applies to the next client at once; the address listened on changes when the
    // listener opens again (ApplySettings does both).
    void SetAccess(const ApiAccess& access) { m_access = access; }
    const ApiAccess& Access() const { return m_access; }

    // The most bytes one client may hold (received and not yet run, replies not yet sent), and
    // all clients together. Received bytes that would exceed either end the connection; a reply
    // that would, fails. A new per-client limit applies to clients that connect afterwards.
    void SetReceiveLimit(size_t bytes) { m_receiveLimit = bytes; }
    void SetTotalReceiveLimit(size_t bytes) { m_budget.SetLimit(bytes); }
    size_t HeldBytes() const { return m_budget.Used(); }

    // How long a client that has sent an unfinished line may send nothing more, or may leave its
    // replies unread, before it is ended; a new time applies to the clients connected now too.
    void SetIdleTimeout(int milliseconds);

    bool IsListening() const;
    quint16 Port() const;
    QHostAddress ListenAddress() const;
    int ClientCount() const { return static_cast<int>(m_clients.size()); }

signals:
    // "Windows ソケットエラー： message (number) [API 'call']".
    void listenFailed(const QString& message);
    // A function raised an error; the client got the failure line instead of a reply.
    void requestFailed(const QString& message);

private:
    struct Client;

    void Accept(int descriptor);
    void Read(const std::shared_ptr<Client>& client);
    void Run(const std::shared_ptr<Client>& client);
    bool RepliesBackedUp(const Client& client) const;
    bool CanRunNext(const Client& client) const;
    void Reply(const std::shared_ptr<Client>& client, std::string reply);
    ApiReplyLater ReplyLater(const std::shared_ptr<Client>& client);
    void Sent(const std::shared_ptr<Client>& client, qint64 count);
    void UpdateIdle(const std::shared_ptr<Client>& client, bool progressed);
    void IdleTimeout(const std::shared_ptr<Client>& client);
    void EndClient(std::shared_ptr<Client> client);
    void DropClient(std::shared_ptr<Client> client);
    void Forget(const std::shared_ptr<Client>& client);

    ApiHost& m_host;
    QTcpServer* m_server;
    // Hands the memory of clients that held much back to the system once they have gone.
    QTimer* m_trim;
    ApiAccess m_access;
    size_t m_receiveLimit = TApiConnection::kDefaultLimit;
    int m_idleMilliseconds = kIdleMilliseconds;
    // Declared before the clients, whose connections draw on it.
    TApiMemoryBudget m_budget{kTotalReceiveLimit};
    std::vector<std::shared_ptr<Client>> m_clients;  // in the order they connected
};

}  // namespace kavio::qt
