#include "core/api/json_text_form.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_query.h"
#include "core/state/content/content_recommendability.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/errors.h"

#include <algorithm>

namespace vesk {

namespace {

const QStringList& postKeys()
{
    static const QStringList keys{QStringLiteral("posts"), QStringLiteral("feed"), QStringLiteral("channel_posts")};
    return keys;
}

const QStringList& clipKeys()
{
    static const QStringList keys{QStringLiteral("shorts"), QStringLiteral("clips"), QStringLiteral("videos")};
    return keys;
}

bool ofVeskWithoutQaSource(const ShortItem& clip, const QString& veskId)
{
    return clip.vesk() && clip.vesk()->id() == veskId && !isLegacyQaContent(clip.sourceUser());
}

QList<CreatorChannelPostItem> channelPostsOf(const JsonObject& answer)
{
    QList<CreatorChannelPostItem> posts;
    for (const JsonObject& item : firstPresentList(answer, {u"results", u"items", u"data"})) {
        CreatorChannelPostItem post = CreatorChannelPostItem::fromJson(item);
        if (!isLegacyQaContent(post.sourceUser())) {
            posts.append(std::move(post));
        }
    }
    return posts;
}

} // namespace

std::optional<QString> veskContentPath(const VeskItem& vesk, const QString& suffix)
{
    const QString id = vesk.id().trimmed();
    const QString key = id.isEmpty() ? vesk.slug().trimmed() : id;
    if (key.isEmpty()) {
        return std::nullopt;
    }
    // The suffix begins with "/": the segment helper adds its own.
    return segmentPath(QStringLiteral("/vesks/"), key, suffix.mid(1));
}

QCoro::Task<QList<PostItem>> ContentPart::fetchVeskPosts(VeskItem vesk)
{
    const std::optional<QString> path = veskContentPath(vesk, QStringLiteral("/feed/?limit=24"));
    if (!path) {
        co_return QList<PostItem>();
    }
    // Read before the wait: nothing of the part is touched after it.
    const QList<VeskItem> known = m_vesks.knownVesks();
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    QCoro::Task<JsonObject> request = api->getJson(*path);
    const JsonObject answer = co_await std::move(request);
    const bool personal = vesk.isPersonalProfile();
    QList<PostItem> posts;
    for (const JsonObject& item : state::responseItems(answer, postKeys())) {
        if (!personal && !isPublicContentPayload(item)) {
            continue;
        }
        PostItem post = postFromPayload(item, &vesk, known);
        if (personal || isRecommendablePost(post)) {
            posts.append(std::move(post));
        }
    }
    co_return mergePostLists(posts);
}

QCoro::Task<VeskClipsPage> ContentPart::fetchVeskClipsPage(VeskItem vesk, std::optional<QString> cursor, int limit,
                                                           bool publicOnly)
{
    const std::optional<QString> base = veskContentPath(vesk, QStringLiteral("/clips/"));
    if (!base) {
        co_return VeskClipsPage();
    }
    QString path = *base + QStringLiteral("?limit=") + QString::number(limit);
    if (cursor) {
        path += QStringLiteral("&cursor=") + queryValue(*cursor);
    }
    const QList<VeskItem> known = m_vesks.knownVesks();
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    QCoro::Task<JsonObject> request = api->getJson(std::move(path));
    const JsonObject answer = co_await std::move(request);
    const JsonValue& next = answer.value(u"next_cursor");
    if (answer.contains(u"next_cursor") && !next.isString()) {
        throw FormatError(QStringLiteral("Invalid next_cursor"));
    }
    const bool filtered = publicOnly && !vesk.isPersonalProfile();
    QList<ShortItem> clips;
    for (const JsonObject& item : state::responseItems(answer, clipKeys())) {
        if (filtered && !isPublicContentPayload(item)) {
            continue;
        }
        ShortItem clip = shortFromPayload(item, &vesk, known);
        if (!filtered || isRecommendableShort(clip)) {
            clips.append(std::move(clip));
        }
    }
    VeskClipsPage page;
    page.items = mergeShortLists(clips);
    if (next.isString()) {
        page.nextCursor = next.toString();
    }
    co_return page;
}

QCoro::Task<QList<ShortItem>> ContentPart::fetchVeskShorts(VeskItem vesk)
{
    QCoro::Task<VeskClipsPage> request = fetchVeskClipsPage(std::move(vesk), std::nullopt, 24, true);
    const VeskClipsPage page = co_await std::move(request);
    co_return page.items;
}

QCoro::Task<void> ContentPart::loadProfileContent()
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const std::optional<VeskItem> active = m_vesks.activeVesk();
    if (!active || active->id().isEmpty()) {
        m_veskPosts.clear();
        m_clips.veskShorts.clear();
        co_return;
    }
    const VeskItem vesk = *active;
    const QString veskId = vesk.id();
    QPointer<ContentPart> self(this);
    const auto current = [self, boundary, veskId] {
        if (!self || !self->m_host.isCurrentAccountBoundary(boundary)) {
            return false;
        }
        const std::optional<VeskItem> now = self->m_vesks.activeVesk();
        return now && now->id() == veskId;
    };

    std::optional<QList<PostItem>> posts;
    try {
        QCoro::Task<QList<PostItem>> request = fetchVeskPosts(vesk);
        posts = co_await std::move(request);
    } catch (...) {
    }
    if (!current()) {
        co_return;
    }
    if (posts) {
        m_veskPosts = *posts;
        m_posts = mergePostLists(*posts + m_posts.items());
    } else {
        QList<PostItem> known = m_posts.items();
        known.removeIf([&veskId](const PostItem& post) {
            return !post.vesk() || post.vesk()->id() != veskId || isLegacyQaContent(post.sourceUser());
        });
        m_veskPosts = known;
    }

    QList<ShortItem> knownClips;
    forEachKnownClip(m_clips, [&knownClips, &veskId](const ShortItem& clip) {
        if (ofVeskWithoutQaSource(clip, veskId)) {
            knownClips.append(clip);
        }
        return true;
    });
    std::optional<QList<ShortItem>> clips;
    try {
        QCoro::Task<QList<ShortItem>> request = fetchVeskShorts(vesk);
        clips = co_await std::move(request);
    } catch (...) {
    }
    if (!current()) {
        co_return;
    }
    if (!clips) {
        m_clips.veskShorts = knownClips;
        co_return;
    }
    rememberShortPublications(*clips);
    QList<ShortItem> merged = mergeShortLists(*clips + knownClips);
    merged.removeIf([&veskId](const ShortItem& clip) { return !ofVeskWithoutQaSource(clip, veskId); });
    m_clips.veskShorts = merged;
}

QCoro::Task<void> ContentPart::loadChannelPosts()
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const std::optional<VeskItem> active = m_vesks.activeVesk();
    const qint64 generation = ++m_channelPostsGeneration;
    const QString veskId = active ? active->id() : QString();
    const QString suffix = veskId.isEmpty() ? QString() : QStringLiteral("&vesk_id=") + queryValue(veskId);
    const AccountScope scope(m_host, this, boundary);
    // The active vesk and the generation, checked after each wait (the
    // scope has already checked the part and the account).
    const auto stillCurrent = [this, &active, generation] {
        const std::optional<VeskItem> now = m_vesks.activeVesk();
        const bool sameVesk = active ? (now && now->id() == active->id()) : !now;
        return sameVesk && generation == m_channelPostsGeneration;
    };

    const QString channelPath = QStringLiteral("/social/channel/?limit=10") + suffix;
    auto channel = [&channelPath](TolvaneApi& api) { return api.getJson(channelPath); };
    QCoro::Task<AccountAnswer<JsonObject>> channelRequest = accountCall<JsonObject>(scope, channel);
    const AccountAnswer<JsonObject> channelAnswer = co_await std::move(channelRequest);
    if (channelAnswer.isStale() || !stillCurrent()) {
        co_return;
    }
    if (channelAnswer.failed()) {
        m_host.setError(failureText(channelAnswer.error()));
        co_return;
    }
    QList<CreatorChannelPostItem> posts = channelPostsOf(channelAnswer.get());

    const QString dropsPath = QStringLiteral("/social/drops/?limit=10") + suffix;
    auto drops = [&dropsPath](TolvaneApi& api) { return api.getJson(dropsPath); };
    QCoro::Task<AccountAnswer<JsonObject>> dropsRequest = accountCall<JsonObject>(scope, drops);
    const AccountAnswer<JsonObject> dropsAnswer = co_await std::move(dropsRequest);
    if (dropsAnswer.isStale() || !stillCurrent()) {
        co_return;
    }
    if (!dropsAnswer.failed()) {
        posts += channelPostsOf(dropsAnswer.get());
    }
    std::stable_sort(posts.begin(), posts.end(), [](const CreatorChannelPostItem& a, const CreatorChannelPostItem& b) {
        return a.createdAt() > b.createdAt();
    });
    m_channelPosts = posts;
}

QCoro::Task<PersonalShortPage> ContentPart::loadPersonalShortsPage(QString mode, QString veskId, QString cursor,
                                                                   qint64 offset)
{
    static const QStringList modes{QStringLiteral("mine"), QStringLiteral("liked"), QStringLiteral("saved")};
    const QString normalized = mode.trimmed().toLower();
    if (!m_host.isAuthenticated() || !modes.contains(normalized)) {
        co_return PersonalShortPage();
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    const QString trimmedVesk = veskId.trimmed();
    const QString veskParameter = normalized == u"mine" && !trimmedVesk.isEmpty()
        ? QStringLiteral("&vesk_id=") + queryValue(trimmedVesk)
        : QString();
    const qint64 position = std::max<qint64>(offset, 0);
    const QString paging = cursor.isEmpty() ? QStringLiteral("offset=") + QString::number(position)
                                            : QStringLiteral("cursor=") + queryValue(cursor);
    const QString path = QStringLiteral("/social/shorts/feed/?mode=") + normalized + QStringLiteral("&limit=24&")
        + paging + veskParameter;
    auto page = [&path](TolvaneApi& api) { return api.getJson(path); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, page);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale()) {
        throw TolvaneApiException(0, QStringLiteral("stale_auth_context"));
    }
    if (answer.failed()) {
        m_host.setError(failureText(answer.error()));
        m_host.emit();
        answer.rethrowFailure();
    }
    const JsonObject& body = answer.get();
    const QList<JsonObject> items = state::responseItems(body, clipKeys());
    const QList<VeskItem> known = m_vesks.knownVesks();
    QList<ShortItem> clips;
    for (const JsonObject& item : items) {
        ShortItem clip =
            shortFromPayload(withRecommendationEnvelope(item, body, QStringLiteral("shorts")), nullptr, known);
        if (!clip.id().isEmpty()) {
            clips.append(std::move(clip));
        }
    }
    PersonalShortPage result;
    result.items = mergeShortLists(clips);
    const qint64 count = items.size();
    result.nextCursor = body.contains(u"next_cursor") ? jsonTextForm(body.value(u"next_cursor")) : QString();
    result.nextOffset = cursor.isEmpty() ? state::asInt(body.value(u"next_offset"), position + count) : position + count;
    if (body.value(u"has_more").toBool(false)) {
        // The argument, negative or not, is what the next offset must pass.
        result.hasMore =
            result.nextCursor.isEmpty() ? count > 0 && offset < result.nextOffset : result.nextCursor != cursor;
    }
    rememberShortPublications(result.items);
    m_host.emit();
    co_return result;
}

} // namespace vesk
