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

QString MutexName(const QString& executablePath)
{
    QString title = QFileInfo(executablePath).fileName();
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

TSingleInstance::TSingleInstance(const QString& mutexName, const QString& folder)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    m_fileName = QDir(dir).filePath(mutexName + QStringLiteral(".lock"));
    m_socketName = QDir(dir).filePath(mutexName + QStringLiteral(".socket"));
    m_lock = std::make_unique<QLockFile>(m_fileName);
    // A lock whose holder is gone is stale at once.
    m_lock->setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance()
{
    delete m_server;
}

bool TSingleInstance::TryLock()
{
    return m_lock->tryLock(0);
}

// A request is the line "show"; the answer "ok" tells the asking copy that it was heard.
void TSingleInstance::ListenForShowRequests()
{
    if (m_server)
        return;
    m_server = new QLocalServer();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder gets here: a socket file left behind is a crashed copy's.
    QLocalServer::removeServer(m_socketName);
    if (!m_server->listen(m_socketName))
        return;  // a later copy then only shows its message, as without the socket
    QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                if (!client->canReadLine())
                    return;
                if (client->readLine(64).trimmed() == "show") {
                    client->write("ok\n");
                    client->flush();
                    ShowRequested();
                }
                client->disconnectFromServer();
            });
        }
    });
}

void TSingleInstance::SetShowHandler(std::function<void()> handler)
{
    m_showHandler = std::move(handler);
    if (m_showPending && m_showHandler) {
        m_showPending = false;
        m_showHandler();
    }
}

void TSingleInstance::ShowRequested()
{
    if (m_showHandler)
        m_showHandler();
    else
        m_showPending = true;
}

bool TSingleInstance::RequestShow(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketName);
        if (!socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            // The holder may not listen yet.
            QThread::msleep(100);
            continue;
        }
        socket.write("show\n");
        socket.flush();
        while (!socket.canReadLine() && !deadline.hasExpired())
            if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
                break;
        return socket.canReadLine() && socket.readLine(64).trimmed() == "ok";
    }
    return false;
}

}  // namespace kavio::qt
