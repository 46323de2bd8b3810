#pragma once

#include "app/release_diagnostic_code.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>

class QJSEngine;
class QQmlEngine;
class QQmlError;

namespace vesk {

class PlatformChannelError;

// The exit code of a render error in the installer's smoke test.
inline constexpr int kSmokeRenderErrorExitCode = 70;

// A channel error of the camera that its plugin recovers from on its own:
// code, message, details and stack, joined by spaces and lower-cased,
// name the camera and a broken channel.
[[nodiscard]] bool isRecoverableCameraChannelError(const PlatformChannelError& error, const QString& stackTrace);
// False for anything that is not a PlatformChannelError.
[[nodiscard]] bool isRecoverableCameraChannelError(std::exception_ptr error, const QString& stackTrace = {});

// VESK_WINDOWS_SMOKE exactly "1", read anew at every call.
[[nodiscard]] bool isWindowsInstallerSmokeMode();

// The error hooks of the application, installed once per process by the
// entry point: each counts into the local diagnostics (never printed or
// shown), and the camera's recoverable channel errors are dropped by all.
class AppErrorHooks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Recorder = std::function<void(ReleaseDiagnosticCode)>;
    using ProcessExit = std::function<void(int)>;

    // Not default-constructible, so QML asks create() for the process's hooks.
    AppErrorHooks(Recorder record, ProcessExit exit, QObject* parent = nullptr);
    ~AppErrorHooks() override;

    static AppErrorHooks* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    // The hooks QML reaches; the entry point installs them (null removes).
    static void installForEngine(QQmlEngine& engine, AppErrorHooks* hooks);
    [[nodiscard]] static AppErrorHooks* forEngine(QQmlEngine* engine);

    // An error that escaped asynchronous work: uncaught, then reported to
    // the framework hook as well.
    void zoneError(std::exception_ptr error);
    // Errors the toolkit caught (QML and JavaScript errors, and those handed to it).
    void frameworkError(std::exception_ptr error, const QString& stackTrace = {});
    void qmlWarnings(const QList<QQmlError>& warnings);
    // An exception thrown out of an event handler: a framework error, and
    // taken care of (true), so the event loop goes on.
    bool eventDispatchError(std::exception_ptr error);
    // An error outside the guarded start-up: true ("handled") only for the
    // camera's recoverable ones; records nothing.
    [[nodiscard]] bool platformError(std::exception_ptr error) const;
    // A component of the root that failed to build: the framework already
    // counted its error; this counts render and, in smoke mode, ends the
    // process on the next turn with kSmokeRenderErrorExitCode.
    Q_INVOKABLE void renderError(const QString& what);

private:
    Recorder m_record;
    ProcessExit m_exit;
};

} // namespace vesk
