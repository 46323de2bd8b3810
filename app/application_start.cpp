#include "app/application_start.h"

#include "app/app_error_hooks.h"
#include "app/app_log.h"
#include "app/application_runtime.h"
#include "core/state/failure_text.h"
#include "core/util/async/async_runtime.h"
#include "app/root_item_loader.h"
#include "app/ui_setup.h"
#include "engine/vesk_app_host.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace vesk {

QUrl applicationRootUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/App/Main.qml"));
}

int startApplication(const VeskAppHost* host, const QUrl& rootUrl)
{
    if (!host) {
        qCCritical(lcApp) << "vesk_app_main was called without a host";
        return 1;
    }
    if (host->abiVersion != kVeskAppHostAbiVersion) {
        qCCritical(lcApp) << "vesk_app_main: the host speaks version" << host->abiVersion << "but the application needs"
                          << kVeskAppHostAbiVersion;
        return 1;
    }
    if (!host->qmlEngine || !host->window || !host->messenger || !host->plugins) {
        qCCritical(lcApp) << "vesk_app_main: the host lacks its QML engine, window, messenger or plugin registry";
        return 1;
    }
    qCDebug(lcApp) << "arguments:" << host->arguments;

    prepareUiServices(*host->qmlEngine, *host->window);
    // Started once per engine; its objects live as long as the engine.
    if (!host->qmlEngine->findChild<ApplicationRuntime*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* runtime = new ApplicationRuntime(host->qmlEngine);
        try {
            runtime->start(*host);
        } catch (...) {
            // The root never starts and the program ends: the count is
            // written first.
            const std::exception_ptr failure = std::current_exception();
            qCCritical(lcApp).noquote() << "The start-up failed:" << failureText(failure);
            runtime->countStartupFailure(failure);
            return 1;
        }
    }
    QString error;
    if (!loadRootItem(*host->qmlEngine, *host->window, rootUrl, &error)) {
        qCCritical(lcApp).noquote() << "The application's root failed to load:" << error;
        return 1;
    }
    qCInfo(lcApp).noquote() << "Application root loaded from" << rootUrl.toString() << "with"
                            << host->arguments.size() << "arguments";
    return 0;
}

} // namespace vesk
