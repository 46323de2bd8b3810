#include "tolvane_app_native_calls.h"

#include "direct_call_resume_policy.h"
#include "native_call_bootstrap.h"
#include "native_call_retry.h"

#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/app_state.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/restricted_call_session.h"

#include <QPointer>

#include <exception>

namespace vesk {

namespace {

bool isEndAction(const QString& action)
{
    return action == u"end" || action == u"hangup";
}

// A bool as is; "true"/"false" in any case; a number, non-zero meaning true.
std::optional<bool> looseBool(const JsonValue& value)
{
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed().toLower();
        if (text == u"true") {
            return true;
        }
        if (text == u"false") {
            return false;
        }
        return std::nullopt;
    }
    if (value.isInt()) {
        return value.toInt() != 0;
    }
    if (value.isDouble()) {
        return value.toDouble() != 0;
    }
    return std::nullopt;
}

QString intentDirection(const NativeCallIntent& intent)
{
    const QString direction = intent.value(QStringLiteral("direction")).trimmed().toLower();
    if (!direction.isEmpty()) {
        return direction;
    }
    const QString incoming = intent.value(QStringLiteral("incoming")).trimmed().toLower();
    if (incoming == u"true" || incoming == u"1") {
        return QStringLiteral("incoming");
    }
    if (incoming == u"false" || incoming == u"0") {
        return QStringLiteral("outgoing");
    }
    return {};
}

QCoro::Task<ChatCallFetchResult> fetchSafely(AppStateChat* chat, QString threadId, QString callId)
{
    try {
        ChatCallFetchResult result = co_await chat->fetchChatCallStateResult(threadId, callId);
        co_return ChatCallFetchResult(result);
    } catch (...) {
        co_return ChatCallFetchResult{};
    }
}

bool isClaimRefusal(int status)
{
    return status == 401 || status == 403 || status == 404 || status == 409 || status == 410;
}

} // namespace

std::optional<ChatThread> TolvaneAppNativeCalls::lookUpChat(const QString& threadId, const QString& username) const
{
    const QList<ChatThread> inbox = m_host.state().chat().inboxThreads();
    std::optional<ChatThread> chat = m_deps.chatForNativeCall(inbox, threadId, username);
    if (!chat && !threadId.isEmpty()) {
        chat = m_deps.fallbackChatForNativeCall(threadId, username);
    }
    return chat;
}

QCoro::Task<bool> TolvaneAppNativeCalls::endChatCallSafely(QString threadId, QString callId, QString reason)
{
    try {
        const bool ended = co_await m_host.state().chat().endChatCall(threadId, callId, reason);
        co_return ended;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> TolvaneAppNativeCalls::openNativeCallIntentOnce(NativeCallIntent intent)
{
    const QString callId = native_call_intent::callId(intent);
    if (callId.isEmpty()) {
        co_return;
    }
    const QString key = callId + u':' + native_call_intent::action(intent);
    if (m_openingIntents.contains(key)) {
        co_return;
    }
    m_openingIntents.insert(key);
    QPointer<TolvaneAppNativeCalls> self(this);
    std::exception_ptr failure;
    try {
        co_await openNativeCallIntent(intent);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->m_openingIntents.remove(key);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> TolvaneAppNativeCalls::openNativeCallIntent(NativeCallIntent intent, int attempt, int networkAttempt)
{
    const QString callId = native_call_intent::callId(intent);
    if (callId.isEmpty() || !mounted()) {
        co_return;
    }
    QPointer<TolvaneAppNativeCalls> self(this);
    const QString action = native_call_intent::action(intent);
    if (isEndAction(action) && attempt == 0) {
        dispatchControl(intent, QStringLiteral("end"));
        const bool ended = co_await endNativeCall(callId);
        Q_UNUSED(ended);
        if (!self) {
            co_return;
        }
    }
    if (self->signedIn()) {
        co_await self->openWhenSignedIn(intent, attempt, networkAttempt);
        co_return;
    }
    if (!self->hasSessionToken() && (action == u"answer" || action == u"decline")) {
        const bool handled = co_await self->tryRestrictedNativeCall(intent, action, callId);
        if (handled || !self) {
            co_return;
        }
    }
    if (attempt >= kWaitRounds) {
        co_await self->discardExpiredNativeCallIntent(intent);
        co_return;
    }
    co_await self->m_deps.timers->sleep(kWaitRoundMicros);
    if (self && self->mounted()) {
        co_await self->openNativeCallIntent(intent, attempt + 1, networkAttempt);
    }
}

QCoro::Task<void> TolvaneAppNativeCalls::openWhenSignedIn(NativeCallIntent intent, int attempt, int networkAttempt)
{
    QPointer<TolvaneAppNativeCalls> self(this);
    const QString callId = native_call_intent::callId(intent);
    const QString threadId = native_call_intent::threadId(intent);
    const QString action = native_call_intent::action(intent);
    if (action == u"decline") {
        dispatchControl(intent, QStringLiteral("decline"));
        const bool ended = co_await endChatCallSafely(threadId, callId, QStringLiteral("declined"));
        if (!self) {
            co_return;
        }
        QVariantMap arguments;
        arguments.insert(QStringLiteral("callId"), callId);
        const std::optional<QVariant> cleared =
            co_await self->invokeCalls(QStringLiteral("clearIncomingCallNotification"), arguments);
        if (cleared && self) {
            const bool endedNatively = co_await self->endNativeCall(callId);
            Q_UNUSED(endedNatively);
        }
        if (!self) {
            co_return;
        }
        if (ended || networkAttempt + 1 >= kNetworkTries) {
            co_await self->ackNativeCallIntent(intent);
            co_return;
        }
        co_await self->m_deps.timers->sleep(self->retryDelay(networkAttempt));
        if (self && self->mounted()) {
            co_await self->openNativeCallIntent(intent, attempt + 1, networkAttempt + 1);
        }
        co_return;
    }
    if (isEndAction(action)) {
        if (!threadId.isEmpty()) {
            const bool ended = co_await endChatCallSafely(threadId, callId, QStringLiteral("system_hangup"));
            Q_UNUSED(ended);
            if (!self) {
                co_return;
            }
        }
        co_await self->ackNativeCallIntent(intent);
        co_return;
    }
    co_await openChatCall(intent, attempt, networkAttempt);
}

QCoro::Task<void> TolvaneAppNativeCalls::openChatCall(NativeCallIntent intent, int attempt, int networkAttempt)
{
    QPointer<TolvaneAppNativeCalls> self(this);
    const QString callId = native_call_intent::callId(intent);
    QString threadId = native_call_intent::threadId(intent);
    const QString username = native_call_intent::username(intent);
    const QString action = native_call_intent::action(intent);
    int n = networkAttempt;

    std::optional<ChatThread> chat = lookUpChat(threadId, username);
    if (!chat && n < kNetworkTries) {
        try {
            co_await m_host.state().chat().pollChatPulse();
        } catch (...) {
        }
        if (!self) {
            co_return;
        }
        chat = self->lookUpChat(threadId, username);
        ++n;
    }
    if (!chat && !username.isEmpty() && n < kNetworkTries) {
        try {
            chat = co_await self->m_host.state().chat().openChatByUsername(username);
        } catch (...) {
            chat.reset();
        }
        if (!self) {
            co_return;
        }
        ++n;
    }

    UiHost* navigator = self->m_host.mainNavigator();
    if (!chat || !navigator) {
        if (attempt > kWaitRounds - 1 || (!chat && n > kNetworkTries - 1)) {
            co_await self->discardExpiredNativeCallIntent(intent);
            co_return;
        }
        const qint64 wait = chat ? kWaitRoundMicros : self->retryDelay(n - 1);
        co_await self->m_deps.timers->sleep(wait);
        if (self && self->mounted()) {
            co_await self->openNativeCallIntent(intent, attempt + 1, n);
        }
        co_return;
    }

    if (threadId.isEmpty()) {
        threadId = chat->id();
    }
    if (kNetworkTries - n <= 0) {
        co_await discardExpiredNativeCallIntent(intent);
        co_return;
    }
    auto fetches = std::make_shared<int>(0);
    AppStateChat* chatState = &m_host.state().chat();
    std::function<QCoro::Task<ChatCallFetchResult>()> fetch = [fetches, chatState, threadId, callId]() {
        ++*fetches;
        return fetchSafely(chatState, threadId, callId);
    };
    std::function<bool()> shouldContinue = [self]() {
        return self && self->mounted() && self->m_host.mainNavigator() != nullptr;
    };
    const ChatCallFetchResult result = co_await resolveNativeCallStateWithBackoff(
        std::move(fetch), kNetworkTries - n, std::move(shouldContinue), *m_deps.clock, *m_deps.timers);
    if (!self || !self->mounted()) {
        co_return;
    }
    navigator = self->m_host.mainNavigator();
    if (!navigator) {
        co_return;
    }
    if (!result.session) {
        co_await self->discardExpiredNativeCallIntent(intent);
        co_return;
    }

    const JsonObject& call = result.session->value(u"call").toObject();
    const QString status = call.value(u"status").toString().trimmed().toLower();
    const std::optional<bool> isCaller = looseBool(call.value(u"is_caller"));
    const bool claimed = call.value(u"device_owner_claimed").toBool() || call.value(u"answer_claimed").toBool();
    const bool localOwner = call.value(u"is_local_device_owner").toBool();
    const DirectCallResumePlan plan =
        DirectCallResumePolicy::resolve(action, claimed, intentDirection(intent), isCaller, localOwner, status);
    if (plan.terminal || plan.answeredElsewhere) {
        const bool ended = co_await self->endNativeCall(callId);
        Q_UNUSED(ended);
        if (self) {
            co_await self->ackNativeCallIntent(intent);
        }
        co_return;
    }

    if (self->m_deps.hideNotificationBanner) {
        self->m_deps.hideNotificationBanner();
    }
    ChatCallOverlayRequest request;
    request.chat = *chat;
    request.callId = callId;
    request.incoming = plan.incoming;
    request.autoAnswer = plan.autoAnswer;
    request.resumeActive = plan.resumeActive;
    request.initialSession = *result.session;
    const bool opened = self->m_overlays.openChatCallOverlay(*navigator, request);
    if (opened) {
        if (action != u"answer") {
            co_await self->ackNativeCallIntent(intent);
        }
        co_return;
    }
    if (attempt > kWaitRounds - 1) {
        co_await self->discardExpiredNativeCallIntent(intent);
        co_return;
    }
    n += *fetches;
    if (n >= kNetworkTries) {
        co_await self->discardExpiredNativeCallIntent(intent);
        co_return;
    }
    co_await self->m_deps.timers->sleep(self->retryDelay(n - 1));
    if (self && self->mounted()) {
        co_await self->openNativeCallIntent(intent, attempt + 1, n);
    }
}

QCoro::Task<bool> TolvaneAppNativeCalls::tryRestrictedNativeCall(NativeCallIntent intent, QString action, QString callId)
{
    QPointer<TolvaneAppNativeCalls> self(this);
    AppState& state = m_host.state();
    if (const std::shared_ptr<RestrictedCallSession> held = state.chat().restrictedCallSession();
        held && held->callId() == callId && !held->closed()) {
        co_return true;
    }
    if (m_deps.prepareBackendBinding) {
        bool prepared = false;
        try {
            prepared = co_await m_deps.prepareBackendBinding();
        } catch (...) {
            prepared = false;
        }
        if (!self || !prepared) {
            co_return false;
        }
    }
    const std::shared_ptr<TolvaneApi> client = self->m_host.state().api()->anonymousForCurrentBackend();
    const std::shared_ptr<NativeCallBootstrap> bootstrap = self->m_deps.bootstrap;
    std::optional<JsonObject> claim;
    std::optional<int> refusedStatus;
    bool failed = false;
    try {
        claim = co_await bootstrap->claim(action, callId, client);
    } catch (const TolvaneApiException& error) {
        if (isClaimRefusal(error.statusCode())) {
            refusedStatus = error.statusCode();
        } else {
            failed = true;
        }
    } catch (...) {
        failed = true;
    }
    if (refusedStatus) {
        // The service will never grant this call: end it natively and forget the key.
        if (self) {
            co_await self->discardExpiredNativeCallIntent(intent);
        }
        if (self) {
            try {
                co_await bootstrap->forget(callId);
            } catch (...) {
            }
        }
        client->close();
        co_return true;
    }
    if (failed || !claim || !self || !self->mounted()) {
        client->close();
        co_return false;
    }
    if (action == u"decline") {
        co_await self->ackNativeCallIntent(intent);
        if (self) {
            try {
                co_await bootstrap->forget(callId);
            } catch (...) {
            }
        }
        client->close();
        co_return true;
    }
    const bool opened = co_await self->openRestrictedCall(intent, callId, client, *claim);
    co_return opened;
}

QCoro::Task<bool> TolvaneAppNativeCalls::openRestrictedCall(NativeCallIntent intent, QString callId,
                                                            std::shared_ptr<TolvaneApi> client, JsonObject claim)
{
    QPointer<AppState> state(&m_host.state());
    RestrictedCallSession::CurrentUserId currentUserId = [state]() -> std::optional<QString> {
        if (!state || !state->token() || state->token()->isEmpty()) {
            return std::nullopt;
        }
        return state->user().id();
    };
    std::shared_ptr<RestrictedCallSession> session;
    try {
        session = std::make_shared<RestrictedCallSession>(client, std::move(currentUserId), claim);
    } catch (...) {
        client->close();
        co_return false;
    }
    QPointer<TolvaneAppNativeCalls> self(this);
    if (hasSessionToken() && m_host.state().user().id() != session->recipientId()) {
        co_await session->close();
        client->close();
        co_return false;
    }
    if (!self) {
        co_return false;
    }
    UiHost* navigator = m_host.mainNavigator();
    if (!navigator || !mounted()) {
        client->close();
        co_return false;
    }
    AppStateChat& chat = m_host.state().chat();
    chat.setRestrictedCallSession(session);

    const QString username = native_call_intent::username(intent);
    ChatThread::Fields fields = m_deps.fallbackChatForNativeCall(session->threadId(), username).fields();
    fields.id = QStringLiteral("dm-") + session->threadId();
    fields.title = username.isEmpty() ? QStringLiteral("Входящий звонок") : username;
    fields.subtitle = QStringLiteral("Звонок");
    fields.accentColor = 0;

    ChatCallOverlayRequest request;
    request.chat = ChatThread(std::move(fields));
    request.callId = callId;
    request.incoming = true;
    request.autoAnswer = true;
    request.initialSession = session->claimReply();
    if (m_overlays.openChatCallOverlay(*navigator, request)) {
        co_return true;
    }
    if (chat.restrictedCallSession() == session) {
        chat.setRestrictedCallSession(nullptr);
    }
    client->close();
    co_return false;
}

} // namespace vesk
