#include "core/state/neutral_app_state_chat.h"

#include "core/state/app_state.h"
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

QString ensureStoredDirectCallDeviceId(AppState& state)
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

QCoro::Task<void> NeutralAppStateChat::clearTemporaryChatPlaintext(bool) { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::persistChatAttachmentOutbox() { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::clearAttachmentCacheAccount(QString) { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::clearUploadSourcesAccount(QString) { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::loadChatFolders(std::shared_ptr<PreferencesStore>, AppAccountBoundary)
{
    return nothing();
}
QCoro::Task<void> NeutralAppStateChat::loadCachedChatInbox(AppAccountBoundary) { return nothing(); }
QCoro::Task<QString> NeutralAppStateChat::ensureDirectCallDeviceId() { return ready(ensureStoredDirectCallDeviceId(m_state)); }
QCoro::Task<void> NeutralAppStateChat::loadLiveStreams() { return nothing(); }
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
        spawn(m_state.asyncRuntime(), [session]() { return session->close(); });
    }
}

QCoro::Task<void> NeutralAppStateChat::markNotificationRead(QString) { return nothing(); }
QCoro::Task<void> NeutralAppStateChat::refreshChatInbox() { return nothing(); }
QCoro::Task<std::optional<ChatThread>> NeutralAppStateChat::openChatByUsername(QString)
{
    co_return std::nullopt;
}
QCoro::Task<void> NeutralAppStateChat::pollChatPulse() { return nothing(); }

} // namespace vesk
