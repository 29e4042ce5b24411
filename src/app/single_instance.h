#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace kavio::qt {

// The name that keys the single-instance guard: "Nubrick - <title>:TApplication MutexObject",
// the title being the executable's file name up to its first "." with every character after
// the first in lower case. Copies of the program under other file names do not see each other.
QString MutexName(const QString& executablePath);

// One running copy per user: a lock file in the user's runtime folder named from the mutex
// name. A lock left by a copy that crashed is taken over.
class TSingleInstance {
public:
    // `folder` empty: the user's runtime folder.
    explicit TSingleInstance(const QString& mutexName, const QString& folder = QString());
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this copy now holds the lock; false when another running copy does.
    bool TryLock();
    QString LockFileName() const { return m_fileName; }

    // The holder of the lock listens on a local socket beside the lock, so that a later copy
    // can ask it to show its window; a stale socket of a crashed copy is replaced. `handler`
    // runs for each request; requests that arrive before it is given run when it is.
    void ListenForShowRequests();
    void SetShowHandler(std::function<void()> handler);
    // From a copy that did not get the lock: asks the holder to show its window and waits for
    // its answer (the holder may still be starting). False when none came within `timeoutMs`.
    bool RequestShow(int timeoutMs = 3000) const;
    QString SocketName() const { return m_socketName; }

private:
    void ShowRequested();

    QString m_fileName;
    QString m_socketName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_showHandler;
    bool m_showPending = false;
};

}  // namespace kavio::qt
