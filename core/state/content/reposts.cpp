#include "core/api/account_bound_tolvane_api.h"
#include "core/json/json_value.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_query.h"
#include "core/state/failure_text.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/list_filter.h"

#include <QPointer>

namespace vesk {

namespace {

QString repostAnswerText(const JsonValue& value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isInt()) {
        return QString::number(value.toInt());
    }
    return {};
}

} // namespace

std::optional<VeskItem> ContentPart::repostDestinationVesk(const QString& veskId) const
{
    const QString wanted = veskId.trimmed();
    for (const QList<VeskItem>& list : {m_vesks.manageableVesks(), m_vesks.knownVesks()}) {
        for (const VeskItem& vesk : list) {
            if (vesk.id().trimmed() == wanted) {
                return vesk;
            }
        }
    }
    const std::optional<VeskItem> active = m_vesks.activeVesk();
    if (active && active->id().trimmed() == wanted) {
        return active;
    }
    return std::nullopt;
}

std::optional<RepostSource> ContentPart::selectRepostSource(const QString& repostId, const VeskItem* vesk,
                                                            const QString& repostText)
{
    if (repostId.isEmpty()) {
        return std::nullopt;
    }
    const QString segment = repostId.section(u':', -1);
    bool numeric = false;
    const qint64 number = segment.toLongLong(&numeric);
    if (vesk && !repostId.startsWith(u"pending-") && numeric && number > 0) {
        return RepostSource(segment, *vesk, repostText);
    }
    m_host.setError(QStringLiteral("Исходный репост пока недоступен."));
    m_host.emit();
    return std::nullopt;
}

void ContentPart::withdrawPendingRepost(const QString& pendingKey)
{
    const auto kept = [&pendingKey](const PostItem& post) { return post.repostId() != pendingKey; };
    replaceKept(m_posts, kept);
    replaceKept(m_veskPosts, kept);
}

QCoro::Task<void> ContentPart::refreshRepostDestination(VeskItem vesk)
{
    if (vesk.id().trimmed().isEmpty()) {
        co_return;
    }
    try {
        QCoro::Task<VeskTimelinePage> page = loadVeskTimelinePage(vesk, {}, {}, 48, 0);
        co_await std::move(page);
    } catch (...) {
        // The repost stands; the destination shows it at its next load.
    }
}

QCoro::Task<bool> ContentPart::repostPostToVesk(PostItem post, QString veskId, QString comment)
{
    const QString destinationId = veskId.trimmed();
    if (destinationId.isEmpty()) {
        m_host.setError(QStringLiteral("Выберите веск для репоста."));
        m_host.emit();
        co_return false;
    }
    if (!m_host.isAuthenticated()) {
        m_host.setError(QStringLiteral("Войдите, чтобы делать репосты."));
        m_host.emit();
        co_return false;
    }
    const QString trimmedComment = comment.trimmed();
    const std::optional<VeskItem> destination = repostDestinationVesk(destinationId);
    if (!destination) {
        m_host.setError(QStringLiteral("Выбранный веск больше недоступен."));
        m_host.emit();
        co_return false;
    }
    const QString repostId = post.repostId().trimmed();
    const std::optional<RepostSource> source = selectRepostSource(repostId, post.vesk(), post.repostText());
    if (!repostId.isEmpty() && !source) {
        co_return false;
    }
    const std::optional<QString> path = source
        ? segmentPath(QStringLiteral("/social/post-reposts/"), source->id(), {})
        : segmentPath(QStringLiteral("/social/posts/"), post.id(), QStringLiteral("repost/"));
    if (!path) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    m_host.setError(QString());

    const Instant now = m_host.clock().now();
    const QString pendingKey = QStringLiteral("pending-post:") + post.id() + u':' + destination->id() + u':'
        + QString::number(now.micros());
    PostItem::Fields f = post.fields();
    const VeskItem* reposted = post.isRepost() ? post.originalVesk() : post.vesk();
    f.originalVesk = reposted ? Nested<VeskItem>(*reposted) : Nested<VeskItem>();
    f.vesk = *destination;
    f.repostSource = source ? Nested<RepostSource>(*source) : Nested<RepostSource>();
    f.views = 0;
    f.likes = 0;
    f.comments = 0;
    f.reposts = 0;
    f.liked = false;
    f.canEdit = false;
    f.canDelete = true;
    f.createdAt = now;
    f.repostText = trimmedComment;
    f.repostId = pendingKey;
    const PostItem pending(std::move(f));
    m_posts = mergePostLists(QList<PostItem>{pending} + m_posts.items());
    m_veskPosts = mergePostLists(QList<PostItem>{pending} + m_veskPosts.items());
    m_host.emit();
    if (post.id().startsWith(u"local-")) {
        co_return true;
    }

    const JsonObject body{
        {QStringLiteral("comment"), trimmedComment},
        {QStringLiteral("vesk_id"), destination->id()},
        {QStringLiteral("target_vesk_id"), destination->id()},
        {QStringLiteral("destination"), QStringLiteral("vesk")},
    };
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    const QPointer<ContentPart> self(this);
    std::exception_ptr failure;
    JsonObject answer;
    try {
        QCoro::Task<JsonObject> request = api->postJson(*path, body);
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
    const JsonObject content = answer.value(u"content").isObject() ? answer.value(u"content").toObject() : JsonObject();
    if (!failure && source) {
        const std::optional<RepostSource> confirmed = RepostSource::fromJson(content.value(u"repost_source"));
        if (!confirmed || confirmed->id() != source->id()) {
            failure = std::make_exception_ptr(StateError(QStringLiteral("Сервер не подтвердил исходный репост.")));
        }
    }
    if (failure) {
        withdrawPendingRepost(pendingKey);
        m_host.setError(failureText(failure));
        m_host.emit();
        co_return false;
    }
    applyPostMetrics(post.id(), answer);
    withdrawPendingRepost(pendingKey);
    PostItem created = pending;
    if (!content.isEmpty()) {
        created = postFromPayload(content, &*destination, m_vesks.knownVesks());
    } else {
        const JsonValue& repost = answer.value(u"repost");
        QString id = repost.isObject() ? repostAnswerText(repost.toObject().value(u"id")) : QString();
        if (id.isEmpty()) {
            id = repostAnswerText(answer.value(u"publication_id"));
        }
        PostItem::Fields changed = pending.fields();
        changed.repostId = id.isEmpty() ? pendingKey : id;
        created = PostItem(std::move(changed));
    }
    m_posts = mergePostLists(QList<PostItem>{created} + m_posts.items());
    m_veskPosts = mergePostLists(QList<PostItem>{created} + m_veskPosts.items());
    m_host.setError(QString());
    m_host.emit();
    spawn(m_host.asyncRuntime(), refreshRepostDestination(*destination));
    co_return true;
}

} // namespace vesk
