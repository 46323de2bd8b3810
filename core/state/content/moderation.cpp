#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/host/state_host.h"
#include "core/state/security/moderation_rights.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/path_segments.h"

#include <QPointer>

namespace vesk {

namespace {

const QString kShortReasonText = QStringLiteral("Укажите причину модерации не короче 10 символов.");
const QString kNoRightsText = QStringLiteral("Недостаточно прав для этого действия.");

std::optional<Instant> moderationTime(const JsonValue& value)
{
    const QString text = models::str(value);
    return text.isEmpty() ? std::nullopt : Instant::parseIso8601(text);
}

QString failureTextOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

// Closes a bound client when the call that made it ends, whichever way.
struct ClosingClient {
    std::shared_ptr<AccountBoundTolvaneApi> api;
    ~ClosingClient()
    {
        if (api) {
            api->close();
        }
    }
};

QString restrictionsPathOrThrow(const QString& kind, const QString& id)
{
    return buildPath({u"moderation", u"comments", kind, id, u"restrictions"});
}

std::optional<QString> restrictionsPath(const QString& kind, const QString& id)
{
    try {
        return restrictionsPathOrThrow(kind, id);
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
}

// None for a target id that cannot stand in a path.
std::optional<QString> decisionPath(const QString& kind, const QString& targetId)
{
    try {
        if (kind == u"vesk") {
            return buildPath({u"moderation", u"vesks", targetId});
        }
        if (kind == u"profile" || kind == u"user") {
            return buildPath({u"moderation", u"users", targetId});
        }
        return buildPath({u"moderation", u"content", kind, targetId});
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
}

JsonObject decisionBody(const QString& action, const QString& reason)
{
    JsonObject body;
    body.insert(QStringLiteral("action"), action);
    body.insert(QStringLiteral("reason"), reason);
    return body;
}

} // namespace

bool ContentPart::applyCommentRestriction(const JsonObject& answer)
{
    const JsonValue& value = answer.value(u"comment_restriction");
    if (!value.isObject() || !m_moderation) {
        return false;
    }
    const JsonObject& restriction = value.toObject();
    qint64 offset = m_moderation->serverClockOffsetMicros();
    const Instant localNow = m_host.clock().now();
    if (const std::optional<Instant> checkedAt = moderationTime(restriction.value(u"checked_at"))) {
        if (m_commentRestrictionCheckedAt && *m_commentRestrictionCheckedAt > *checkedAt) {
            return false;
        }
        m_commentRestrictionCheckedAt = checkedAt;
        offset = checkedAt->micros() - localNow.micros();
    }
    const std::optional<Instant> ends = models::isExactlyTrue(restriction.value(u"active"))
        ? moderationTime(restriction.value(u"expires_at"))
        : std::nullopt;
    if (ends == m_moderation->commentRestrictionUntil()) {
        // The offset still follows the newest check.
        m_moderation->setCommentRestriction(ends, offset);
        return false;
    }
    m_moderation->setCommentRestriction(ends, offset);
    m_commentRestrictionTimer.cancel();
    if (!ends) {
        return true;
    }
    const qint64 serverNow = localNow.micros() + offset;
    if (ends->micros() > serverNow) {
        const AppAccountBoundary boundary = m_host.captureAccountBoundary();
        m_commentRestrictionTimer = m_host.timers().schedule(ends->micros() - serverNow, [this, boundary] {
            if (m_host.isCurrentAccountBoundary(boundary)) {
                m_host.emit();
            }
        });
    }
    return true;
}

bool ContentPart::applyPlatformModeratorStatus(const JsonObject& status)
{
    const bool restrictionChanged = applyCommentRestriction(status);
    if (!m_moderation) {
        return restrictionChanged;
    }
    QStringList actions;
    if (models::isExactlyTrue(status.value(u"is_moderator")) && !models::isExactlyTrue(status.value(u"admin_console_access"))) {
        for (const QString& action : stateStringList(status.value(u"permissions"))) {
            actions.append(action.toLower());
        }
    }
    const std::optional<Instant> expires =
        actions.isEmpty() ? std::nullopt : moderationTime(status.value(u"access_expires_at"));
    const QSet<QString> before = m_moderation->platformModerationActions();
    const std::optional<Instant> expiresBefore = m_moderation->platformModerationExpiresAt();
    m_moderation->setPlatformModeration(actions, expires);
    const bool changed = m_moderation->platformModerationActions() != before || expires != expiresBefore;
    return changed || restrictionChanged;
}

QCoro::Task<void> ContentPart::refreshPlatformModeratorStatus()
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    return m_moderatorStatusRefresh.run([this, boundary] { return refreshPlatformModeratorStatusOnce(boundary); });
}

QCoro::Task<void> ContentPart::refreshPlatformModeratorStatusOnce(AppAccountBoundary boundary)
{
    if (!m_host.isAuthenticated()) {
        if (applyPlatformModeratorStatus({})) {
            m_host.emit();
        }
        co_return;
    }
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    std::exception_ptr failure;
    JsonObject answer;
    try {
        answer = co_await api->getJson(QStringLiteral("/moderation/me/"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return;
    }
    if (failure) {
        // A viewer whose rights cannot be confirmed holds none.
        if (applyPlatformModeratorStatus({})) {
            m_host.emit();
        }
        std::rethrow_exception(failure);
    }
    if (applyPlatformModeratorStatus(answer)) {
        m_host.emit();
    }
}

QCoro::Task<void> ContentPart::refreshCommentRestriction()
{
    if (!m_host.isAuthenticated()) {
        co_return;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const ClosingClient client{m_host.accountApi(boundary)};
    const JsonObject answer = co_await client.api->getJson(QStringLiteral("/comments/restriction/"));
    if (self && m_host.isCurrentAccountBoundary(boundary) && applyCommentRestriction(answer)) {
        m_host.emit();
    }
}

QCoro::Task<JsonObject> ContentPart::commentRestrictionHistory(QString kind, QString id, qint64 offset)
{
    const std::optional<QString> path = restrictionsPath(kind, id);
    if (!path) {
        co_return JsonObject();
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const ClosingClient client{m_host.accountApi(boundary)};
    JsonObject answer = co_await client.api->getJson(*path + QStringLiteral("?offset=") + QString::number(offset));
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return JsonObject();
    }
    co_return answer;
}

QCoro::Task<void> ContentPart::moderateCommentRestriction(QString kind, QString id, qint64 durationSeconds,
                                                          QString reason, std::optional<QString> restrictionId)
{
    // A kind or id that cannot stand in a path throws before anything is sent.
    const QString path = restrictionsPathOrThrow(kind, id);
    JsonObject body;
    body.insert(QStringLiteral("action"), restrictionId ? QStringLiteral("revoke") : QStringLiteral("restrict"));
    body.insert(QStringLiteral("reason"), reason);
    if (restrictionId) {
        body.insert(QStringLiteral("restriction_id"), *restrictionId);
    }
    body.insert(QStringLiteral("duration_seconds"), durationSeconds);
    const ClosingClient client{m_host.accountApi(m_host.captureAccountBoundary())};
    co_await client.api->postJson(path, body);
}

QCoro::Task<bool> ContentPart::platformModerateTarget(QString kind, QString targetId, QString action, QString reason)
{
    kind = kind.trimmed().toLower();
    action = action.trimmed().toLower();
    targetId = targetId.trimmed();
    reason = reason.trimmed();
    const bool shortReason = reason.size() <= 9;
    const bool moderator = m_moderation && m_moderation->isPlatformModerator();
    std::optional<QString> path;
    if (m_host.isAuthenticated() && moderator && !targetId.isEmpty() && !targetId.startsWith(u"local-")
        && !shortReason) {
        path = decisionPath(kind, targetId);
    }
    if (!path) {
        m_host.setError(shortReason ? kShortReasonText : kNoRightsText);
        m_host.emit();
        co_return false;
    }

    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.accountApi(boundary);
    std::exception_ptr failure;
    JsonObject answer;
    try {
        QCoro::Task<JsonObject> request = api->patchJson(*path, decisionBody(action, reason));
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
    if (failure) {
        m_host.setError(failureTextOf(failure));
        m_host.emit();
        co_return false;
    }
    const bool content = kind != u"vesk" && kind != u"profile" && kind != u"user";
    if (content && (action == u"mark_mature" || action == u"unmark_mature")) {
        const JsonValue& copy = answer.value(u"content");
        const bool mature = copy.isObject() ? models::isExactlyTrue(copy.toObject().value(u"mature_content"))
                                            : action == u"mark_mature";
        setMatureOnCopies(kind, targetId, mature);
    }
    if (action == u"remove" || action == u"remove_and_block") {
        hideReportedContent(kind, targetId);
    }
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

void ContentPart::setMatureOnCopies(const QString& kind, const QString& targetId, bool mature)
{
    if (kind == u"post") {
        updatePostCopies(targetId, [mature](const PostItem& post) { return post.copyWith({.matureContent = mature}); });
    } else if (kind == u"short") {
        updateShortCopies(targetId,
                          [mature](const ShortItem& clip) { return clip.copyWith({.matureContent = mature}); });
    } else if (kind == u"story") {
        QList<StoryItem> stories = m_stories.items();
        bool changed = false;
        for (StoryItem& story : stories) {
            if (story.id() == targetId) {
                StoryItem::Fields fields = story.fields();
                fields.matureContent = mature;
                story = StoryItem(std::move(fields));
                changed = true;
            }
        }
        if (changed) {
            m_stories = stories;
        }
    } else if (kind == u"channel_post" || kind == u"video") {
        QList<CreatorChannelPostItem> posts = m_channelPosts.items();
        bool changed = false;
        for (CreatorChannelPostItem& post : posts) {
            if (post.id() == targetId) {
                CreatorChannelPostItem::Fields fields = post.fields();
                fields.matureContent = mature;
                post = CreatorChannelPostItem(std::move(fields));
                changed = true;
            }
        }
        if (changed) {
            m_channelPosts = posts;
        }
    }
}

} // namespace vesk
