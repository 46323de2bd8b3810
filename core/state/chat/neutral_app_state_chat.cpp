#include "core/state/chat/neutral_app_state_chat.h"
#include "core/api/tolvane_api.h"
#include "core/crypto/chat_crypto_service.h"

#include "core/state/host/state_host.h"
#include "core/util/list_filter.h"
#include "core/state/direct_call_device_id.h"
#include "core/state/session_keys.h"
#include "core/state/state_json.h"
#include "core/util/async/spawn.h"
#include "core/storage/preferences_store.h"

namespace vesk {

namespace {
QCoro::Task<void> nothing()
{
    co_return;
}

QCoro::Task<QString> ready(QString value)
{
    co_return value;
}

QCoro::Task<bool> notDelivered()
{
    co_return false;
}

QCoro::Task<ChatCallFetchResult> unreadableCall()
{
    ChatCallFetchResult result;
    result.disposition = ChatCallFetchDisposition::TerminalFailure;
    co_return result;
}

} // namespace

QString ensureStoredDirectCallDeviceId(StateHost& state)
{
    const QString present = state.directCallDeviceId().trimmed();
    if (isValidDirectCallDeviceId(present)) {
        state.setDirectCallDeviceId(present);
        return present;
    }
    const QString key = session_keys::kDirectCallDeviceId.toString();
    const QString stored = state.preferences()->getString(key).value_or(QString()).trimmed();
    if (isValidDirectCallDeviceId(stored)) {
        state.setDirectCallDeviceId(stored);
        return stored;
    }
    const QString made = state::randomUuidV4(state.random());
    state.preferences()->setString(key, made);
    state.setDirectCallDeviceId(made);
    return made;
}

QCoro::Task<void> NeutralAppStateChat::clearTemporaryChatPlaintext(bool releaseOwner)
{
    return m_crypto ? m_crypto->clearTemporaryPlaintextFiles(releaseOwner) : nothing();
}
QCoro::Task<void> NeutralAppStateChat::persistChatAttachmentOutbox() { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::clearAttachmentCacheAccount(QString) { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::clearUploadSourcesAccount(QString) { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::loadChatFolders(std::shared_ptr<PreferencesStore>, AppAccountBoundary)
{
    return nothing();
}
QCoro::Task<void> NeutralAppStateChat::loadCachedChatInbox(AppAccountBoundary) { return nothing(); }
QCoro::Task<QString> NeutralAppStateChat::ensureDirectCallDeviceId() { return ready(ensureStoredDirectCallDeviceId(m_host)); }
QCoro::Task<void> NeutralAppStateChat::loadLiveStreams()
{
    return m_liveStreamsLoader ? m_liveStreamsLoader() : nothing();
}

// The port's plain form; `api` stays alive in this frame until the answer.
QCoro::Task<JsonObject> AppStateChat::chatConnectionGetJson(std::shared_ptr<TolvaneApi> api, QString path)
{
    QCoro::Task<JsonObject> request = api->getJson(std::move(path));
    co_return co_await std::move(request);
}
QCoro::Task<void> NeutralAppStateChat::loadChats() { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::ensureDirectMessageE2EEV4() { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::loadPushFoundation() { return nothing(); }
QCoro::Task<bool> NeutralAppStateChat::endChatCall(QString, QString, QString) { return notDelivered(); }
QCoro::Task<ChatCallFetchResult> NeutralAppStateChat::fetchChatCallStateResult(QString, QString)
{
    return unreadableCall();
}
QCoro::Task<void> NeutralAppStateChat::deactivateNativePushDevice(QString) { return nothing(); }

void NeutralAppStateChat::closeRestrictedCallSession()
{
    if (std::shared_ptr<RestrictedCallSession> session = std::exchange(m_restrictedCall, nullptr)) {
        spawn(m_host.asyncRuntime(), [session]() { return session->close(); });
    }
}

QCoro::Task<void> NeutralAppStateChat::markNotificationRead(QString) { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::refreshChatInbox() { return nothing(); }
QCoro::Task<std::optional<ChatThread>> NeutralAppStateChat::openChatByUsername(QString)
{
    co_return std::nullopt;
}
QCoro::Task<void> NeutralAppStateChat::pollChatPulse() { return nothing(); }

bool NeutralAppStateChat::mergeDiscoveredUserIntoChats(const TolvaneUser& user)
{
    Q_UNUSED(user);
    return false;
}

QCoro::Task<void> NeutralAppStateChat::saveChatInboxCache()
{
    co_return;
}

void NeutralAppStateChat::removeChatThreads(const QSet<QString>& threadIds)
{
    const std::function<bool(const ChatThread&)> kept = [&threadIds](const ChatThread& thread) {
        return !threadIds.contains(thread.id());
    };
    threads = keptItems(threads, kept);
    for (const QString& id : threadIds) {
        histories.remove(id);
        pins.remove(id);
        topics.remove(id);
    }
}

void NeutralAppStateChat::filterChatMessages(const std::function<bool(const ChatMessage&)>& keep)
{
    for (auto it = histories.begin(); it != histories.end(); ++it) {
        QList<std::shared_ptr<const ChatMessage>> kept;
        for (const auto& message : std::as_const(it.value())) {
            if (keep(*message)) {
                kept.append(message);
            }
        }
        if (kept.size() != it.value().size()) {
            it.value() = kept;
        }
    }
}

void NeutralAppStateChat::filterInAppNotifications(const std::function<bool(const InAppNotificationItem&)>& keep)
{
    notifications = keptItems(notifications, keep);
}

QList<ChatThreadMessages> NeutralAppStateChat::chatThreadMessages() const
{
    QList<ChatThreadMessages> snapshot;
    for (auto it = histories.cbegin(); it != histories.cend(); ++it) {
        snapshot.append({it.key(), it.value()});
    }
    return snapshot;
}

bool NeutralAppStateChat::threadHoldsMessage(const QString& threadId,
                                           const std::shared_ptr<const ChatMessage>& message) const
{
    return histories.value(threadId).contains(message);
}

QCoro::Task<ChatMessage> NeutralAppStateChat::chatMessageWithExistingLocalAttachments(ChatMessage message)
{
    co_return message;
}

void NeutralAppStateChat::replaceChatMessage(const QString& threadId, const ChatMessage& message)
{
    if (message.id().isEmpty() && message.clientMessageId().isEmpty()) {
        return;
    }
    auto it = histories.find(threadId);
    if (it == histories.end()) {
        return;
    }
    for (auto& held : it.value()) {
        const bool sameId = !message.id().isEmpty() && held->id() == message.id();
        const bool sameClientId = !message.clientMessageId().isEmpty()
            && held->clientMessageId() == message.clientMessageId();
        if (sameId || sameClientId) {
            held = std::make_shared<const ChatMessage>(message);
            return;
        }
    }
}

} // namespace vesk
