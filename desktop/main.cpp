#include "desktop/desktop_log.h"
#include "desktop/engine_project.h"
#include "desktop/engine_window.h"
#include "desktop/program_arguments.h"
#include "desktop/vesk_application.h"
#include "engine/allocator_settings.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <clocale>

// There is no console to attach to or open on Linux: the program writes to
// the standard output and error it was started with.
int main(int argc, char* argv[])
{
    vesk::applyAllocatorSettings();
    vesk::VeskApplication application(argc, argv);
    // QGuiApplication set the locale from the environment; libmpv refuses to
    // start under a numeric locale with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    // Qt would otherwise apply http(s)_proxy by itself, past our proxy bridge.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    // Video goes through libmpv's OpenGL render API.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    // Qt has removed its own options (-platform, …) from argv by now.
    vesk::EngineProject project{
        QCoreApplication::applicationDirPath() + QStringLiteral("/data"),
        vesk::programArguments(argc, argv),
    };
    vesk::EngineWindow window(std::move(project));
    if (!window.create()) {
        qCCritical(vesk::lcDesktop).noquote() << window.errorString();
        return 1;
    }
    const int exitCode = vesk::VeskApplication::exec();
    window.destroy();
    return exitCode;
}
