#include "notification_fixture.h"

#include "core/state/failure_text.h"

namespace vesk::test {

namespace {
QCoro::Task<void> nothing()
{
    co_return;
}
} // namespace

QCoro::Task<void> ScriptedChat::clearTemporaryChatPlaintext(bool) { return nothing(); }
QCoro::Task<void> ScriptedChat::clearAttachmentCacheAccount(QString) { return nothing(); }
QCoro::Task<void> ScriptedChat::clearUploadSourcesAccount(QString) { return nothing(); }
QCoro::Task<void> ScriptedChat::loadChatFolders(std::shared_ptr<PreferencesStore>, AppAccountBoundary) { return nothing(); }
QCoro::Task<void> ScriptedChat::loadCachedChatInbox(AppAccountBoundary) { return nothing(); }
QCoro::Task<QString> ScriptedChat::ensureDirectCallDeviceId()
{
    co_return QStringLiteral("device-1");
}
QCoro::Task<void> ScriptedChat::loadLiveStreams() { return nothing(); }
QCoro::Task<void> ScriptedChat::loadChats() { return nothing(); }
QCoro::Task<void> ScriptedChat::ensureDirectMessageE2EEV4() { return nothing(); }
QCoro::Task<void> ScriptedChat::loadPushFoundation() { return nothing(); }

QCoro::Task<void> ScriptedChat::markNotificationRead(QString id)
{
    markedRead.append(id);
    calls.append(QStringLiteral("markNotificationRead"));
    return nothing();
}

QCoro::Task<void> ScriptedChat::refreshChatInbox()
{
    calls.append(QStringLiteral("refreshChatInbox"));
    inbox.append(inboxAfterRefresh);
    return nothing();
}

QCoro::Task<std::optional<ChatThread>> ScriptedChat::openChatByUsername(QString username)
{
    calls.append(QStringLiteral("openChatByUsername:") + username);
    const std::optional<ChatThread> answer = openedByUsername;
    co_return answer;
}

QCoro::Task<void> ScriptedChat::pollChatPulse()
{
    calls.append(QStringLiteral("pollChatPulse"));
    return nothing();
}

QCoro::Task<void> ScriptedVesks::loadVesks() { return nothing(); }
QCoro::Task<void> ScriptedVesks::loadCatalogRecentVeskDetails() { return nothing(); }
QCoro::Task<void> ScriptedVesks::refreshVesks()
{
    ++refreshes;
    return nothing();
}

QCoro::Task<bool> ScriptedLinkOpener::openTolvaneAppLink(UiHost&, QString link, AppState&, bool waitForClose)
{
    links.append(link);
    waits.append(waitForClose);
    const bool result = answer;
    co_return result;
}

TolvaneUser user(const QString& id, const QString& username)
{
    TolvaneUser::Fields fields;
    fields.id = id;
    fields.username = username;
    return TolvaneUser(std::move(fields));
}

VeskItem vesk(const QString& id, const QString& title)
{
    VeskItem::Fields fields;
    fields.id = id;
    fields.title = title;
    return VeskItem(std::move(fields));
}

InAppNotificationItem::Fields fieldsOf(const QString& kind, const QString& title, const QString& body, JsonObject data,
                                       const QString& category)
{
    InAppNotificationItem::Fields fields;
    fields.id = QStringLiteral("1");
    fields.kind = kind;
    fields.title = title;
    fields.body = body;
    fields.data = std::move(data);
    fields.category = category;
    return fields;
}

NotificationFixture::NotificationFixture()
{
    runtime.setSpawnErrorHook([this](std::exception_ptr error) { spawnErrors.append(failureText(error)); });
    AppStateServices services;
    services.preferences = preferences;
    services.secureStore = std::make_shared<InMemorySecureStore>();
    services.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
    services.timers = timers;
    services.clock = &clock;
    services.runtime = &runtime;
    services.chat = [this](AppState& owner) {
        auto facet = std::make_unique<ScriptedChat>(owner);
        chat = facet.get();
        return facet;
    };
    services.vesks = [this](AppState&) {
        auto facet = std::make_unique<ScriptedVesks>();
        vesks = facet.get();
        return facet;
    };
    state = std::make_unique<AppState>(std::move(services));
    host = std::make_unique<FakeRootHost>(*state);
    host->navigator = &navigator;
    signIn(QStringLiteral("42"));
    restartPart();
}

NotificationFixture::~NotificationFixture()
{
    part.reset();
    host.reset();
    state.reset();
}

void NotificationFixture::restartPart()
{
    part.reset();
    part = std::make_unique<TolvaneAppNotifications>(*host, callOverlays, links, *timers, clock, nullptr);
}

void NotificationFixture::signIn(const QString& userId)
{
    state->setSessionCredentials(QStringLiteral("token-") + userId, QStringLiteral("Token"), QStringLiteral("sid-") + userId);
    state->setUser(user(userId, QStringLiteral("user") + userId));
}

InAppNotificationItem notice(const QString& id, Instant createdAt, bool read)
{
    InAppNotificationItem::Fields fields;
    fields.id = id;
    fields.kind = QStringLiteral("post_like");
    fields.title = QStringLiteral("Новая отметка");
    fields.body = QStringLiteral("Ваша публикация понравилась");
    fields.isRead = read;
    fields.createdAt = createdAt;
    return InAppNotificationItem(std::move(fields));
}

InAppNotificationItem callNotice(const QString& id, Instant createdAt, const QString& status, const QString& callId,
                                 const QString& threadId, const QString& username)
{
    InAppNotificationItem::Fields fields;
    fields.id = id;
    fields.kind = QStringLiteral("dm_message");
    fields.title = QStringLiteral("Звонок");
    fields.createdAt = createdAt;
    JsonObject data;
    if (!callId.isEmpty()) {
        data.insert(QStringLiteral("call_id"), JsonValue(callId));
    } else {
        data.insert(QStringLiteral("payload"), JsonValue(JsonObject{{QStringLiteral("kind"), JsonValue(QStringLiteral("call"))}}));
    }
    data.insert(QStringLiteral("call_status"), JsonValue(status));
    if (!threadId.isEmpty()) {
        data.insert(QStringLiteral("thread_id"), JsonValue(threadId));
    }
    data.insert(QStringLiteral("sender_username"), JsonValue(username));
    fields.data = data;
    return InAppNotificationItem(std::move(fields));
}

InAppNotificationItem chatNotice(const QString& id, Instant createdAt, const QString& threadId, const QString& username)
{
    InAppNotificationItem::Fields fields;
    fields.id = id;
    fields.kind = QStringLiteral("dm_message");
    fields.title = QStringLiteral("Сообщение");
    fields.body = QStringLiteral("Привет");
    fields.createdAt = createdAt;
    JsonObject data;
    if (!threadId.isEmpty()) {
        data.insert(QStringLiteral("thread_id"), JsonValue(threadId));
    }
    data.insert(QStringLiteral("sender_username"), JsonValue(username));
    fields.data = data;
    return InAppNotificationItem(std::move(fields));
}

ChatThread thread(const QString& id, const QString& title, const QStringList& usernames)
{
    ChatThread::Fields fields;
    fields.id = id;
    fields.title = title;
    for (const QString& username : usernames) {
        fields.participants.push_back(user(username, username));
    }
    return ChatThread(std::move(fields));
}

} // namespace vesk::test
