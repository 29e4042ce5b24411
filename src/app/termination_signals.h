#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace kavio::qt {

// SIGTERM, SIGINT and SIGHUP end the program in order. The handlers are installed by Install(),
// the first thing main does, so a signal at any later moment — during start-up too — is kept
// (written to a pipe) until the event loop takes it: then every box waiting for a user is
// closed and `onSignal` runs.
class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; call before the application object exists.
    static void Install();

    // Watches the pipe from now on; call once the application object exists.
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;

    // What a signal does once it is taken; until it is set, a signal is only remembered.
    void SetHandler(std::function<void()> onSignal);
    // Whether a signal has been taken (or is waiting in the pipe).
    bool Received();

private:
    void Take();

    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_onSignal;
    bool m_received = false;
};

}  // namespace kavio::qt
