#include "tolvane_app_native_calls.h"

#include "native_call_bootstrap.h"
#include "native_call_channels.h"
#include "native_call_retry.h"

#include "core/state/app_state.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/restricted_call_session.h"
#include "core/util/async/spawn.h"
#include "core/util/async/with_timeout.h"
#include "core/util/errors.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"

#include <QPointer>

#include <exception>

namespace vesk {

namespace native_call_intent {

namespace {
QString firstOf(const NativeCallIntent& intent, const QString& key, const QString& legacyKey)
{
    const QString value = intent.value(key).trimmed();
    return value.isEmpty() ? intent.value(legacyKey).trimmed() : value;
}
} // namespace

QString callId(const NativeCallIntent& intent)
{
    return firstOf(intent, QStringLiteral("callId"), QStringLiteral("call_id"));
}

QString action(const NativeCallIntent& intent)
{
    const QString value = intent.value(QStringLiteral("action")).trimmed().toLower();
    return value.isEmpty() ? QStringLiteral("open") : value;
}

QString threadId(const NativeCallIntent& intent)
{
    return firstOf(intent, QStringLiteral("threadId"), QStringLiteral("thread_id"));
}

QString username(const NativeCallIntent& intent)
{
    QString value = intent.value(QStringLiteral("username")).trimmed();
    qsizetype start = 0;
    while (start < value.size() && value.at(start) == u'@') {
        ++start;
    }
    return value.mid(start);
}

QString eventId(const NativeCallIntent& intent)
{
    return firstOf(intent, QStringLiteral("eventId"), QStringLiteral("event_id"));
}

} // namespace native_call_intent

namespace {

TolvaneAppNativeCalls::Dependencies checked(TolvaneAppNativeCalls::Dependencies deps)
{
    if (!deps.clock || !deps.random || !deps.timers || !deps.chatForNativeCall || !deps.fallbackChatForNativeCall) {
        throw ArgumentError(QStringLiteral("The native calls need a clock, a random source, timers and the chat lookups"));
    }
    if (!deps.inboundMessenger) {
        deps.inboundMessenger = deps.messenger;
    }
    if (!deps.bootstrap) {
        deps.bootstrap = std::make_shared<ChannelNativeCallBootstrap>(deps.messenger, *deps.clock, *deps.timers);
    }
    return deps;
}

QVariantMap controlMap(const NativeCallIntent& intent)
{
    QVariantMap map;
    for (auto it = intent.cbegin(); it != intent.cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    return map;
}

QVariantMap callIdArguments(const QString& callId)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("callId"), callId);
    return arguments;
}

QString tokenArgument(const QVariant& arguments)
{
    return arguments.toMap().value(QStringLiteral("token")).toString().trimmed();
}

// A reply without a value is "not implemented", as is a failure.
QCoro::Task<void> answerWhenDone(QCoro::Task<QVariant> pending, MethodResult result)
{
    QVariant value;
    try {
        value = co_await pending;
    } catch (...) {
        value = QVariant();
    }
    if (value.isValid()) {
        result.success(value);
    } else {
        result.notImplemented();
    }
}

QCoro::Task<void> ignoringFailure(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (...) {
    }
}

} // namespace

TolvaneAppNativeCalls::TolvaneAppNativeCalls(RootHost& host, RootCallOverlays& overlays, Dependencies dependencies,
                                             QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_overlays(overlays)
    , m_deps(checked(std::move(dependencies)))
    , m_nativePushGate(*m_deps.clock, *m_deps.random, *m_deps.timers)
    , m_voipPushGate(*m_deps.clock, *m_deps.random, *m_deps.timers)
    , m_callBootstrapGate(*m_deps.clock, *m_deps.random, *m_deps.timers)
{
}

TolvaneAppNativeCalls::~TolvaneAppNativeCalls() = default;

bool TolvaneAppNativeCalls::mounted() const
{
    return !m_disposed && m_host.isMounted();
}

bool TolvaneAppNativeCalls::hasSessionToken() const
{
    const std::optional<QString>& token = m_host.state().token();
    return token && !token->isEmpty();
}

bool TolvaneAppNativeCalls::signedIn() const
{
    return !m_host.state().loading() && hasSessionToken();
}

qint64 TolvaneAppNativeCalls::retryDelay(int attempt, std::optional<qint64> retryAfterMicros) const
{
    return nativeCallTransientRetryDelay(attempt, *m_deps.clock, retryAfterMicros);
}

// ---- channels ----

void TolvaneAppNativeCalls::installChannelHandlers()
{
    if (!m_deps.inboundMessenger || m_disposed) {
        return;
    }
    QPointer<TolvaneAppNativeCalls> self(this);
    const auto serve = [self](QCoro::Task<QVariant> (TolvaneAppNativeCalls::*handler)(MethodCall)) {
        return [self, handler](const MethodCall& call, MethodResult result) {
            if (!self) {
                result.notImplemented();
                return;
            }
            spawn(self->m_host.state().asyncRuntime(), answerWhenDone((self.data()->*handler)(call), result));
        };
    };
    m_callsHandler = std::make_unique<MethodChannel>(QString(native_channels::kCalls), m_deps.inboundMessenger);
    m_callsHandler->setMethodCallHandler(serve(&TolvaneAppNativeCalls::handleCallChannelMethod));
    m_appLinksHandler = std::make_unique<MethodChannel>(QString(native_channels::kAppLinks), m_deps.inboundMessenger);
    m_appLinksHandler->setMethodCallHandler(serve(&TolvaneAppNativeCalls::handleAppLinksChannelMethod));
}

void TolvaneAppNativeCalls::removeChannelHandlers()
{
    m_callsHandler.reset();
    m_appLinksHandler.reset();
}

QCoro::Task<QVariant> TolvaneAppNativeCalls::handleAppLinksChannelMethod(MethodCall call)
{
    if (call.method != u"appLink") {
        co_return QVariant();
    }
    const QString link = call.arguments.typeId() == QMetaType::QString ? call.arguments.toString().trimmed() : QString();
    if (link.isEmpty()) {
        co_return QVariant(false);
    }
    m_host.setPendingAppLinkAndOpen(link);
    co_return QVariant(true);
}

QCoro::Task<QVariant> TolvaneAppNativeCalls::handleCallChannelMethod(MethodCall call)
{
    QPointer<TolvaneAppNativeCalls> self(this);
    const QString& method = call.method;
    if (method == u"protectedDataAvailable") {
        QCoro::Task<void> recovery = m_host.state().recoverSecureSessionAfterUnlock();
        co_await recovery;
        if (self && self->mounted()) {
            spawn(self->m_host.state().asyncRuntime(), self->consumeNativeCallIntent());
        }
        co_return QVariant(true);
    }
    if (method == u"callControl") {
        if (m_deps.dispatchNativeCallControl) {
            m_deps.dispatchNativeCallControl(call.arguments);
        }
        co_return QVariant(true);
    }
    if (method == u"audioDevicesChanged") {
        NativeCallIntent intent = nativeCallIntentPayload(call.arguments);
        intent.insert(QStringLiteral("action"), QStringLiteral("devicesChanged"));
        if (m_deps.dispatchNativeCallControl) {
            m_deps.dispatchNativeCallControl(controlMap(intent));
        }
        co_return QVariant(true);
    }
    if (method == u"incomingCallIntent") {
        const NativeCallIntent intent = nativeCallIntentPayload(call.arguments);
        if (!intent.isEmpty()) {
            spawn(m_host.state().asyncRuntime(), openNativeCallIntentOnce(intent));
        }
        co_return QVariant(true);
    }
    if (method == u"voipPushToken") {
        const QString token = tokenArgument(call.arguments);
        if (!token.isEmpty()) {
            m_voipPushToken = token;
            m_flags.voipPushRegistered = false;
            spawn(m_host.state().asyncRuntime(), registerIosVoipPush());
        }
        co_return QVariant(true);
    }
    if (method == u"voipPushTokenInvalidated") {
        const QString token = tokenArgument(call.arguments);
        if (!token.isEmpty() && hasSessionToken()) {
            spawn(m_host.state().asyncRuntime(), m_host.state().chat().deactivateNativePushDevice(token));
        }
        if (!token.isEmpty() && token == m_voipPushToken) {
            m_voipPushToken.clear();
        }
        m_flags.voipPushRegistered = false;
        co_return QVariant(true);
    }
    co_return QVariant();
}

NativeCallIntent TolvaneAppNativeCalls::nativeCallIntentPayload(const QVariant& value)
{
    NativeCallIntent intent;
    if (value.typeId() != QMetaType::QVariantMap) {
        return intent;
    }
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        intent.insert(it.key(), it.value().isNull() ? QString() : it.value().toString());
    }
    return intent;
}

QCoro::Task<std::optional<QVariant>> TolvaneAppNativeCalls::invokeCalls(QString method, QVariant arguments) const
{
    if (!m_deps.messenger) {
        co_return std::nullopt;
    }
    const MethodChannel channel(QString(native_channels::kCalls), m_deps.messenger);
    try {
        QVariant reply = co_await channel.invokeMethod(method, arguments);
        co_return std::optional<QVariant>(reply);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> TolvaneAppNativeCalls::endNativeCall(QString callId) const
{
    const std::optional<QVariant> reply = co_await invokeCalls(QStringLiteral("endCall"), callIdArguments(callId));
    co_return reply.has_value();
}

void TolvaneAppNativeCalls::dispatchControl(const NativeCallIntent& intent, const QString& action) const
{
    if (!m_deps.dispatchNativeCallControl) {
        return;
    }
    QVariantMap control = controlMap(intent);
    control.insert(QStringLiteral("action"), action);
    m_deps.dispatchNativeCallControl(control);
}

// ---- gates and registrations ----

void TolvaneAppNativeCalls::pauseGates()
{
    m_nativePushGate.pause();
    m_voipPushGate.pause();
    m_callBootstrapGate.pause();
}

void TolvaneAppNativeCalls::resetGates(bool active)
{
    m_nativePushGate.reset(active);
    m_voipPushGate.reset(active);
    m_callBootstrapGate.reset(active);
}

void TolvaneAppNativeCalls::resetCallBootstrap(bool active)
{
    m_callBootstrapGate.reset(active);
    m_flags.callBootstrapRegistered = false;
    m_flags.callBootstrapRegistering = false;
}

void TolvaneAppNativeCalls::clearRegistrationFlags()
{
    m_flags = RegistrationFlags();
}

void TolvaneAppNativeCalls::clearNativePushRegistrationFlag()
{
    m_flags.nativePushRegistered = false;
}

void TolvaneAppNativeCalls::resumeGates()
{
    m_nativePushGate.resume([this] { attemptNativePushRegistration(); });
    m_voipPushGate.resume([this] { attemptIosVoipPushRegistration(); });
    m_callBootstrapGate.resume([this] { attemptCallBootstrapRegistration(); });
}

void TolvaneAppNativeCalls::requestNativePushRegistration()
{
    const auto drive = [](NativePushRetryGate& gate, NativePushRetryGate::Action attempt) {
        if (gate.active()) {
            gate.runWhenAllowed(std::move(attempt));
        } else {
            gate.resume(std::move(attempt));
        }
    };
    drive(m_nativePushGate, [this] { attemptNativePushRegistration(); });
    drive(m_callBootstrapGate, [this] { attemptCallBootstrapRegistration(); });
}

// The desktop offers no push service and no call bootstrap to register with.
void TolvaneAppNativeCalls::attemptNativePushRegistration() {}
void TolvaneAppNativeCalls::attemptCallBootstrapRegistration() {}

void TolvaneAppNativeCalls::attemptIosVoipPushRegistration()
{
    if (!mounted() || !m_host.appInForeground()) {
        return;
    }
}

QCoro::Task<void> TolvaneAppNativeCalls::registerIosVoipPush()
{
    if (!mounted() || !m_host.appInForeground()) {
        co_return;
    }
}

QCoro::Task<void> TolvaneAppNativeCalls::retryPendingOpen()
{
    return m_nativePushCoordinator.retryPendingOpen();
}

QCoro::Task<bool> TolvaneAppNativeCalls::consumeInitialAppUpdateOpen()
{
    return m_nativePushCoordinator.consumeInitialAppUpdateOpen();
}

void TolvaneAppNativeCalls::dispose()
{
    if (m_disposed) {
        return;
    }
    pauseGates();
    removeChannelHandlers();
    m_disposed = true;
    spawn(m_host.state().asyncRuntime(), m_nativePushCoordinator.dispose());
}

// ---- intents: consume, acknowledge, discard, sign-out ----

QCoro::Task<void> TolvaneAppNativeCalls::consumeNativeCallIntent()
{
    QPointer<TolvaneAppNativeCalls> self(this);
    const std::optional<QVariant> reply = co_await invokeCalls(QStringLiteral("consumeCallIntent"));
    if (!self || !reply) {
        co_return;
    }
    const NativeCallIntent intent = nativeCallIntentPayload(*reply);
    if (intent.isEmpty()) {
        co_return;
    }
    try {
        co_await self->openNativeCallIntentOnce(intent);
    } catch (...) {
    }
}

QCoro::Task<void> TolvaneAppNativeCalls::ackNativeCallIntent(NativeCallIntent intent)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("callId"), native_call_intent::callId(intent));
    arguments.insert(QStringLiteral("eventId"), native_call_intent::eventId(intent));
    const std::optional<QVariant> reply = co_await invokeCalls(QStringLiteral("ackCallIntent"), arguments);
    Q_UNUSED(reply);
}

QCoro::Task<void> TolvaneAppNativeCalls::discardExpiredNativeCallIntent(NativeCallIntent intent)
{
    QPointer<TolvaneAppNativeCalls> self(this);
    const QString callId = native_call_intent::callId(intent);
    if (!callId.isEmpty()) {
        dispatchControl(intent, QStringLiteral("end"));
        QCoro::Task<bool> ending = endNativeCall(callId);
        const std::optional<bool> ended = co_await withTimeoutOrNone(std::move(ending), kDiscardEndCallLimitMicros,
                                                                    *m_deps.timers);
        Q_UNUSED(ended);
        if (!self) {
            co_return;
        }
    }
    co_await self->ackNativeCallIntent(intent);
}

QCoro::Task<void> TolvaneAppNativeCalls::clearAllLocalCallUiAfterSignOut()
{
    QPointer<TolvaneAppNativeCalls> self(this);
    const int generation = m_host.signInGeneration();
    AppStateChat& chat = m_host.state().chat();
    QCoro::Task<void> clearing = ignoringFailure(m_deps.bootstrap->clear());
    if (std::shared_ptr<RestrictedCallSession> session = chat.restrictedCallSession()) {
        chat.setRestrictedCallSession(nullptr);
        co_await session->close();
    }
    co_await clearing;
    const auto stillSignedOut = [self, generation]() {
        return self && self->mounted() && self->m_host.signInGeneration() == generation && !self->hasSessionToken()
            && !self->m_host.state().chat().restrictedCallSession();
    };
    if (!stillSignedOut()) {
        co_return;
    }
    const std::optional<QVariant> ended = co_await invokeCalls(QStringLiteral("endCall"), callIdArguments(QString()));
    Q_UNUSED(ended);
    if (!stillSignedOut()) {
        co_return;
    }
    const std::optional<QVariant> cleared =
        co_await self->invokeCalls(QStringLiteral("clearIncomingCallNotification"), callIdArguments(QString()));
    Q_UNUSED(cleared);
}

} // namespace vesk
