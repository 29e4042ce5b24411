#include "api/api_server.h"

#include "api/api_protocol.h"
#include "api/fake_api_host.h"
#include "base/codepage.h"
#include "base/error.h"
#include "config/app_settings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

using kavio::ApiAccess;
using kavio::operator""_sj;
using kavio::qt::TApiServer;
using kavio::test::FakeApiHost;

namespace {

const QByteArray kGreeting = QByteArray::fromStdString(kavio::ApiGreetingLine()) + "\r\n";
const QByteArray kGoodbye = QByteArray::fromStdString(kavio::ApiGoodbyeLine()) + "\r\n";
const QByteArray kBlocked = QByteArray(kavio::kApiBlockedLine.data()) + "\r\n";

// A client on 127.0.0.1 that collects everything the server sends.
class TestClient {
public:
    explicit TestClient(quint16 port, const QHostAddress& from = QHostAddress())
    {
        if (!from.isNull())
            socket.bind(from);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(5000);
    }

    void Send(const QByteArray& data)
    {
        socket.write(data);
        socket.flush();
    }

    // Sends `data` and stops sending, once all of it has left (the server answers on this
    // thread, so wait with the event loop running).
    void SendAndStop(const QByteArray& data)
    {
        Send(data);
        QElapsedTimer timer;
        timer.start();
        while (socket.bytesToWrite() > 0 && timer.elapsed() < 20000)
            QTest::qWait(5);
        ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
    }

    // Waits until `count` lines have arrived (or the time is up) and returns the lines received.
    QList<QByteArray> Lines(int count, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (received.count("\r\n") < count && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        QList<QByteArray> lines = received.split('\n');
        lines.removeLast();
        for (QByteArray& line : lines)
            line.chop(1);
        return lines;
    }

    bool WaitClosed(int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!closed && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        return closed;
    }

    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
};

// Closes the connection with a reset instead of the orderly end.
void Reset(QTcpSocket& socket)
{
    const linger immediately{1, 0};
    ::setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately,
                 sizeof immediately);
    socket.abort();
}

// A client on a plain socket that sends requests and never reads what comes back.
class RawClient {
public:
    explicit RawClient(quint16 port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Sends `request` over and over as long as the system takes it at once.
    void SendRequests(const QByteArray& request)
    {
        const QByteArray block = request.repeated(1024);
        while (::send(m_fd, block.constData(), static_cast<size_t>(block.size()), MSG_NOSIGNAL) > 0) {
        }
    }

    // Whether the server has closed the connection (reading, only now, what it sent).
    bool Closed()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0)
                continue;
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }

private:
    int m_fd;
};

long ResidentKilobytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

QHostAddress NonLoopbackAddress()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address;
    }
    return {};
}

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

class ApiServerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        host = std::make_unique<FakeApiHost>();
        server = std::make_unique<TApiServer>(*host);
        QVERIFY(server->Open(0));
        port = server->Port();
    }
    void cleanup()
    {
        server.reset();
        host.reset();
    }

    // Catches execution before everything received ends with CR LF, and replies out of order.
    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::newRow("split over two segments")
            << QList<QByteArray>{"Noop", "\r\n"} << QList<QByteArray>{"Successed"};
        QTest::newRow("two in one segment")
            << QList<QByteArray>{"SetText a\r\nGetText\r\n"}
            << QList<QByteArray>{"Successed", "a"};
        QTest::newRow("complete and incomplete")
            << QList<QByteArray>{"SetText b\r\nGet", "Text\r\n"}
            << QList<QByteArray>{"Successed", "b"};
        QTest::newRow("unknown and empty lines")
            << QList<QByteArray>{"nope\r\n\r\nnoop\r\n"}
            << QList<QByteArray>{"Function NotFound", "Function NotFound", "Successed"};
    }
    void framing()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, replies);
        TestClient client(port);
        QCOMPARE(client.Lines(1).value(0), kGreeting.chopped(2));
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            client.Send(chunks[i]);
            QTest::qWait(50);
            if (i + 1 < chunks.size())
                QCOMPARE(client.Lines(1, 0).size(), 1);  // nothing ran yet
        }
        QCOMPARE(client.Lines(1 + replies.size()).mid(1), replies);
    }

    // A remote address without permission gets the blocked line, is closed, and nothing it
    // sends is executed; with a matching pattern it is served.
    void admissionByAddress()
    {
        host->text = "kept";
        {
            TestClient remote(port, QHostAddress("127.0.0.2"));
            remote.Send("SetText lost\r\n");
            QVERIFY(remote.WaitClosed());
            QCOMPARE(remote.received, kBlocked);
        }
        QTest::qWait(50);
        QCOMPARE(host->text, std::string("kept"));
        QCOMPARE(server->ClientCount(), 0);

        server->SetAccess(ApiAccess{true, "127.0.0.*"});
        TestClient allowed(port, QHostAddress("127.0.0.2"));
        allowed.Send("GetText\r\n");
        QCOMPARE(allowed.Lines(2), (QList<QByteArray>{kGreeting.chopped(2), "kept"}));
    }

    // The 65th client at once gets the goodbye line, not the blocked line kept for addresses
    // that are not admitted, and is closed; a freed place is usable again.
    void clientLimit()
    {
        std::vector<std::unique_ptr<TestClient>> clients;
        for (int i = 0; i < TApiServer::kMaxClients; ++i) {
            clients.push_back(std::make_unique<TestClient>(port));
            QCOMPARE(clients.back()->Lines(1).value(0), kGreeting.chopped(2));
        }
        QCOMPARE(server->ClientCount(), TApiServer::kMaxClients);

        TestClient extra(port);
        extra.Send("SetText lost\r\n");
        QVERIFY(extra.WaitClosed());
        QCOMPARE(extra.received, kGoodbye);
        QCOMPARE(host->text, std::string());

        clients.pop_back();
        QTRY_COMPARE(server->ClientCount(), TApiServer::kMaxClients - 1);
        TestClient again(port);
        again.Send("Noop\r\n");
        QCOMPARE(again.Lines(2).value(1), QByteArray("Successed"));
    }

    // Catches idle clients holding every place for ever: a client whose unfinished line has seen
    // nothing more for the idle time gets the goodbye line and is closed, which frees places of
    // a full server. A client that keeps sending, or has sent nothing or only whole requests,
    // stays.
    void idleClients()
    {
        std::vector<std::unique_ptr<TestClient>> stalled;
        for (int i = 0; i < TApiServer::kMaxClients - 3; ++i) {
            stalled.push_back(std::make_unique<TestClient>(port));
            QCOMPARE(stalled.back()->Lines(1).size(), 1);
            stalled.back()->Send("SetText stalled");
        }
        TestClient silent(port);
        TestClient served(port);
        TestClient trickling(port);
        for (TestClient* client : {&silent, &served, &trickling})
            QCOMPARE(client->Lines(1).size(), 1);
        served.Send("Noop\r\n");
        QCOMPARE(served.Lines(2).value(1), QByteArray("Successed"));
        QCOMPARE(server->ClientCount(), TApiServer::kMaxClients);

        server->SetIdleTimeout(300);
        for (const char c : QByteArray("SetText slow")) {
            trickling.Send(QByteArray(1, c));
            QTest::qWait(80);
        }
        for (auto& client : stalled) {
            QVERIFY(client->WaitClosed());
            QCOMPARE(client->received, kGreeting + kGoodbye);
        }
        QCOMPARE(server->ClientCount(), 3);
        trickling.Send("\r\n");
        QCOMPARE(trickling.Lines(2).value(1), QByteArray("Successed"));
        QCOMPARE(host->text, std::string("slow"));
        TestClient next(port);
        QCOMPARE(next.Lines(1).value(0), kGreeting.chopped(2));
        QTest::qWait(400);
        QVERIFY(!silent.closed && !served.closed && !trickling.closed && !next.closed);
    }

    // A client sending more than the limit without a line end is dropped with the goodbye line;
    // the server keeps nothing of it.
    void receiveLimit()
    {
        server->SetReceiveLimit(1 << 20);
        TestClient greedy(port);
        QCOMPARE(greedy.Lines(1).size(), 1);
        greedy.Send(QByteArray(3 << 20, 'x'));
        QVERIFY(greedy.WaitClosed());
        QVERIFY2(greedy.received.endsWith(kGoodbye), greedy.received.right(80).constData());
        QCOMPARE(server->ClientCount(), 0);

        TestClient next(port);
        next.Send("Noop\r\n");
        QCOMPARE(next.Lines(2).value(1), QByteArray("Successed"));
    }

    // Catches clients that each stay under their own limit but together hold without bound: the
    // one that would pass the total gets the goodbye line and what it sent is dropped; the others
    // are served on.
    void totalReceiveLimit()
    {
        constexpr qsizetype kPart = 900 << 10;
        server->SetReceiveLimit(1 << 20);
        server->SetTotalReceiveLimit(2 << 20);
        TestClient first(port);
        TestClient second(port);
        TestClient third(port);
        for (TestClient* client : {&first, &second, &third})
            QCOMPARE(client->Lines(1).size(), 1);
        first.Send(QByteArray(kPart, 'a'));
        QTRY_COMPARE(server->HeldBytes(), size_t(kPart));
        second.Send(QByteArray(kPart, 'b'));
        QTRY_COMPARE(server->HeldBytes(), size_t(2 * kPart));
        third.Send(QByteArray(kPart, 'c'));
        QVERIFY(third.WaitClosed());
        QCOMPARE(third.received, kGreeting + kGoodbye);
        QCOMPARE(server->HeldBytes(), size_t(2 * kPart));

        first.Send("\r\n");
        second.Send("\r\n");
        QCOMPARE(first.Lines(2).value(1), QByteArray("Function NotFound"));
        QCOMPARE(second.Lines(2).value(1), QByteArray("Function NotFound"));
        QCOMPARE(server->HeldBytes(), size_t(0));
    }

    // While Echo's box is open, the same client's later lines wait and then run once, in order;
    // other clients are served meanwhile, and their Echo fails at once instead of opening a
    // second box (the event loop is not held by the box: these all run with it open).
    void echoWaitsForTheBox()
    {
        TestClient other(port);
        TestClient echoing(port);
        QCOMPARE(other.Lines(1).size(), 1);
        QCOMPARE(echoing.Lines(1).size(), 1);

        echoing.Send("Echo first\r\nSetText x\r\nGetText\r\n");
        QTRY_VERIFY(host->InformationShown());
        other.Send("Noop\r\nEcho second\r\nNoop\r\n");
        QCOMPARE(other.Lines(4).mid(1), (QList<QByteArray>{"Successed", "Function Failed", "Successed"}));
        QTest::qWait(100);
        QCOMPARE(echoing.Lines(1, 0).size(), 1);  // no reply before the box closes
        QCOMPARE(host->text, std::string());       // the lines behind it have not run
        QCOMPARE(host->shown, std::vector<std::string>{"first"});

        host->CloseBox();
        QCOMPARE(echoing.Lines(4).mid(1), (QList<QByteArray>{"Successed", "Successed", "x"}));
        QCOMPARE(host->changes, 1);
        echoing.Send("Echo third\r\n");
        QTRY_VERIFY(host->InformationShown());
        host->CloseBox();
        QCOMPARE(echoing.Lines(5).value(4), QByteArray("Successed"));
        QTest::qWait(100);
        QCOMPARE(echoing.Lines(5, 0).size(), 5);  // nothing ran twice
    }

    // The connection ends while its Echo box is open. A client that only stopped sending still
    // gets the replies of the Echo and of the line queued behind it, which runs, and then the
    // goodbye line; a client that reset the connection is gone, and nothing of it runs after the
    // box; re-applied settings end the connection with the goodbye line.
    void connectionEndsDuringEcho_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("client stops sending")
            << "shutdown" << QByteArray("after") << kGreeting + "Successed\r\nSuccessed\r\n" + kGoodbye;
        QTest::newRow("client resets") << "reset" << QByteArray() << kGreeting;
        QTest::newRow("settings re-applied") << "close" << QByteArray() << kGreeting + kGoodbye;
    }
    void connectionEndsDuringEcho()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, received);
        TestClient client(port);
        QCOMPARE(client.Lines(1).size(), 1);
        client.Send("Echo x\r\nSetText after\r\n");
        QTRY_VERIFY(host->InformationShown());
        QTest::qWait(50);
        if (how == "close")
            server->Close();
        else if (how == "shutdown")
            ::shutdown(static_cast<int>(client.socket.socketDescriptor()), SHUT_WR);
        else
            Reset(client.socket);
        QTest::qWait(200);
        if (how != "shutdown")
            QCOMPARE(server->ClientCount(), 0);
        host->CloseBox();
        QTRY_COMPARE(server->ClientCount(), 0);
        QTest::qWait(100);
        QCOMPARE(host->text, text.toStdString());
        if (how != "reset") {
            QVERIFY(client.WaitClosed());
            QCOMPARE(client.received, received);
        }
    }

    // Catches replies lost on a half-closed connection: a client that sends its requests and
    // shuts down its sending side reads every reply, then the goodbye line, then the end. An
    // unfinished line can never complete, so it does not run.
    void clientStopsSending_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("requests")
            << QByteArray("SetText a\r\nGetText\r\n") << QList<QByteArray>{"Successed", "a"}
            << QByteArray("a");
        QTest::newRow("unfinished line")
            << QByteArray("SetText b\r\nSetText lost") << QList<QByteArray>{"Successed"}
            << QByteArray("b");
        QTest::newRow("nothing") << QByteArray() << QList<QByteArray>{} << QByteArray();
        const QByteArray large = QByteArray(8 << 20, 'x');
        QTest::newRow("large reply")
            << "SetText " + large + "\r\nGetText\r\n" << QList<QByteArray>{"Successed", large}
            << large;
    }
    void clientStopsSending()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QByteArray, text);
        TestClient client(port);
        client.SendAndStop(sent);
        QVERIFY(client.WaitClosed(20000));
        const QList<QByteArray> lines = client.Lines(replies.size() + 2, 0);
        QCOMPARE(lines.size(), replies.size() + 2);
        QCOMPARE(lines.first(), kGreeting.chopped(2));
        QVERIFY(lines.mid(1, replies.size()) == replies);
        QCOMPARE(lines.last(), kGoodbye.chopped(2));
        QCOMPARE(host->text, text.toStdString());
        QCOMPARE(server->ClientCount(), 0);
    }

    // A reply far larger than the socket's send buffer arrives whole, CR LF included.
    void largeReply()
    {
        host->text = std::string(24 << 20, 'a') + "\r\nend";
        TestClient client(port);
        client.Send("GetText\r\nNoop\r\n");
        const QList<QByteArray> lines = client.Lines(3, 20000);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1].size(), qsizetype(24 << 20) + 4);
        QVERIFY(lines[1].endsWith("\rend"));
        QCOMPARE(lines[2], QByteArray("Successed"));
    }

    // Catches memory growing without bound on the way out: clients that pipeline GetText of a
    // 1 MB page and never read hold about one reply each, not every reply they asked for; a
    // reading client is served meanwhile; once they have gone their memory is returned.
    void unreadRepliesStayBounded()
    {
        constexpr int kAttackers = 4;
        host->text = std::string(1 << 20, 'a');
        const long before = ResidentKilobytes();
        std::vector<std::unique_ptr<RawClient>> attackers;
        for (int i = 0; i < kAttackers; ++i)
            attackers.push_back(std::make_unique<RawClient>(port));
        TestClient reader(port);
        QCOMPARE(reader.Lines(1).size(), 1);
        // Each sends requests as long as the system takes them, for a while, reading nothing.
        QElapsedTimer timer;
        timer.start();
        long peak = 0;
        while (timer.elapsed() < 1500) {
            for (auto& attacker : attackers)
                attacker->SendRequests("GetText\r\n");
            QTest::qWait(20);
            peak = std::max(peak, ResidentKilobytes());
        }
        QCOMPARE(server->ClientCount(), kAttackers + 1);
        QVERIFY2(server->HeldBytes() < size_t(kAttackers) * (3 << 20),
                 qPrintable(QString::number(server->HeldBytes())));
        QVERIFY2(peak - before < 48 * 1024, qPrintable(QString("%1 kB more").arg(peak - before)));
        reader.Send("Noop\r\n");
        QCOMPARE(reader.Lines(2).value(1), QByteArray("Successed"));

        attackers.clear();
        QTRY_COMPARE(server->ClientCount(), 1);
        QTRY_COMPARE(server->HeldBytes(), size_t(0));
        QTest::qWait(500);  // the sockets go and the memory is handed back
        const long after = ResidentKilobytes();
        qInfo("resident: %ld kB before, at most %ld kB during, %ld kB after", before, peak, after);
        QVERIFY2(after - before < 16 * 1024, qPrintable(QString("%1 kB more after").arg(after - before)));
    }

    // A client that leaves its replies unread for the idle time is ended; one that reads a long
    // run of pipelined large replies, however slowly, gets every one of them whole.
    void unreadRepliesEndTheClient()
    {
        host->text = std::string(1 << 20, 'b');
        server->SetIdleTimeout(1000);
        RawClient stalled(port);
        TestClient reader(port);
        QCOMPARE(reader.Lines(1).size(), 1);
        constexpr int kReplies = 40;
        QByteArray requests;
        for (int i = 0; i < kReplies; ++i)
            requests += "GetText\r\n";
        reader.Send(requests + "Noop\r\n");
        stalled.SendRequests("GetText\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(server->ClientCount(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(stalled.Closed(), 5000);

        const QList<QByteArray> lines = reader.Lines(kReplies + 2, 20000);
        QCOMPARE(lines.size(), kReplies + 2);
        for (int i = 1; i <= kReplies; ++i)
            QCOMPARE(lines[i].size(), qsizetype(1 << 20));
        QCOMPARE(lines.last(), QByteArray("Successed"));
        QVERIFY(!reader.closed);
    }

    // A reply larger than the client's limit is not sent: the request gets the failure line and
    // the failure is reported; the connection goes on.
    void replyLargerThanTheLimit()
    {
        QSignalSpy failed(server.get(), &TApiServer::requestFailed);
        server->SetReceiveLimit(1 << 20);
        host->text = std::string(2 << 20, 'c');
        TestClient client(port);
        client.Send("GetText\r\nNoop\r\n");
        QCOMPARE(client.Lines(3).mid(1), (QList<QByteArray>{"Function Failed", "Successed"}));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed[0][0].toString().contains("1 MB"), qPrintable(failed[0][0].toString()));
        QCOMPARE(server->HeldBytes(), size_t(0));
    }

    // Catches a listener open to every interface while remote clients are not admitted: then it
    // listens on the loopback address only, and an address of the machine's network is not
    // served at all; with remote access it listens on every address as before.
    void listensOnLoopbackUnlessRemoteAllowed()
    {
        kavio::TAppSettings settings;
        settings.PortNumber = FreePort();
        settings.AcceptOther = false;
        server->ApplySettings(settings);
        QCOMPARE(server->ListenAddress(), QHostAddress(QHostAddress::LocalHost));
        const QHostAddress outside = NonLoopbackAddress();
        if (!outside.isNull()) {
            QTcpSocket probe;
            probe.connectToHost(outside, server->Port());
            QVERIFY(!probe.waitForConnected(2000));
        }

        settings.AcceptOther = true;
        settings.LeaveIPAddress = "*";
        server->ApplySettings(settings);
        QCOMPARE(server->ListenAddress(), QHostAddress(QHostAddress::AnyIPv4));
        if (outside.isNull())
            QSKIP("this machine has no address besides loopback");
        QTcpSocket remote;
        remote.connectToHost(outside, server->Port());
        QVERIFY(remote.waitForConnected(2000));
        // The server answers on this thread: wait with the event loop running.
        QTRY_COMPARE(remote.bytesAvailable(), kGreeting.size());
        QCOMPARE(remote.readAll(), kGreeting);
    }

    // A failing function gets the failure line, is reported, and the batch goes on.
    void functionError()
    {
        QSignalSpy failed(server.get(), &TApiServer::requestFailed);
        host->onShow = [](const std::string&) { throw kavio::EKavioError("読めません"); };
        TestClient client(port);
        client.Send("Echo x\r\nNoop\r\n");
        QCOMPARE(client.Lines(3).mid(1), (QList<QByteArray>{"Function Failed", "Successed"}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), QString("読めません"));
    }

    // Re-applying settings ends every connection with the goodbye line and listens on the new port.
    void applySettingsReopens()
    {
        TestClient first(port);
        TestClient second(port);
        QCOMPARE(first.Lines(1).size(), 1);
        QCOMPARE(second.Lines(1).size(), 1);

        kavio::TAppSettings settings;
        settings.PortNumber = FreePort();
        settings.AcceptOther = true;
        settings.LeaveIPAddress = "10.*";
        server->ApplySettings(settings);
        QCOMPARE(server->Port(), quint16(settings.PortNumber));
        QCOMPARE(server->Access(), (ApiAccess{true, "10.*"}));

        for (TestClient* client : {&first, &second}) {
            QVERIFY(client->WaitClosed());
            QCOMPARE(client->received, kGreeting + kGoodbye);
        }
        TestClient old(port);
        QTRY_VERIFY(old.socket.state() == QAbstractSocket::UnconnectedState);
        TestClient fresh(settings.PortNumber);
        QCOMPARE(fresh.Lines(1).value(0), kGreeting.chopped(2));

        settings.AcceptAPI = false;
        server->ApplySettings(settings);
        QVERIFY(!server->IsListening());
        QVERIFY(fresh.WaitClosed());
    }

    // A port in use is reported in the socket error form; the access settings apply all the same.
    void listenFailure()
    {
        QTcpServer occupier;
        QVERIFY(occupier.listen(QHostAddress::AnyIPv4, 0));
        QSignalSpy failed(server.get(), &TApiServer::listenFailed);
        kavio::TAppSettings settings;
        settings.PortNumber = occupier.serverPort();
        settings.AcceptOther = true;
        server->ApplySettings(settings);
        QVERIFY(!server->IsListening());
        QCOMPARE(failed.size(), 1);
        const QString message = failed[0][0].toString();
        QVERIFY2(message.startsWith("Windows ソケットエラー： ") &&
                     message.endsWith(" [API 'listen']"),
                 qPrintable(message));
        QVERIFY(server->Access().AcceptOther);
    }

    // kavioctl end to end: one request, a batch from stdin, and the failures it must report.
    void kavioctl()
    {
        host->text = "あ\r\nい"_sj;
        auto run = [](const QStringList& args, const QByteArray& input = {}) {
            auto process = std::make_shared<QProcess>();
            process->start(KAVIOCTL_PATH, args);
            process->waitForStarted();
            process->write(input);
            process->closeWriteChannel();
            // The server answers on this thread, so wait with the event loop running.
            QElapsedTimer timer;
            timer.start();
            while (process->state() != QProcess::NotRunning && timer.elapsed() < 10000)
                QTest::qWait(5);
            return process;
        };
        const QString portText = QString::number(port);

        auto single = run({"--port", portText, "GetText"});
        QCOMPARE(single->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(single->readAllStandardOutput()), QString("あ\nい\n"));

        auto batch = run({"--port", portText, "-"}, "SetText う\nSetSelStart 1\nGetSelStart\nbad\n");
        QCOMPARE(batch->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(batch->readAllStandardOutput()),
                 QString("Successed\nSuccessed\n1\nFunction NotFound\n"));
        QCOMPARE(host->text, "う"_sj);

        auto argument = run({"--port", portText, "SetText", "x\ny"});
        QCOMPARE(argument->exitCode(), 0);
        QCOMPARE(host->text, std::string("x\r\ny"));

        auto closed = run({"--port", QString::number(FreePort()), "Noop"});
        QVERIFY(closed->exitCode() != 0);
        QVERIFY(closed->readAllStandardError().contains("not listening"));

        std::vector<std::unique_ptr<TestClient>> clients;
        for (int i = 0; i < TApiServer::kMaxClients; ++i) {
            clients.push_back(std::make_unique<TestClient>(port));
            QCOMPARE(clients.back()->Lines(1).size(), 1);
        }
        auto busy = run({"--port", portText, "SetText", "lost"});
        QVERIFY(busy->exitCode() != 0);
        QVERIFY(busy->readAllStandardError().contains("no free connection"));
        QCOMPARE(host->text, std::string("x\r\ny"));
    }

private:
    std::unique_ptr<FakeApiHost> host;
    std::unique_ptr<TApiServer> server;
    quint16 port = 0;
};

QTEST_GUILESS_MAIN(ApiServerTest)
#include "api_server_test.moc"
