// vesk-sandbox: the local sandbox service for scripts/run and the end-to-end
// tests. Run it inside the private network namespace (scripts/run does):
// it listens on port 443 of loopback addresses.
#include "tools/sandbox/sandbox_service.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>

namespace {

void quitOnSignal(int)
{
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char* argv[])
{
    // Images are drawn with Qt's text rendering; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QElapsedTimer started;
    started.start();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesk-sandbox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local Vesk sandbox service with demo content."));
    parser.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Keep the sandbox's state in this folder."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption tamper(QStringLiteral("tamper-signed-envelopes"),
                                    QStringLiteral("Serve the route manifest and the backend binding with a broken signature."));
    const QCommandLineOption raise(QStringLiteral("raise-document"),
                                   QStringLiteral("Publish the next edition of this legal document (slug) at start."),
                                   QStringLiteral("SLUG"));
    const QCommandLineOption expire(QStringLiteral("expire-sessions"), QStringLiteral("End every session at start."));
    const QCommandLineOption noMedia(QStringLiteral("no-media"), QStringLiteral("Do not make the demo media."));
    parser.addOptions({data, tamper, raise, expire, noMedia});
    parser.process(app);

    vesk::sandbox::SandboxService::Options options;
    options.dataFolder = parser.value(data);
    options.settings.tamperSignedEnvelopes = parser.isSet(tamper);
    options.settings.appVersion = QStringLiteral(VESK_SANDBOX_APP_VERSION);
    options.raiseDocuments = parser.values(raise);
    options.expireSessions = parser.isSet(expire);
    options.makeMedia = !parser.isSet(noMedia);
    vesk::sandbox::SandboxService service(std::move(options));
    if (!service.start()) {
        std::fprintf(stderr, "vesk-sandbox: %s\n", service.errorString().toUtf8().constData());
        return 1;
    }
    vesk::sandbox::SandboxLog& log = service.log();
    for (const vesk::sandbox::DemoAccount& demo : service.demoAccounts()) {
        QString line = QStringLiteral("demo account %1 (%2)").arg(demo.email, demo.name);
        if (!demo.password.isEmpty()) {
            line += QStringLiteral(", password %1").arg(demo.password);
        }
        if (!demo.mfaSecret.isEmpty()) {
            line += QStringLiteral(", two-factor secret %1").arg(demo.mfaSecret);
        }
        if (demo.deleted) {
            line += QStringLiteral(", deleted (restorable)");
        }
        log.note(line);
    }
    log.note(QStringLiteral("sign-in codes appear here and in %1").arg(log.filePath().isEmpty() ? QStringLiteral("(no log file)") : log.filePath()));
    if (parser.isSet(tamper)) {
        log.note(QStringLiteral("serving TAMPERED route manifest and backend binding signatures"));
    }
    log.note(QStringLiteral("ready in %1 ms").arg(started.elapsed()));
    std::signal(SIGTERM, quitOnSignal);
    std::signal(SIGINT, quitOnSignal);
    return QCoreApplication::exec();
}
