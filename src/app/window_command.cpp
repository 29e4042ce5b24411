#include "app/window_command.h"

#include "app/command_line.h"
#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QThread>

#include <istream>
#include <iterator>
#include <ostream>

#include <signal.h>

namespace kavio::qt {
namespace {

// How long a Kavio that is starting gets before the command gives up on it.
constexpr int kStartMs = 30000;

bool IsUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

// Whether the process is gone (or only waits to be reaped).
bool Ended(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

int Report(TSendResult result, const TInstanceReply& reply, std::ostream& err)
{
    switch (result) {
    case TSendResult::Answered:
        if (reply.Done)
            return 0;
        err << "kavio: " << reply.Message.toStdString() << '\n';
        return kExitRefused;
    case TSendResult::NoAnswer:
        err << "kavio: the running Kavio took the command but did not answer; "
               "it may or may not have been carried out\n";
        return kExitUnavailable;
    case TSendResult::NotReached:
        break;
    }
    err << "kavio: the running Kavio does not answer\n";
    return kExitUnavailable;
}

}  // namespace

int RunWindowCommand(const TCommandLine& commandLine, const QString& executable, std::istream& in,
                     std::ostream& err)
{
    TInstanceRequest request{QString::fromStdString(commandLine.Command), QByteArray()};
    if (commandLine.Command == "new-page") {
        // Read before anything starts: the text is complete or nothing happens.
        request.Text = commandLine.TextFromStdin
                           ? QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}))
                           : QByteArray::fromStdString(commandLine.Text);
        if (!IsUtf8(request.Text)) {
            err << "kavio: the text for the new page is not UTF-8; nothing was done\n";
            return kExitUsage;
        }
        // A text without a byte still travels as a text.
        if (request.Text.isNull())
            request.Text = QByteArray("");
    }

    TSingleInstance instance(MutexName(executable));
    TInstanceReply reply;
    TSendResult result = instance.Send(request, reply, 1000);
    if (result != TSendResult::NotReached)
        return Report(result, reply, err);

    if (!instance.TryLock()) {
        // A Kavio holds the lock but does not listen yet: it is starting.
        return Report(instance.Send(request, reply, kStartMs), reply, err);
    }
    // Nobody runs. The copy started here becomes the running Kavio: it is detached, so it
    // outlives this command, and it gets none of this command's streams, so that a pipe this
    // command writes to ends when the command does. What it says while it starts is kept in a
    // file that is shown should it fail to start.
    instance.Unlock();
    QTemporaryFile log;
    log.setAutoRemove(true);
    const bool logged = log.open();
    QProcess process;
    process.setProgram(executable);
    process.setArguments({commandLine.Command == "hide" ? QStringLiteral("--from-command=hidden")
                                                        : QStringLiteral("--from-command")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(logged ? log.fileName() : QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        err << "kavio: Kavio could not be started: " << process.errorString().toStdString() << '\n';
        return kExitUnavailable;
    }
    // A Kavio started for a toggle shows its window: hidden, it would seem not to have started.
    if (request.Command == QLatin1String("toggle"))
        request.Command = QStringLiteral("show");
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        result = instance.Send(request, reply, 250);
        if (result != TSendResult::NotReached)
            return Report(result, reply, err);
        // Another command may have started a Kavio at the same moment; then this one ended
        // quietly and the other one answers.
        if (Ended(pid)) {
            if (!instance.TryLock())
                continue;
            instance.Unlock();
            err << "kavio: Kavio could not be started";
            const QByteArray said = logged ? log.readAll().trimmed() : QByteArray();
            if (!said.isEmpty())
                err << ":\n" << said.right(2000).toStdString();
            err << '\n';
            return kExitUnavailable;
        }
    }
    err << "kavio: the Kavio started for the command did not answer in time\n";
    return kExitUnavailable;
}

}  // namespace kavio::qt
