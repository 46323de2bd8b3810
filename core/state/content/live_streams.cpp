#include "core/api/tolvane_api.h"
#include "core/models/live_stream_item.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_recommendability.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"

#include <QSet>

namespace vesk {

namespace {

struct LiveReadSnapshot {
    std::shared_ptr<LiveStateFence> fence;
    qint64 revision = 0;
    qint64 readNumber = 0;
    bool writing = false;
};

JsonObject livePayload(const JsonObject& item)
{
    for (const QStringView key : {u"stream", u"live", u"broadcast"}) {
        const JsonValue& inner = item.value(key);
        if (inner.isObject()) {
            return inner.toObject();
        }
    }
    return item;
}

} // namespace

std::shared_ptr<LiveStateFence> ContentPart::liveFence(const QString& streamId)
{
    const std::shared_ptr<LiveStateFence> existing = m_liveStateFences.value(streamId);
    if (existing && m_host.isCurrentAccountBoundary(existing->boundary)) {
        return existing;
    }
    auto fence = std::make_shared<LiveStateFence>();
    fence->boundary = m_host.captureAccountBoundary();
    m_liveStateFences.insert(streamId, fence);
    return fence;
}

bool ContentPart::liveReadCurrent(const QString& streamId, const std::shared_ptr<LiveStateFence>& fence,
                                  qint64 revision) const
{
    return fence && m_liveStateFences.value(streamId) == fence && fence->writesInProgress == 0
        && fence->revision == revision;
}

void ContentPart::filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep)
{
    replaceKept(m_liveStreams, keep);
}

QCoro::Task<void> ContentPart::loadLiveStreams()
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const qint64 generation = ++m_liveStreamsLoadGeneration;
    const AccountScope scope(m_host, this, boundary);

    for (const LiveStreamItem& stream : m_liveStreams) {
        liveFence(stream.id());
    }
    QHash<QString, LiveReadSnapshot> snapshots;
    for (auto it = m_liveStateFences.cbegin(); it != m_liveStateFences.cend(); ++it) {
        const std::shared_ptr<LiveStateFence>& fence = it.value();
        if (!m_host.isCurrentAccountBoundary(fence->boundary)) {
            continue;
        }
        ++fence->reads;
        snapshots.insert(it.key(), LiveReadSnapshot{fence, fence->revision, fence->reads, fence->writesInProgress > 0});
    }

    AppStateChat* chat = m_chat;
    auto request = [chat](TolvaneApi& api) {
        const QString path = QStringLiteral("/live/streams/?limit=50&scope=active");
        return chat ? chat->chatConnectionGetJson(api.shared_from_this(), path) : api.getJson(path);
    };
    QCoro::Task<AccountAnswer<JsonObject>> call = accountCall<JsonObject>(scope, request);
    const AccountAnswer<JsonObject> answer = co_await std::move(call);
    // Every failure keeps the list as it was.
    if (answer.isStale() || answer.failed() || generation != m_liveStreamsLoadGeneration) {
        co_return;
    }

    const auto unchanged = [this, &snapshots](const QString& id) {
        const auto snapshot = snapshots.constFind(id);
        if (snapshot == snapshots.constEnd()) {
            const std::shared_ptr<LiveStateFence> fence = m_liveStateFences.value(id);
            return !fence || !m_host.isCurrentAccountBoundary(fence->boundary);
        }
        return !snapshot->writing && liveReadCurrent(id, snapshot->fence, snapshot->revision)
            && snapshot->fence->reads == snapshot->readNumber;
    };

    const QList<LiveStreamItem> previous = m_liveStreams.items();
    QHash<QString, const LiveStreamItem*> local;
    for (const LiveStreamItem& stream : previous) {
        local.insert(stream.id(), &stream);
    }
    QList<LiveStreamItem> streams;
    QSet<QString> listed;
    const JsonObject& body = answer.get();
    for (const JsonObject& item : firstPresentList(body, {u"results", u"items", u"data", u"streams"})) {
        LiveStreamItem stream = LiveStreamItem::fromJson(livePayload(item));
        if (!stream.vesk() || isLegacyQaContent(stream.vesk()->asUser()) || listed.contains(stream.id())) {
            continue;
        }
        listed.insert(stream.id());
        if (unchanged(stream.id())) {
            liveFence(stream.id());
            streams.append(std::move(stream));
        } else if (const LiveStreamItem* copy = local.value(stream.id())) {
            // Changed here while the list loaded: the local state is newer.
            streams.append(*copy);
        }
    }
    for (const LiveStreamItem& stream : previous) {
        if (!listed.contains(stream.id()) && !unchanged(stream.id())) {
            streams.append(stream);
        }
    }
    m_liveStreams = streams;
    m_liveStatusMessage.clear();
}

} // namespace vesk
