#include "app/app_error_hooks.h"

#include "app/app_log.h"
#include "engine/platform_channel_error.h"

#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlError>

#include <utility>

namespace vesk {
namespace {

QString textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("null");
    }
    if (value.canConvert<QString>()) {
        return value.toString();
    }
    QStringList parts;
    if (value.canConvert<QVariantList>()) {
        for (const QVariant& item : value.toList()) {
            parts.append(textOf(item));
        }
        return parts.join(QLatin1Char(' '));
    }
    if (value.canConvert<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            parts.append(it.key() + QLatin1Char(':') + textOf(it.value()));
        }
        return parts.join(QLatin1Char(' '));
    }
    return QStringLiteral("null");
}

QString orNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("null") : text;
}

} // namespace

bool isRecoverableCameraChannelError(const PlatformChannelError& error, const QString& stackTrace)
{
    const QString text = QStringList{orNull(error.code()), orNull(error.message()), textOf(error.details()),
                                     orNull(stackTrace)}
                             .join(QLatin1Char(' '))
                             .toLower();
    return text.contains(QStringLiteral("camera")) &&
           (text.contains(QStringLiteral("channel-error")) ||
            text.contains(QStringLiteral("unable to establish connection on channel")));
}

bool isRecoverableCameraChannelError(std::exception_ptr error, const QString& stackTrace)
{
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const PlatformChannelError& channelError) {
        return isRecoverableCameraChannelError(channelError, stackTrace);
    } catch (...) {
        return false;
    }
}

bool isWindowsInstallerSmokeMode()
{
    return qEnvironmentVariableIsSet("VESK_WINDOWS_SMOKE") && qgetenv("VESK_WINDOWS_SMOKE") == QByteArrayLiteral("1");
}

AppErrorHooks::AppErrorHooks(Recorder record, ProcessExit exit, QObject* parent)
    : QObject(parent), m_record(std::move(record)), m_exit(std::move(exit))
{
}

AppErrorHooks::~AppErrorHooks() = default;

namespace {
const char* const kEngineHooksProperty = "_vesk_app_error_hooks";
}

AppErrorHooks* AppErrorHooks::create(QQmlEngine* engine, QJSEngine*)
{
    AppErrorHooks* hooks = forEngine(engine);
    if (!hooks) {
        // An engine the entry point did not prepare (tests of single screens):
        // hooks that count nothing.
        hooks = new AppErrorHooks({}, {}, engine);
        installForEngine(*engine, hooks);
    }
    QJSEngine::setObjectOwnership(hooks, QJSEngine::CppOwnership);
    return hooks;
}

void AppErrorHooks::installForEngine(QQmlEngine& engine, AppErrorHooks* hooks)
{
    engine.setProperty(kEngineHooksProperty, QVariant::fromValue(static_cast<QObject*>(hooks)));
}

AppErrorHooks* AppErrorHooks::forEngine(QQmlEngine* engine)
{
    return engine ? qobject_cast<AppErrorHooks*>(engine->property(kEngineHooksProperty).value<QObject*>()) : nullptr;
}

void AppErrorHooks::zoneError(std::exception_ptr error)
{
    if (isRecoverableCameraChannelError(error)) {
        return;
    }
    if (m_record) {
        m_record(ReleaseDiagnosticCode::uncaught);
    }
    frameworkError(error);
}

void AppErrorHooks::frameworkError(std::exception_ptr error, const QString& stackTrace)
{
    if (isRecoverableCameraChannelError(error, stackTrace)) {
        return;
    }
    if (m_record) {
        m_record(ReleaseDiagnosticCode::framework);
    }
}

bool AppErrorHooks::eventDispatchError(std::exception_ptr error)
{
    qCDebug(lcApp).noquote() << "framework error: an event handler threw";
    frameworkError(std::move(error));
    return true;
}

void AppErrorHooks::qmlWarnings(const QList<QQmlError>& warnings)
{
    for (const QQmlError& warning : warnings) {
        qCDebug(lcApp).noquote() << "framework error:" << warning.toString();
        if (m_record) {
            m_record(ReleaseDiagnosticCode::framework);
        }
    }
}

bool AppErrorHooks::platformError(std::exception_ptr error) const
{
    return isRecoverableCameraChannelError(error);
}

void AppErrorHooks::renderError(const QString& what)
{
    qCDebug(lcApp).noquote() << "render error:" << what;
    if (m_record) {
        m_record(ReleaseDiagnosticCode::render);
    }
    if (isWindowsInstallerSmokeMode() && m_exit) {
        // After the build step that failed, never inside it.
        QMetaObject::invokeMethod(
            this, [exit = m_exit] { exit(kSmokeRenderErrorExitCode); }, Qt::QueuedConnection);
    }
}

} // namespace vesk
