#include "app/command_line.h"
#include "app/kavio_form.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"
#include "app/window_command.h"
#include "base/startup_log.h"
#include "config/environment.h"
#include "config/path_macros.h"
#include "desktop/app_icon.h"
#include "desktop/session_platform.h"
#include "dialogs/message_boxes.h"
#include "qt/text_codec.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <iostream>

int main(int argc, char* argv[])
{
    kavio::StartupStep("main");
    // First of all, so that a SIGTERM at any later moment ends the program in order.
    kavio::qt::TTerminationSignals::Install();
    // Help, the version, the log-on entry and mistakes end here, before Qt looks for a display.
    const kavio::qt::TCommandLine commandLine = kavio::qt::TCommandLine::Parse(argc, argv);
    if (commandLine.Action == kavio::qt::TCommandLine::TAction::WindowCommand) {
        // Hands the command to the running copy; needs no display of its own.
        QCoreApplication app(argc, argv);
        return kavio::qt::RunWindowCommand(
            commandLine, kavio::qt::FromCp(kavio::SystemEnvironment::FromProcess().executablePath),
            std::cin, std::cerr);
    }
    if (commandLine.Action != kavio::qt::TCommandLine::TAction::StartWindow)
        return kavio::qt::RunWithoutWindow(commandLine, kavio::SystemEnvironment::FromProcess(),
                                           std::cout, std::cerr);
    // On a Wayland session the window runs on XWayland, unless the user chose a platform.
    const std::string platform = kavio::qt::PreferredPlatform(kavio::qt::TSessionEnvironment::FromProcess());
    if (!platform.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
    QApplication app(argc, argv);
    kavio::StartupStep("application");
    QApplication::setApplicationName(QStringLiteral("Kavio"));
    QApplication::setDesktopFileName(QStringLiteral("kavio"));
    QApplication::setWindowIcon(kavio::qt::AppIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own dialogs (file and folder choosers, colour and font dialogs) speak the user's
    // Japanese too, from Qt's translations (Debian qt6-translations-l10n).
    QTranslator qtTranslation;
    if (QLocale().language() == QLocale::Japanese &&
        qtTranslation.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    kavio::qt::TTerminationSignals termination;

    const kavio::SystemEnvironment env = kavio::SystemEnvironment::FromProcess();
    kavio::InitPathMacros(env);
    kavio::qt::TSingleInstance instance(
        kavio::qt::MutexName(kavio::qt::FromCp(env.executablePath)));
    if (!instance.TryLock()) {
        // A copy started for a window command leaves it to the one that runs.
        if (commandLine.ForCommand)
            return 0;
        // The running copy shows its window, hidden or not, before this one says why it ends,
        // and takes the keys back once the message is gone.
        instance.RequestShow();
        kavio::qt::ShowInformation(QStringLiteral("Kavioはもう起動しています。"));
        instance.RequestShow();
        return 0;
    }
    instance.ListenForRequests();

    kavio::qt::TKavioForm form;
    kavio::StartupStep("window-built");
    if (!form.FormCreate(env))
        return 1;
    kavio::StartupStep("created");
    QObject::connect(&form, &kavio::qt::TKavioForm::shutDown, &app, &QCoreApplication::quit);
    // A signal or the desktop session ending closes the window in order; a signal taken during
    // start-up does so now.
    termination.SetHandler([&form] { QTimer::singleShot(0, &form, [&form] { form.ShutDownNow(); }); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form] { form.ShutDownNow(); });
    if (termination.Received()) {
        form.ShutDownNow();
        return 0;
    }
    form.ShowAtStart(commandLine.StartHidden);
    kavio::StartupStep("shown");
    instance.SetRequestHandler([&form](const kavio::qt::TInstanceRequest& request) {
        const QString refusal = form.WindowCommand(request.Command, request.Text);
        return kavio::qt::TInstanceReply{refusal.isEmpty(), refusal};
    });
    return app.exec();
}
