#include "core/api/json_text_form.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/content/content_feed_rules.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_recommendability.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/async/with_timeout.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr qint64 kFeedDeadlineMicros = 15'000'000;
constexpr int kDefaultUnseenHours = 48;
constexpr int kMaxUnseenHours = 168;

enum class FeedFailure { PassOn, Discover, Report };

FeedFailure classifyFeedFailure(const std::exception_ptr& failure, const StateHost& host, bool discoverOnMissing)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        if (host.isInvalidAuthFailure(error) || error.isLegalAcceptanceRequired()) {
            return FeedFailure::PassOn;
        }
        const int status = error.statusCode();
        return discoverOnMissing && (status == 404 || status == 405) ? FeedFailure::Discover : FeedFailure::Report;
    } catch (...) {
        return FeedFailure::Report;
    }
}

// The window read through its text form: only a whole number counts, so
// 24.0 keeps the default.
int unseenHours(const JsonValue& value)
{
    bool whole = false;
    const qint64 hours = jsonTextForm(value).trimmed().toLongLong(&whole);
    if (!whole) {
        return kDefaultUnseenHours;
    }
    return int(std::clamp<qint64>(hours, 0, kMaxUnseenHours));
}

QCoro::Task<JsonObject> feedRequest(TolvaneApi& api, QString path, TimerSource& timers)
{
    QCoro::Task<JsonObject> request = api.getJson(std::move(path));
    return withTimeout(std::move(request), kFeedDeadlineMicros, timers);
}

const QStringList& feedKeys()
{
    static const QStringList keys{QStringLiteral("posts"), QStringLiteral("feed")};
    return keys;
}

} // namespace

QCoro::Task<void> ContentPart::loadFeed()
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const AccountScope scope(m_host, this, boundary);
    TimerSource& timers = m_host.timers();
    auto feed = [&timers](TolvaneApi& api) { return feedRequest(api, QStringLiteral("/feed/?limit=40"), timers); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, feed);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale()) {
        co_return;
    }
    if (!answer.failed()) {
        applyHomeFeed(answer.get());
        co_return;
    }
    const FeedFailure failure = classifyFeedFailure(answer.error(), m_host, true);
    if (failure == FeedFailure::PassOn) {
        answer.rethrowFailure();
    }
    if (failure == FeedFailure::Report) {
        m_homeFeedUnavailable = true;
        m_host.setError(failureText(answer.error()));
        co_return;
    }

    auto discover = [&timers](TolvaneApi& api) {
        return feedRequest(api, QStringLiteral("/social/discover/?scope=posts&limit=40"), timers);
    };
    QCoro::Task<AccountAnswer<JsonObject>> fallback = accountCall<JsonObject>(scope, discover);
    const AccountAnswer<JsonObject> discovered = co_await std::move(fallback);
    if (discovered.isStale()) {
        co_return;
    }
    if (discovered.failed()) {
        if (classifyFeedFailure(discovered.error(), m_host, false) == FeedFailure::PassOn) {
            discovered.rethrowFailure();
        }
        m_homeFeedUnavailable = true;
        m_host.setError(failureText(discovered.error()));
        co_return;
    }
    const QList<VeskItem> known = m_vesks.knownVesks();
    QList<PostItem> posts;
    for (const JsonObject& item : state::responseItems(discovered.get(), feedKeys())) {
        if (!isPublicContentPayload(item)) {
            continue;
        }
        PostItem post = postFromPayload(withRecommendationEnvelope(item, discovered.get(), QStringLiteral("catalog")),
                                        nullptr, known);
        if (isRecommendablePost(post)) {
            posts.append(std::move(post));
        }
    }
    m_posts = mergeRankedPostLists(posts);
    m_homeShortReposts.clear();
    m_recentUnseenHours = kDefaultUnseenHours;
    m_homeFeedUnavailable = false;
}

void ContentPart::applyHomeFeed(const JsonObject& answer)
{
    const QList<VeskItem> known = m_vesks.knownVesks();
    QList<PostItem> posts;
    for (const JsonObject& item : state::responseItems(answer, feedKeys())) {
        const JsonValue& repost = item.value(u"repost");
        if (repost.isObject() && !repost.toObject().isEmpty()) {
            PostItem post = postFromPayload(item, nullptr, known);
            // A repost stands for its reposter's publication: no public test.
            if (!post.repostId().isEmpty()) {
                if (isHomeFeedPost(post)) {
                    posts.append(std::move(post));
                }
                continue;
            }
        }
        if (!isPublicContentPayload(item)) {
            continue;
        }
        PostItem post = postFromPayload(withRecommendationEnvelope(item, answer, QStringLiteral("home")), nullptr, known);
        if (isHomeFeedPost(post)) {
            posts.append(std::move(post));
        }
    }
    m_posts = mergeRankedPostLists(posts);
    m_recentUnseenHours = unseenHours(answer.value(u"recent_unseen_hours"));

    QList<ShortItem> reposts;
    for (const JsonObject& item : state::list(answer.value(u"short_reposts"))) {
        ShortItem clip = shortFromPayload(item, nullptr, known);
        if (!clip.repostId().isEmpty() && (isRecommendableShort(clip) || isFollowedFeedShort(clip))) {
            reposts.append(std::move(clip));
        }
    }
    m_homeShortReposts = reposts;
    rememberShortPublications(reposts);
    m_homeFeedUnavailable = false;
}

} // namespace vesk
