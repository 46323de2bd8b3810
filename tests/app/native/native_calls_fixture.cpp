#include "native_calls_fixture.h"

#include "core/state/failure_text.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/completed_task.h"

#include <QCoreApplication>

namespace vesk::test {

namespace {
template<typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

} // namespace

QCoro::Task<bool> ScriptedChat::endChatCall(QString threadId, QString callId, QString reason)
{
    calls.append(QStringLiteral("endChatCall:") + threadId + u':' + callId + u':' + reason);
    return ready(endDelivered);
}

QCoro::Task<ChatCallFetchResult> ScriptedChat::fetchChatCallStateResult(QString threadId, QString callId)
{
    calls.append(QStringLiteral("fetch:") + threadId + u':' + callId);
    ChatCallFetchResult result;
    if (!fetchResults.empty()) {
        result = fetchResults.front();
        if (fetchResults.size() > 1) {
            fetchResults.pop_front();
        }
    }
    return ready(result);
}

QCoro::Task<void> ScriptedChat::deactivateNativePushDevice(QString token)
{
    calls.append(QStringLiteral("deactivate:") + token);
    return completedTask();
}

QCoro::Task<void> ScriptedChat::pollChatPulse()
{
    calls.append(QStringLiteral("pulse"));
    return completedTask();
}

QCoro::Task<std::optional<ChatThread>> ScriptedChat::openChatByUsername(QString username)
{
    calls.append(QStringLiteral("openByUsername:") + username);
    return ready(std::optional<ChatThread>());
}

NativeCallsFixture::NativeCallsFixture(std::shared_ptr<NativeCallBootstrap> bootstrap)
{
    runtime.setSpawnErrorHook([this](std::exception_ptr error) { spawnErrors.append(failureText(error)); });
    AppStateServices services;
    services.preferences = std::make_shared<InMemoryPreferencesStore>();
    services.secureStore = std::make_shared<InMemorySecureStore>();
    services.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
    services.timers = timers;
    services.clock = &clock;
    services.random = &random;
    services.runtime = &runtime;
    services.chat = [this](AppState& owner) {
        auto facet = std::make_unique<ScriptedChat>(owner);
        chat = facet.get();
        return facet;
    };
    state = std::make_unique<AppState>(std::move(services));
    host = std::make_unique<FakeRootHost>(*state);
    host->navigator = &navigator;

    TolvaneAppNativeCalls::Dependencies deps;
    deps.messenger = &hostMessenger;
    deps.inboundMessenger = &inboundMessenger;
    deps.clock = &clock;
    deps.random = &random;
    deps.timers = timers.get();
    deps.bootstrap = std::move(bootstrap);
    deps.chatForNativeCall = [](const QList<ChatThread>& inbox, QString threadId, QString) -> std::optional<ChatThread> {
        for (const ChatThread& thread : inbox) {
            if (!threadId.isEmpty() && thread.id() == threadId) {
                return thread;
            }
        }
        return std::nullopt;
    };
    deps.fallbackChatForNativeCall = [](QString threadId, QString) { return chatWithId(threadId); };
    deps.dispatchNativeCallControl = [this](const QVariant& control) {
        controls.append(control.toMap().value(QStringLiteral("action")).toString());
    };
    deps.hideNotificationBanner = [this] { ++bannerHides; };
    calls = std::make_unique<TolvaneAppNativeCalls>(*host, overlays, std::move(deps));
}

NativeCallsFixture::~NativeCallsFixture()
{
    calls.reset();
    settle();
    state.reset();
}

void NativeCallsFixture::serve(const QString& channel, std::function<QVariant(const ChannelRecord&)> answer)
{
    auto served = std::make_unique<MethodChannel>(channel, &hostMessenger);
    served->setMethodCallHandler([this, channel, answer](const MethodCall& call, MethodResult result) {
        const ChannelRecord record{call.method, call.arguments};
        received[channel].append(record);
        const QVariant value = answer ? answer(record) : QVariant();
        if (value.isValid()) {
            result.success(value);
        } else {
            result.notImplemented();
        }
    });
    m_served.push_back(std::move(served));
}

void NativeCallsFixture::record(const QString& channel)
{
    serve(channel, {});
}

QStringList NativeCallsFixture::methods(const QString& channel) const
{
    QStringList names;
    for (const ChannelRecord& record : received.value(channel)) {
        names.append(record.method);
    }
    return names;
}

int NativeCallsFixture::count(const QString& channel, const QString& method) const
{
    return int(methods(channel).count(method));
}

void NativeCallsFixture::settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        timers->fireDue();
    }
}

void NativeCallsFixture::advance(qint64 micros, qint64 step)
{
    settle();
    for (qint64 moved = 0; moved < micros; moved += step) {
        clock.advance(step);
        settle();
    }
}

void NativeCallsFixture::finishLoading()
{
    blockingWait(state->load());
    settle();
}

void NativeCallsFixture::signIn(const QString& token)
{
    state->setSessionCredentials(token, QStringLiteral("Token"), QStringLiteral("sid-1"));
    ++host->generation;
}

ChatThread chatWithId(const QString& id)
{
    ChatThread::Fields fields;
    fields.id = id;
    fields.title = QStringLiteral("Собеседник");
    return ChatThread(std::move(fields));
}

ChatCallFetchResult fetchedCall(const QString& status, bool isCaller)
{
    JsonObject call;
    call.insert(QStringLiteral("id"), QStringLiteral("call-1"));
    call.insert(QStringLiteral("status"), status);
    call.insert(QStringLiteral("is_caller"), isCaller);
    JsonObject session;
    session.insert(QStringLiteral("call"), JsonValue(std::move(call)));
    ChatCallFetchResult result;
    result.disposition = ChatCallFetchDisposition::Success;
    result.session = std::move(session);
    return result;
}

} // namespace vesk::test
