#include "desktop/engine_window.h"

#include "desktop/app_library.h"
#include "desktop/desktop_log.h"
#include "desktop/host_channels.h"
#include "desktop/plugin_components.h"
#include "engine/plugin_registry.h"
#include "engine/vesk_app_host.h"
#include "engine/vesk_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>

namespace vesk {

EngineWindow::EngineWindow(EngineProject project) : project_(std::move(project)) { }

EngineWindow::~EngineWindow()
{
    destroy();
}

bool EngineWindow::create()
{
    destroy();
    error_.clear();

    window_ = std::make_unique<QQuickWindow>();
    window_->setTitle(QStringLiteral("VESK"));
    // Logical pixels: Qt scales them for the screen, and the minimum size
    // reaches the window manager through WM_NORMAL_HINTS.
    window_->setGeometry(kX, kY, kWidth, kHeight);
    window_->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
    QObject::connect(window_.get(), &QQuickWindow::sceneGraphError, window_.get(),
                     [](QQuickWindow::SceneGraphError, const QString& message) {
                         qCCritical(lcDesktop).noquote() << "The window cannot render:" << message;
                         QCoreApplication::exit(1);
                     });

    engine_ = std::make_unique<VeskEngine>();
    qmlEngine_ = std::make_unique<QQmlEngine>();
    // Static QML modules live under qrc:/, which 6.4 does not search itself.
    qmlEngine_->addImportPath(QStringLiteral("qrc:/"));
    const QString buildQmlDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../qml");
    if (QDir(buildQmlDir).exists()) {
        qmlEngine_->addImportPath(QDir(buildQmlDir).canonicalPath());
    }

    registerPluginComponents(engine_->plugins());
    channels_ = std::make_unique<HostChannels>(engine_->messenger(), window_.get());

    if (!startApp()) {
        return false;
    }
    // A Qt Quick window renders only once exposed, so it is shown as soon as
    // app's root is in it rather than after a frame drawn while hidden.
    window_->show();
    return true;
}

bool EngineWindow::startApp()
{
    const QString libraryPath = project_.dataFolder + QStringLiteral("/libapp.so");
    const VeskAppMainFunction entry = loadAppEntry(libraryPath, &error_);
    if (!entry) {
        return false;
    }
    host_.arguments = project_.arguments;
    host_.qmlEngine = qmlEngine_.get();
    host_.window = window_.get();
    host_.messenger = &engine_->messenger();
    host_.plugins = &engine_->plugins();
    const int status = entry(&host_);
    if (status != 0) {
        error_ = QStringLiteral("The application failed to start: vesk_app_main answered ") + QString::number(status);
        return false;
    }
    return true;
}

void EngineWindow::destroy()
{
    if (channels_) {
        channels_->release();
        channels_.reset();
    }
    // app's root lives in the window and needs the QML engine and the
    // messenger until it is gone.
    window_.reset();
    qmlEngine_.reset();
    engine_.reset();
    host_ = VeskAppHost();
}

} // namespace vesk
