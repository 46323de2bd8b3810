#include "core/api/account_bound_tolvane_api.h"
#include "core/api/recommendations/recommendation_client.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/recommendation_events.h"
#include "core/state/host/state_host.h"
#include "core/util/async/spawn.h"
#include "core/util/list_filter.h"

#include <QPointer>

namespace vesk {

namespace {

const QString kHide = QStringLiteral("hide");

} // namespace

std::optional<AppAccountBoundary> ContentPart::preferenceBoundary(const QString& id) const
{
    if (id.startsWith(u"local-") || !m_host.isAuthenticated()) {
        return std::nullopt;
    }
    return m_host.captureAuthenticatedAccountBoundary();
}

QCoro::Task<bool> ContentPart::sendPreference(AppAccountBoundary boundary, QString surface, QString id,
                                              QString kind, bool hide)
{
    // Its own client over the captured account, so that a switch refuses it.
    const auto client = std::make_shared<RecommendationClient>(m_host.accountApi(boundary));
    QCoro::Task<bool> request = hide ? client->setPreference(surface, id, kind, kHide)
                                     : client->removePreference(surface, id, kind);
    const bool accepted = co_await std::move(request);
    co_return accepted;
}

QCoro::Task<bool> ContentPart::markPostNotInterested(QString postId)
{
    const QString id = postId.trimmed();
    const std::optional<PostItem> found = id.isEmpty() ? std::nullopt : findListedPost(id);
    if (!found) {
        co_return false;
    }
    const QString surface = recommendationSurface(found->recommendationSurface(), QStringLiteral("home"));
    const std::optional<AppAccountBoundary> boundary = preferenceBoundary(id);
    const QList<PostItem> posts = m_posts.items();
    const QList<PostItem> catalog = m_catalogPosts.items();
    const auto kept = [&id](const PostItem& post) { return post.id() != id; };
    replaceKept(surface == u"catalog" ? m_catalogPosts : m_posts, kept);
    m_host.emit();
    if (!boundary) {
        co_return true;
    }
    const QPointer<ContentPart> self(this);
    QCoro::Task<bool> request = sendPreference(*boundary, surface, id, QStringLiteral("post"), true);
    const bool accepted = co_await std::move(request);
    if (!self || !m_host.isCurrentAccountBoundary(*boundary)) {
        co_return false;
    }
    if (accepted) {
        spawn(m_host.asyncRuntime(), recordRecommendationEvent(QStringLiteral("post"), QStringLiteral("not_interested"),
                                                               id, found->recommendationRequestId(), surface));
        co_return true;
    }
    m_posts = posts;
    m_catalogPosts = catalog;
    m_host.emit();
    co_return false;
}

QCoro::Task<bool> ContentPart::undoPostNotInterested(PostItem post)
{
    const QString id = post.id().trimmed();
    if (id.isEmpty()) {
        co_return false;
    }
    const QString surface = recommendationSurface(post.recommendationSurface(), QStringLiteral("home"));
    const std::optional<AppAccountBoundary> boundary = preferenceBoundary(id);
    RevisedList<PostItem>& list = surface == u"catalog" ? m_catalogPosts : m_posts;
    const auto kept = [&id](const PostItem& other) { return other.id() != id; };
    replaceKept(list, kept);
    list = QList<PostItem>{post} + list.items();
    m_host.emit();
    if (!boundary) {
        co_return true;
    }
    const QPointer<ContentPart> self(this);
    QCoro::Task<bool> request = sendPreference(*boundary, surface, id, QStringLiteral("post"), false);
    const bool accepted = co_await std::move(request);
    if (!self || !m_host.isCurrentAccountBoundary(*boundary)) {
        co_return false;
    }
    if (!accepted) {
        replaceKept(surface == u"catalog" ? m_catalogPosts : m_posts, kept);
        m_host.emit();
    }
    co_return accepted;
}

QCoro::Task<bool> ContentPart::markShortNotInterested(QString clipId)
{
    const QString id = clipId.trimmed();
    const std::optional<ShortItem> found = id.isEmpty() ? std::nullopt : findKnownClip(id);
    if (!found) {
        co_return false;
    }
    const QString surface = recommendationSurface(found->recommendationSurface(), QStringLiteral("shorts"));
    const std::optional<AppAccountBoundary> boundary = preferenceBoundary(id);
    const QList<ShortItem> shorts = m_clips.shorts.items();
    const QList<ShortItem> catalog = m_clips.catalogShorts.items();
    const std::optional<QList<ShortItem>> forYou =
        m_homeClipsForYou ? std::optional(m_homeClipsForYou->items()) : std::nullopt;
    const QList<ShortItem> following = m_homeClipsFollowing.items();
    const QList<ShortItem> homeReposts = m_homeShortReposts.items();
    const bool catalogSurface = surface == u"catalog";
    const auto kept = [&id](const ShortItem& clip) { return clip.id() != id; };
    if (catalogSurface) {
        replaceKept(m_clips.catalogShorts, kept);
    } else {
        replaceKept(m_clips.shorts, kept);
        removeHomeClips([&id](const ShortItem& clip) { return clip.id() == id; });
    }
    m_host.emit();
    if (!boundary) {
        co_return true;
    }
    const QPointer<ContentPart> self(this);
    QCoro::Task<bool> request = sendPreference(*boundary, surface, id, QStringLiteral("short"), true);
    const bool accepted = co_await std::move(request);
    if (!self || !m_host.isCurrentAccountBoundary(*boundary)) {
        co_return false;
    }
    if (accepted) {
        spawn(m_host.asyncRuntime(), recordRecommendationEvent(QStringLiteral("short"), QStringLiteral("not_interested"),
                                                               id, found->recommendationRequestId(), surface));
        co_return true;
    }
    m_clips.shorts = shorts;
    m_clips.catalogShorts = catalog;
    if (!catalogSurface) {
        if (forYou) {
            m_homeClipsForYou = RevisedList<ShortItem>();
            *m_homeClipsForYou = *forYou;
        } else {
            m_homeClipsForYou.reset();
        }
        m_homeClipsFollowing = following;
        m_homeShortReposts = homeReposts;
    }
    m_host.emit();
    co_return false;
}

QCoro::Task<bool> ContentPart::undoShortNotInterested(ShortItem clip)
{
    const QString id = clip.id().trimmed();
    if (id.isEmpty()) {
        co_return false;
    }
    const QString surface = recommendationSurface(clip.recommendationSurface(), QStringLiteral("shorts"));
    const std::optional<AppAccountBoundary> boundary = preferenceBoundary(id);
    RevisedList<ShortItem>& list = surface == u"catalog" ? m_clips.catalogShorts : m_clips.shorts;
    const auto kept = [&id](const ShortItem& other) { return other.id() != id; };
    replaceKept(list, kept);
    list = QList<ShortItem>{clip} + list.items();
    m_host.emit();
    if (!boundary) {
        co_return true;
    }
    const QPointer<ContentPart> self(this);
    QCoro::Task<bool> request = sendPreference(*boundary, surface, id, QStringLiteral("short"), false);
    const bool accepted = co_await std::move(request);
    if (!self || !m_host.isCurrentAccountBoundary(*boundary)) {
        co_return false;
    }
    if (!accepted) {
        replaceKept(surface == u"catalog" ? m_clips.catalogShorts : m_clips.shorts, kept);
        m_host.emit();
    }
    co_return accepted;
}

} // namespace vesk
