#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLocalServer;
class QLockFile;

namespace kavio::qt {

// The name that keys the single-instance guard: "Nubrick - <title>:TApplication MutexObject",
// the title being the executable's file name up to its first "." with every character after
// the first in lower case. Copies of the program under other file names do not see each other.
QString MutexName(const QString& executablePath);

// What a later copy asks the running one to do: a command ("show", "toggle", "new-page", ...)
// and, for the commands that take one, a text (UTF-8).
struct TInstanceRequest {
    QString Command;
    QByteArray Text;
    bool operator==(const TInstanceRequest&) const = default;
};

// The running copy's answer: done, or refused with the reason (UTF-8, may span lines).
struct TInstanceReply {
    bool Done = false;
    QString Message;
    bool operator==(const TInstanceReply&) const = default;
};

// How far a request got.
enum class TSendResult {
    Answered,     // the running copy answered (the reply says how)
    NotReached,   // no copy listened within the time: nothing was handed over
    NoAnswer,     // the request was handed over but no answer came: it may or may not have run
};

// One running copy per user: a lock file in the user's runtime folder named from the mutex
// name. A lock left by a copy that crashed is taken over.
//
// The holder listens on a local socket beside the lock (only this user may connect), through
// which later copies hand it requests. On the wire a request is the line "<command>" or, with a
// text, "<command> <byte count>" followed by that many bytes; the answer is "ok" or "error"
// followed by the reason, and the connection is closed.
class TSingleInstance {
public:
    // `folder` empty: the user's runtime folder.
    explicit TSingleInstance(const QString& mutexName, const QString& folder = QString());
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this copy now holds the lock; false when another running copy does.
    bool TryLock();
    // Gives the lock up again (a copy that only looked whether another one runs).
    void Unlock();
    QString LockFileName() const { return m_fileName; }

    // The holder of the lock starts listening; a stale socket of a crashed copy is replaced.
    // Requests that arrive before a handler is given wait, unanswered, until one is.
    void ListenForRequests();
    using TRequestHandler = std::function<TInstanceReply(const TInstanceRequest&)>;
    void SetRequestHandler(TRequestHandler handler);

    // From a copy that did not get the lock. Connecting is tried again until `connectMs` have
    // passed (the holder may not listen yet); once the request is handed over, the answer is
    // awaited for up to `answerMs` and the request is never sent twice.
    TSendResult Send(const TInstanceRequest& request, TInstanceReply& reply, int connectMs,
                     int answerMs = 30000) const;
    // Asks the holder to show its window. False when no answer came within `timeoutMs`.
    bool RequestShow(int timeoutMs = 3000) const;
    QString SocketName() const { return m_socketName; }

    // Texts larger than this are refused before they are read.
    static constexpr qint64 kMaxTextBytes = 64 * 1024 * 1024;

private:
    struct TPending {
        QPointer<QLocalSocket> Client;
        TInstanceRequest Request;
    };
    void ReadRequest(QLocalSocket* client);
    void Answer(QLocalSocket* client, const TInstanceRequest& request);

    QString m_fileName;
    QString m_socketName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    TRequestHandler m_handler;
    std::vector<TPending> m_pending;
};

}  // namespace kavio::qt
