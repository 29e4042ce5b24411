/*
 * Keeps one running copy per user with a lock file, and lets later copies hand it requests over a
 * local socket beside that lock. The holder calls TryLock and then ListenForRequests. ReadRequest
 * parses each client's header line and byte count before reading the text, then either answers
 * through the handler or queues the client until SetRequestHandler supplies one. A copy that did
 * not get the lock uses Send or RequestShow, which retry connecting, write one request and read
 * until the holder closes the connection.
 */
#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace kavio::qt {

// Example: "KAVIO.exe" gives the file name "KAVIO.exe", cut at the first dot to "KAVIO", then "K"
// + "avio" = "Kavio"; the first character keeps its case.
QString MutexName(const QString& executablePath)
{
    QString title = QFileInfo(executablePath).fileName();
    // A name without a dot is kept whole; one starting with a dot gives an empty title.
    title = title.left(title.indexOf(QLatin1Char('.')) < 0 ? title.size()
                                                           : title.indexOf(QLatin1Char('.')));
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    QString name = QStringLiteral("Nubrick - %1:TApplication MutexObject").arg(title);
    // Neither delimiter may reach the lock file's name.
    name.remove(QLatin1Char('\\'));
    name.remove(QLatin1Char('/'));
    return name.left(260);
}

// The folder is chosen in order: the one given, then the runtime location, then the temp path.
TSingleInstance::TSingleInstance(const QString& mutexName, const QString& folder)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    m_fileName = QDir(dir).filePath(mutexName + QStringLiteral(".lock"));
    m_socketName = QDir(dir).filePath(mutexName + QStringLiteral(".socket"));
    // Only the lock object is made here; nothing is locked before TryLock.
    m_lock = std::make_unique<QLockFile>(m_fileName);
    // A lock whose holder is gone is stale at once.
    m_lock->setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance()
{
    // The server has no parent object, so it is deleted here.
    delete m_server;
}

bool TSingleInstance::TryLock()
{
    // A zero timeout returns at once instead of waiting for another copy to let go.
    return m_lock->tryLock(0);
}

void TSingleInstance::Unlock()
{
    m_lock->unlock();
}

namespace {

int Remaining(const QDeadlineTimer& deadline)
{
    // Clamped to at least 1 ms, so an expired deadline never hands 0 or a negative value to a Qt
    // wait call, where -1 means waiting forever.
    return static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
}

}  // namespace

void TSingleInstance::ListenForRequests()
{
    if (m_server)
        return;
    m_server = new QLocalServer();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder gets here: a socket file left behind is a crashed copy's.
    QLocalServer::removeServer(m_socketName);
    if (!m_server->listen(m_socketName))
        return;  // later copies then find nobody to hand their requests to, and say so
    QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            // Each connection is deleted once its peer disconnects; every pending one is drained
            // in the loop.
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] { ReadRequest(client); });
        }
    });
}

// A request may arrive in pieces: nothing is done before it is whole.
void TSingleInstance::ReadRequest(QLocalSocket* client)
{
    // The property stops later readyRead signals from reading a second request; canReadLine waits
    // until the header line is complete.
    if (client->property("kavioRequestRead").toBool() || !client->canReadLine())
        return;
    // Peek leaves the bytes in place, so an incomplete body is simply retried on the next
    // readyRead; the header must end within the first 256 bytes.
    const QByteArray head = client->peek(256);
    const qsizetype end = head.indexOf('\n');
    if (end < 0) {
        client->disconnectFromServer();  // no command is that long
        return;
    }
    const QByteArray line = head.left(end).trimmed();
    const qsizetype space = line.indexOf(' ');
    TInstanceRequest request;
    // Example: "new-page 12\n" gives the command "new-page" and size 12; "show\n" gives the
    // command "show" and size 0.
    request.Command = QString::fromLatin1(space < 0 ? line : line.left(space));
    qint64 size = 0;
    if (space >= 0) {
        bool number = false;
        size = line.mid(space + 1).toLongLong(&number);
        if (!number || size < 0 || size > kMaxTextBytes) {
            client->write("error\nThe text is too large or its size is unreadable.\n");
            client->disconnectFromServer();
            return;
        }
    }
    // Example: with end 11 and size 12, 24 bytes must be buffered before anything is consumed.
    if (client->bytesAvailable() < end + 1 + size)
        return;
    client->skip(end + 1);
    request.Text = client->read(size);
    client->setProperty("kavioRequestRead", true);
    if (!m_handler) {
        // The client is held through a QPointer, so one deleted on disconnect while waiting
        // becomes null.
        m_pending.push_back({client, request});
        return;
    }
    Answer(client, request);
}

void TSingleInstance::Answer(QLocalSocket* client, const TInstanceRequest& request)
{
    const TInstanceReply reply = m_handler(request);
    if (reply.Done)
        client->write("ok\n");
    else
        client->write("error\n" + reply.Message.toUtf8() + '\n');
    client->flush();
    client->disconnectFromServer();
}

void TSingleInstance::SetRequestHandler(TRequestHandler handler)
{
    m_handler = std::move(handler);
    if (!m_handler)
        return;
    std::vector<TPending> pending;
    // Clients that disconnected while they waited are skipped, not answered.
    pending.swap(m_pending);
    for (TPending& item : pending)
        if (item.Client && item.Client->state() == QLocalSocket::ConnectedState)
            Answer(item.Client, item.Request);
}

TSendResult TSingleInstance::Send(const TInstanceRequest& request, TInstanceReply& reply,
                                  int connectMs, int answerMs) const
{
    // One deadline covers every connection attempt.
    const QDeadlineTimer connectDeadline(connectMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_socketName);
        if (socket.waitForConnected(Remaining(connectDeadline)))
            break;
        socket.abort();
        if (connectDeadline.hasExpired())
            return TSendResult::NotReached;
        // The holder may not listen yet.
        QThread::msleep(std::min<qint64>(100, connectDeadline.remainingTime()));
    }
    QByteArray message = request.Command.toLatin1();
    // A null Text sends no count at all, while an empty non-null text sends " 0".
    if (!request.Text.isNull())
        message += ' ' + QByteArray::number(request.Text.size());
    message += '\n';
    message += request.Text;
    socket.write(message);
    const QDeadlineTimer answerDeadline(answerMs);
    while (socket.bytesToWrite() > 0 && !answerDeadline.hasExpired())
        if (!socket.waitForBytesWritten(Remaining(answerDeadline)))
            break;
    // The answer is complete when the holder closes the connection.
    while (socket.state() == QLocalSocket::ConnectedState && !answerDeadline.hasExpired())
        socket.waitForReadyRead(Remaining(answerDeadline));
    const QByteArray answer = socket.readAll();
    const qsizetype end = answer.indexOf('\n');
    const QByteArray status = answer.left(end < 0 ? answer.size() : end).trimmed();
    if (status == "ok") {
        reply = {true, QString()};
        return TSendResult::Answered;
    }
    if (status == "error") {
        reply = {false, QString::fromUtf8(answer.mid(end + 1)).trimmed()};
        return TSendResult::Answered;
    }
    // Anything else, including nothing at all after the deadline, means the request may or may not
    // have run.
    return TSendResult::NoAnswer;
}

bool TSingleInstance::RequestShow(int timeoutMs) const
{
    TInstanceReply reply;
    // The same timeout bounds both connecting and waiting for the answer.
    return Send({QStringLiteral("show"), QByteArray()}, reply, timeoutMs, timeoutMs) == TSendResult::Answered &&
           reply.Done;
}

}  // namespace kavio::qt
