#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/models/live_stream_item.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_query.h"
#include "core/state/content/content_recommendability.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/async/timer_source.h"
#include "core/util/clock.h"

#include <QPointer>

#include <algorithm>

namespace vesk {

namespace {

const std::initializer_list<QStringView> kStoryRowKeys = {u"results", u"items", u"data"};

QList<StoryItem> storyRows(const JsonObject& answer)
{
    QList<StoryItem> stories;
    for (const JsonObject& row : firstPresentList(answer, kStoryRowKeys)) {
        stories.append(StoryItem::fromJson(unwrapStory(row)));
    }
    return stories;
}

void sortNewestFirst(QList<StoryItem>& stories)
{
    std::stable_sort(stories.begin(), stories.end(),
                     [](const StoryItem& a, const StoryItem& b) { return a.createdAt() > b.createdAt(); });
}

bool shownInFeed(const StoryItem& story)
{
    return story.vesk() && !isLegacyQaContent(story.sourceUser());
}

} // namespace

JsonObject unwrapStory(const JsonObject& row)
{
    const JsonValue& inner = row.value(u"story");
    return inner.isObject() ? inner.toObject() : row;
}

StoryItem storyWithFallbackVesk(const StoryItem& story, const VeskItem& vesk)
{
    if (story.vesk()) {
        return story;
    }
    StoryItem::Fields fields = story.fields();
    fields.vesk = vesk;
    return StoryItem(std::move(fields));
}

std::optional<StoryItem> findStory(const QList<StoryItem>& stories, const QString& id)
{
    for (const StoryItem& story : stories) {
        if (story.id() == id) {
            return story;
        }
    }
    return std::nullopt;
}

StoryFeedState& ContentPart::storyCollection()
{
    if (!m_storyFeedState || !m_host.isCurrentAccountBoundary(m_storyFeedState->boundary)) {
        m_storyFeedState = std::make_shared<StoryFeedState>(m_host.captureAccountBoundary());
    }
    return *m_storyFeedState;
}

QCoro::Task<void> ContentPart::loadStories()
{
    if (!m_host.isAuthenticated()) {
        m_stories.clear();
        co_return;
    }
    storyCollection();
    const std::shared_ptr<StoryFeedState> record = m_storyFeedState;
    const qint64 generation = ++record->loadGeneration;
    const qint64 revision = record->revision;
    const QPointer<ContentPart> self(this);
    StateHost* host = &m_host;
    const auto current = [self, host, record, generation, revision] {
        return self && !host->isDisposed() && host->isCurrentAccountBoundary(record->boundary)
            && self->m_storyFeedState == record && record->loadGeneration == generation
            && record->revision == revision;
    };
    const std::shared_ptr<TolvaneApi> api = m_host.accountApi(record->boundary);

    JsonObject answer;
    bool legacy = false;
    try {
        answer = co_await api->getJson(QStringLiteral("/social/stories/feed/?limit=30"));
    } catch (const TolvaneApiException& error) {
        if (!current()) {
            co_return;
        }
        if (error.statusCode() != 404) {
            throw;
        }
        legacy = true;
    } catch (...) {
        if (!current()) {
            co_return;
        }
        throw;
    }
    if (legacy) {
        QCoro::Task<void> fallback = loadStoriesLegacy(api, record, current);
        co_await std::move(fallback);
        co_return;
    }
    if (!current()) {
        co_return;
    }

    const Instant now = m_host.clock().now();
    QList<StoryItem> kept;
    QSet<QString> seen;
    for (const JsonObject& row : firstPresentList(answer, kStoryRowKeys)) {
        const JsonObject payload = unwrapStory(row);
        if (models::str(payload.value(u"id")).trimmed().isEmpty()) {
            continue;
        }
        StoryItem story = StoryItem::fromJson(payload);
        if (!story.isActiveAt(now) || record->deletedIds.contains(story.id())
            || record->pendingDeletionIds.contains(story.id()) || !story.vesk() || seen.contains(story.id())
            || isLegacyQaContent(story.sourceUser())) {
            continue;
        }
        seen.insert(story.id());
        kept.append(std::move(story));
    }
    sortNewestFirst(kept);
    m_stories = kept;
}

QCoro::Task<void> ContentPart::loadStoriesLegacy(std::shared_ptr<TolvaneApi> api,
                                                 std::shared_ptr<StoryFeedState> record,
                                                 std::function<bool()> current)
{
    if (!current()) {
        co_return;
    }
    QList<StoryItem> collected;
    bool anySucceeded = false;

    const std::optional<VeskItem> active = m_vesks.activeVesk();
    const QString activeId = active ? active->id().trimmed() : QString();
    QString archive = QStringLiteral("/social/stories/archive/?mode=active&limit=12");
    if (!activeId.isEmpty()) {
        archive += QStringLiteral("&vesk_id=") + queryValue(activeId);
    }
    try {
        const JsonObject answer = co_await api->getJson(archive);
        if (!current()) {
            co_return;
        }
        for (const StoryItem& row : storyRows(answer)) {
            const StoryItem story = active ? storyWithFallbackVesk(row, *active) : row;
            if (shownInFeed(story)) {
                collected.append(story);
            }
        }
        anySucceeded = true;
    } catch (...) {
        if (!current()) {
            co_return;
        }
    }

    QStringList candidates;
    const auto addCandidate = [&candidates](const QString& id) {
        if (!id.isEmpty() && !candidates.contains(id)) {
            candidates.append(id);
        }
    };
    addCandidate(activeId);
    for (const RevisedList<PostItem>* posts : {&m_posts, &m_veskPosts}) {
        for (const PostItem& post : *posts) {
            if (post.vesk()) {
                addCandidate(post.vesk()->id());
            }
        }
    }
    for (const RevisedList<ShortItem>* clips : {&m_clips.shorts, &m_clips.veskShorts}) {
        for (const ShortItem& clip : *clips) {
            if (clip.vesk()) {
                addCandidate(clip.vesk()->id());
            }
        }
    }
    for (const LiveStreamItem& stream : m_liveStreams) {
        if (stream.vesk()) {
            addCandidate(stream.vesk()->id());
        }
    }
    const QList<VeskItem> recommendable = recommendableVesks();
    for (qsizetype i = 0; i < std::min<qsizetype>(8, recommendable.size()); ++i) {
        addCandidate(recommendable[i].id());
    }

    for (const QString& veskId : candidates.mid(0, 12)) {
        if (!current()) {
            co_return;
        }
        const std::optional<QString> path = segmentPath(QStringLiteral("/vesks/"), veskId,
                                                           QStringLiteral("stories/?limit=8"));
        if (!path) {
            continue;
        }
        try {
            const JsonObject answer = co_await api->getJson(*path);
            if (!current()) {
                co_return;
            }
            for (const StoryItem& story : storyRows(answer)) {
                if (shownInFeed(story)) {
                    collected.append(story);
                }
            }
            anySucceeded = true;
        } catch (...) {
            if (!current()) {
                co_return;
            }
        }
    }

    if (!current() || !anySucceeded) {
        co_return;
    }
    const Instant now = m_host.clock().now();
    QList<StoryItem> kept;
    QSet<QString> seen;
    for (const StoryItem& story : collected) {
        if (!story.isActive() || story.activeUntil() <= now || record->deletedIds.contains(story.id())
            || record->pendingDeletionIds.contains(story.id()) || seen.contains(story.id())) {
            continue;
        }
        seen.insert(story.id());
        kept.append(story);
    }
    sortNewestFirst(kept);
    m_stories = kept;
}

void ContentPart::scheduleStoryExpiry()
{
    if (m_host.isDisposed() || !m_hasListeners || !m_hasListeners()) {
        return;
    }
    const Instant now = m_host.clock().now();
    std::optional<Instant> next;
    for (const StoryItem& story : m_stories) {
        if (story.isActive() && story.activeUntil() > now && (!next || story.activeUntil() < *next)) {
            next = story.activeUntil();
        }
    }
    const bool pending = m_storyExpiryTimer.isPending();
    if (next == m_storyExpiryDeadline && (pending || !m_storyExpiryDeadline)) {
        return;
    }
    m_storyExpiryTimer.cancel();
    m_storyExpiryDeadline = next;
    if (next) {
        m_storyExpiryTimer = m_host.timers().schedule(next->micros() - now.micros(), [this] { expireStories(); });
    }
}

void ContentPart::cancelStoryExpiry()
{
    m_storyExpiryTimer.cancel();
    m_storyExpiryDeadline.reset();
}

void ContentPart::expireStories()
{
    m_storyExpiryDeadline.reset();
    const Instant now = m_host.clock().now();
    replaceKept(m_stories, [now](const StoryItem& story) { return story.isActive() && story.activeUntil() > now; });
    m_host.emit();
}

bool ContentPart::hasSeenStory(const StoryItem& story)
{
    return story.hasSeen() || storyCollection().viewedIds.contains(story.id());
}

bool ContentPart::hasUnseenStories(const QList<StoryItem>& stories)
{
    const Instant now = m_host.clock().now();
    return std::any_of(stories.begin(), stories.end(),
                       [&](const StoryItem& story) { return story.isActiveAt(now) && !hasSeenStory(story); });
}

bool ContentPart::hasLikedStory(const StoryItem& story)
{
    return story.hasLiked() || storyCollection().likedIds.contains(story.id());
}

bool ContentPart::isStoryLocallyHidden(const StoryItem& story) const
{
    if (m_storyFeedState && m_host.isCurrentAccountBoundary(m_storyFeedState->boundary)
        && m_storyFeedState->deletedIds.contains(story.id())) {
        return true;
    }
    if (m_reportedContentHidden.value(QStringLiteral("story")).contains(story.id())) {
        return true;
    }
    if (story.vesk() && m_reportedContentHidden.value(QStringLiteral("vesk")).contains(story.vesk()->id())) {
        return true;
    }
    return m_reportedContentHidden.value(QStringLiteral("profile")).contains(story.author().id());
}

QList<StoryItem> ContentPart::activeStoriesForUser(const TolvaneUser& user) const
{
    const Instant now = m_host.clock().now();
    const QString id = user.id().trimmed();
    const QString username = user.username().trimmed().toLower();
    QList<StoryItem> matching;
    for (const StoryItem& story : m_stories) {
        if (!story.isActiveAt(now)) {
            continue;
        }
        const TolvaneUser source = story.sourceUser();
        const bool matches = !id.isEmpty() ? id == source.id()
                                           : !username.isEmpty() && username == source.username().trimmed().toLower();
        if (matches) {
            matching.append(story);
        }
    }
    return matching;
}

} // namespace vesk
