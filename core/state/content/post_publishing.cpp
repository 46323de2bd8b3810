#include "core/api/account_bound_tolvane_api.h"
#include "core/api/json_text_form.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_query.h"
#include "core/state/content/publication_attempt.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/async/spawn.h"

#include <QPointer>

namespace vesk {

namespace {

constexpr qsizetype kMaxPublicationFiles = 10;

QString textField(const JsonObject& fields, QStringView key)
{
    return jsonTextForm(fields.value(key));
}

QStringList trimmedPaths(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        if (!path.trimmed().isEmpty()) {
            kept << path.trimmed();
        }
    }
    return kept;
}

// The list without `localId` and without other copies of the server post.
QList<PostItem> withConfirmed(const QList<PostItem>& list, const QString& localId, const PostItem& confirmed)
{
    QList<PostItem> next{confirmed};
    for (const PostItem& post : list) {
        if (post.id() != localId && post.id() != confirmed.id()) {
            next.append(post);
        }
    }
    return next;
}

QString failureMessage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        return error.toString();
    } catch (const VeskError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("Не удалось сохранить публикацию.");
}

} // namespace

PostItem ContentPart::optimisticPost(const QString& caption, const VeskItem& vesk, const JsonObject& fields,
                                     const QString& status) const
{
    PostItem::Fields f;
    f.id = QStringLiteral("local-") + QString::number(m_host.clock().now().micros());
    f.author = m_host.user();
    f.vesk = vesk;
    f.title = textField(fields, u"title");
    const QString format = textField(fields, u"content_format");
    f.contentFormat = format.isEmpty() ? QStringLiteral("post") : format;
    f.mediaAlbum = textField(fields, u"media_album");
    f.views = 1;
    f.text = caption;
    f.createdAt = m_host.clock().now();
    f.adDisclosure = AdDisclosure::fromJson(fields.value(u"ad_disclosure"));
    f.isAd = f.adDisclosure.isAd();
    f.linkAttachment = PostLinkAttachment::fromJson(JsonObject{
        {QStringLiteral("url"), textField(fields, u"link_url")},
        {QStringLiteral("title"), textField(fields, u"link_title")},
        {QStringLiteral("description"), textField(fields, u"link_description")},
    });
    f.status = status;
    const QString scheduled = textField(fields, u"scheduled_at");
    f.publishAt = models::optionalDate(scheduled.isEmpty() ? JsonValue(textField(fields, u"publish_at"))
                                                           : JsonValue(scheduled));
    const QString audience = textField(fields, u"audience");
    f.audience = audience.isEmpty() ? QStringLiteral("public") : audience;
    const JsonValue& override = fields.value(u"comments_override");
    const JsonValue& enabled = fields.value(u"comments_enabled");
    if (override.isBool()) {
        f.commentsEnabled = override.toBool();
    } else if (enabled.isBool() && !enabled.toBool()) {
        f.commentsEnabled = false;
    } else {
        f.commentsEnabled = !vesk.commentsDisabledByDefault();
    }
    f.canPublish = vesk.canPublishPosts();
    f.canEdit = true;
    f.allowReposts = true;
    return PostItem(std::move(f));
}

void ContentPart::withdrawOptimisticPost(const QString& localId)
{
    const auto kept = [&localId](const PostItem& post) { return post.id() != localId; };
    replaceKept(m_posts, kept);
    replaceKept(m_veskPosts, kept);
    replaceKept(m_draftPosts, kept);
}

QCoro::Task<bool> ContentPart::addPost(QString caption, std::optional<QString> veskId, JsonObject fields,
                                       std::shared_ptr<PublicationAttempt> attempt, QStringList imagePaths,
                                       QStringList videoPaths)
{
    const QString statusText = textField(fields, u"status").trimmed().toLower();
    const QString status = statusText == u"draft" || statusText == u"scheduled" ? statusText : QStringLiteral("published");
    const QString permission = status == u"draft"       ? QStringLiteral("can_create_posts")
                               : status == u"scheduled" ? QStringLiteral("can_schedule_posts")
                                                        : QStringLiteral("can_publish_posts");
    if (!requireActiveVesk(QStringLiteral("публикация постов"), veskId, permission)) {
        co_return false;
    }
    std::optional<VeskItem> target = m_vesks.activeVesk();
    if (veskId) {
        target.reset();
        for (const VeskItem& vesk : m_vesks.manageableVesks()) {
            if (vesk.id() == *veskId) {
                target = vesk;
                break;
            }
        }
    }
    const std::optional<AppAccountBoundary> captured = m_host.captureAuthenticatedAccountBoundary();
    if (!target || !captured) {
        co_return false;
    }
    const AppAccountBoundary boundary = *captured;
    const PostItem optimistic = optimisticPost(caption, *target, fields, status);
    const QString localId = optimistic.id();
    if (status == u"draft") {
        m_draftPosts = QList<PostItem>{optimistic} + m_draftPosts.items();
    } else if (status == u"published") {
        m_posts = QList<PostItem>{optimistic} + m_posts.items();
        m_veskPosts = QList<PostItem>{optimistic} + m_veskPosts.items();
    }
    m_host.emit();
    if (!m_host.token()) {
        withdrawOptimisticPost(localId);
        m_host.emit();
        co_return false;
    }

    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    if (!attempt) {
        attempt = std::make_shared<PublicationAttempt>();
    }
    const std::shared_ptr<PreferencesStore> preferences = m_host.preferences();
    const QString accountId = m_host.user().id();
    std::exception_ptr failure;
    bool apiFailure = false;
    try {
        const QStringList images = trimmedPaths(imagePaths);
        const QStringList videos = trimmedPaths(videoPaths);
        if (images.size() + videos.size() > kMaxPublicationFiles) {
            throw StateError(QStringLiteral("В публикации может быть до 10 медиафайлов."));
        }
        JsonObject body{{QStringLiteral("caption"), caption}};
        for (const JsonObject::Entry& entry : fields) {
            if (!veskId || entry.key != u"vesk_id") {
                body.insert(entry.key, entry.value);
            }
        }
        if (veskId) {
            body.insert(QStringLiteral("vesk_id"), target->id());
        } else {
            body = withActiveVesk(body);
        }
        MultipartFields text = stringFields(body);
        QCoro::Task<QString> preparing =
            attempt->prepare(preferences, m_host.random(), accountId, target->id(), text, images + videos,
                             QStringLiteral("post"));
        const QString operationId = co_await std::move(preparing);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        text.append({QStringLiteral("publication_operation_id"), operationId});
        JsonObject answer;
        if (images.isEmpty() && videos.isEmpty()) {
            JsonObject json;
            for (const QPair<QString, QString>& field : text) {
                json.insert(field.first, field.second);
            }
            QCoro::Task<JsonObject> request = api->postJson(QStringLiteral("/social/posts/"), json);
            answer = co_await std::move(request);
        } else {
            MultipartFileLists files;
            if (!images.isEmpty()) {
                files.append({QStringLiteral("images"), images});
            }
            if (!videos.isEmpty()) {
                files.append({QStringLiteral("videos"), videos});
            }
            QCoro::Task<JsonObject> request = api->postMultipart(QStringLiteral("/social/posts/"), {}, text, files);
            answer = co_await std::move(request);
        }
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        const JsonObject payload = unwrapPost(answer);
        const PostItem confirmed =
            postWithFallbackVesk(postFromPayload(payload, &*target, m_vesks.knownVesks()), &*target);
        // The record makes up an id when the answer has none.
        if (models::str(payload.value(u"id")).trimmed().isEmpty()) {
            throw StateError(QStringLiteral("Не получено подтверждение публикации. Повторите отправку."));
        }
        attempt->complete();
        if (m_deletedPostIds.contains(localId)) {
            // Deleted while it was being published: it stays deleted.
            m_deletedPostIds.insert(confirmed.id());
            withdrawOptimisticPost(localId);
            spawn(m_host.asyncRuntime(), deletePublishedPost(confirmed.id(), boundary));
            m_host.setError(std::nullopt);
            m_host.emit();
            co_return true;
        }
        if (status == u"published") {
            m_posts = withConfirmed(m_posts.items(), localId, confirmed);
            m_veskPosts = withConfirmed(m_veskPosts.items(), localId, confirmed);
        } else if (status == u"draft") {
            m_draftPosts = withConfirmed(m_draftPosts.items(), localId, confirmed);
        }
        m_host.setError(std::nullopt);
        m_host.emit();
        spawn(m_host.asyncRuntime(), refreshShortStudioAfterMutation(boundary, api));
        co_return true;
    } catch (const TolvaneApiException&) {
        failure = std::current_exception();
        apiFailure = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
    if (apiFailure) {
        attempt->rejected(failure);
    }
    withdrawOptimisticPost(localId);
    bool invalidAuth = false;
    if (apiFailure) {
        try {
            std::rethrow_exception(failure);
        } catch (const TolvaneApiException& error) {
            invalidAuth = m_host.isInvalidAuthFailure(error);
        }
    }
    if (invalidAuth) {
        QCoro::Task<void> expiring = m_host.expireAuthSession();
        co_await std::move(expiring);
        co_return false;
    }
    m_host.setError(failureMessage(failure));
    m_host.emit();
    co_return false;
}

QCoro::Task<void> ContentPart::deletePublishedPost(QString postId, AppAccountBoundary boundary)
{
    const std::optional<QString> path = segmentPath(QStringLiteral("/social/posts/"), postId, {});
    if (!path) {
        co_return;
    }
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    try {
        QCoro::Task<JsonObject> request = api->deleteJson(*path);
        co_await std::move(request);
    } catch (...) {
        // The mark keeps it out of this run's lists either way.
    }
}

QCoro::Task<void> ContentPart::refreshShortStudioAfterMutation(AppAccountBoundary boundary,
                                                               std::shared_ptr<TolvaneApi> api, bool includeInsights)
{
    const QPointer<ContentPart> self(this);
    QCoro::Task<void> studio = loadCreatorStudioFor(boundary, api);
    if (includeInsights) {
        QCoro::Task<void> insights = loadInsightsFor(boundary, api);
        co_await std::move(insights);
    }
    co_await std::move(studio);
    if (self && m_host.isCurrentAccountBoundary(boundary)) {
        m_host.emit();
    }
}

} // namespace vesk
