#include "core/api/account_bound_tolvane_api.h"
#include "core/api/json_text_form.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/json/json_writer.h"
#include "core/models/json_readers.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_query.h"
#include "core/state/content/post_update_merge.h"
#include "core/state/content/publication_attempt.h"
#include "core/state/failure_text.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/errors.h"

#include <QPointer>

namespace vesk {

namespace {

constexpr qsizetype kMaxEditFiles = 10;

QStringList keptPaths(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        if (!path.trimmed().isEmpty()) {
            kept << path.trimmed();
        }
    }
    return kept;
}

const PostItem* findById(const QList<PostItem>& list, const QString& id)
{
    for (const PostItem& post : list) {
        if (post.id() == id) {
            return &post;
        }
    }
    return nullptr;
}

QString editFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        return error.toString();
    } catch (const VeskError& error) {
        return error.message();
    } catch (...) {
    }
    return failureText(failure);
}

} // namespace

MultipartFields postUpdateMultipartFields(const JsonObject& fields)
{
    MultipartFields out;
    for (const JsonObject::Entry& entry : fields) {
        const JsonValue& value = entry.value;
        if (value.isNull()) {
            continue;
        }
        if (value.isObject()) {
            out.append({entry.key, writeJsonString(value)});
        } else if (value.isArray()) {
            QStringList parts;
            for (const JsonValue& item : value.toArray()) {
                parts << jsonTextForm(item);
            }
            out.append({entry.key, parts.join(u',')});
        } else {
            out.append({entry.key, jsonTextForm(value)});
        }
    }
    return out;
}

void ContentPart::storePostLifecycle(const PostItem& post)
{
    const QString id = post.id();
    const auto others = [&id](const PostItem& item) { return item.id() != id; };
    replaceKept(m_posts, others);
    replaceKept(m_veskPosts, others);
    replaceKept(m_catalogPosts, others);
    replaceKept(m_draftPosts, others);
    if (post.isDraft()) {
        m_draftPosts = QList<PostItem>{post} + m_draftPosts.items();
    } else if (post.isPublished()) {
        m_posts = QList<PostItem>{post} + m_posts.items();
        m_veskPosts = QList<PostItem>{post} + m_veskPosts.items();
    }
    m_host.emit();
}

QCoro::Task<bool> ContentPart::updatePost(QString postId, std::optional<bool> commentsEnabled, PostItem given,
                                          PostEdit edit)
{
    const PostItem* found = findById(m_posts.items(), postId);
    if (!found) {
        found = findById(m_veskPosts.items(), postId);
    }
    if (!found) {
        found = findById(m_draftPosts.items(), postId);
    }
    const PostItem current = found ? *found : given;
    if (postId.isEmpty()) {
        co_return false;
    }
    if (!m_host.token()) {
        m_host.setError(QStringLiteral("Войдите, чтобы редактировать публикации."));
        m_host.emit();
        co_return false;
    }
    const QStringList images = keptPaths(edit.imagePaths.value_or(QStringList()));
    const QStringList videos = keptPaths(edit.videoPaths);
    if (images.size() + videos.size() > kMaxEditFiles) {
        m_host.setError(QStringLiteral("В публикации может быть до 10 медиафайлов."));
        co_return false;
    }
    const QString firstVideo = videos.value(0);

    if (postId.startsWith(u"local-")) {
        PostItem::Fields f = current.fields();
        if (!firstVideo.isEmpty()) {
            f.mediaUrls = QStringList{firstVideo};
            f.mediaItems = {PostMediaItem({QStringLiteral("local-video"), QStringLiteral("video"), QString(),
                                           firstVideo, QString(), 0, 0, 0, 0})};
        } else if (!images.isEmpty()) {
            f.mediaUrls = images;
        }
        f.mediaUrl = f.mediaUrls.value(0);
        f.title = edit.title.value_or(f.title);
        f.text = edit.text.value_or(f.text);
        f.commentsEnabled = commentsEnabled.value_or(f.commentsEnabled);
        f.status = edit.status.value_or(f.status);
        if (edit.scheduledAt) {
            f.publishAt = *edit.scheduledAt;
        }
        if (edit.adDisclosure) {
            f.adDisclosure = *edit.adDisclosure;
            f.isAd = edit.adDisclosure->isAd();
        }
        if (edit.clearLink) {
            f.linkAttachment = PostLinkAttachment();
        } else if (edit.linkUrl) {
            f.linkAttachment = PostLinkAttachment(edit.linkUrl->trimmed());
        }
        storePostLifecycle(PostItem(std::move(f)));
        co_return true;
    }

    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    const std::shared_ptr<PublicationAttempt> attempt =
        edit.attempt ? edit.attempt : std::make_shared<PublicationAttempt>();
    std::exception_ptr failure;
    try {
        const std::optional<QString> path = segmentPath(QStringLiteral("/social/posts/"), postId, {});
        if (!path) {
            throw ArgumentError(QStringLiteral("Некорректный идентификатор публикации."));
        }
        JsonObject change = edit.settings;
        if (edit.title) {
            change.insert(QStringLiteral("title"), *edit.title);
        }
        if (edit.text) {
            change.insert(QStringLiteral("caption"), *edit.text);
        }
        if (commentsEnabled) {
            change.insert(QStringLiteral("comments_enabled"), *commentsEnabled);
        }
        if (edit.audience) {
            change.insert(QStringLiteral("audience"), *edit.audience);
        }
        if (edit.clearLink) {
            change.insert(QStringLiteral("clear_link"), true);
        }
        if (edit.linkUrl) {
            change.insert(QStringLiteral("link_url"), *edit.linkUrl);
        }
        if (edit.adDisclosure) {
            change.insert(QStringLiteral("ad_disclosure"), edit.adDisclosure->toJson());
        }
        if (edit.status) {
            change.insert(QStringLiteral("status"), *edit.status);
        }
        if (edit.scheduledAt) {
            change.insert(QStringLiteral("scheduled_at"), edit.scheduledAt->toIso8601Utc());
        }
        JsonObject answer;
        if (!images.isEmpty() || !videos.isEmpty()) {
            MultipartFields text = postUpdateMultipartFields(change);
            QCoro::Task<QString> preparing = attempt->prepare(
                m_host.preferences(), m_host.random(), m_host.user().id(),
                current.vesk() ? current.vesk()->id() : QString(), text, images + videos,
                QStringLiteral("post_edit:") + postId);
            const QString operationId = co_await std::move(preparing);
            if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
                co_return false;
            }
            text.append({QStringLiteral("publication_operation_id"), operationId});
            MultipartFileLists files;
            if (!images.isEmpty()) {
                files.append({QStringLiteral("images"), images});
            }
            if (!videos.isEmpty()) {
                files.append({QStringLiteral("videos"), videos});
            }
            QCoro::Task<JsonObject> request = api->patchMultipart(*path, {}, text, files);
            answer = co_await std::move(request);
        } else {
            QCoro::Task<JsonObject> request = api->patchJson(*path, change);
            answer = co_await std::move(request);
        }
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        const PostItem fresh = postFromPayload(unwrapPost(answer), current.vesk(), m_vesks.knownVesks());
        const bool keepLink = !edit.clearLink && !edit.linkUrl;
        const bool keepMedia = !edit.settings.contains(u"media_order") && images.isEmpty() && videos.isEmpty();
        const bool keepTitle = !edit.title;
        storePostLifecycle(mergePostUpdate(current, fresh, keepLink, keepMedia, keepTitle, m_vesks.activeVesk()));
        attempt->complete();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    attempt->rejected(failure);
    if (self && m_host.isCurrentAccountBoundary(boundary)) {
        m_host.setError(editFailureText(failure));
        m_host.emit();
    }
    co_return false;
}

QCoro::Task<QList<PostItem>> ContentPart::loadPostDrafts(VeskItem vesk)
{
    const QString veskId = vesk.id().trimmed();
    if (!m_host.token() || veskId.isEmpty()) {
        m_draftPosts.clear();
        m_host.emit();
        co_return QList<PostItem>();
    }
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    try {
        QCoro::Task<JsonObject> request = api->getJson(QStringLiteral("/social/posts/?vesk_id=") + queryValue(veskId)
                                                       + QStringLiteral("&status=draft&limit=60"));
        const JsonObject answer = co_await std::move(request);
        if (!self) {
            co_return QList<PostItem>();
        }
        const JsonValue* rows = nullptr;
        for (const QStringView key : {u"results", u"items", u"data"}) {
            if (answer.contains(key)) {
                rows = &answer.value(key);
                break;
            }
        }
        QList<PostItem> drafts;
        for (const JsonObject& row : state::list(rows ? *rows : JsonValue())) {
            if (models::str(unwrapPost(row).value(u"id")).trimmed().isEmpty()) {
                continue;
            }
            drafts.append(postWithFallbackVesk(postFromPayload(row, &vesk, m_vesks.knownVesks()), &vesk));
        }
        m_draftPosts = drafts;
        m_host.emit();
        co_return drafts;
    } catch (...) {
        if (self) {
            m_host.setError(failureText(std::current_exception()));
            m_host.emit();
        }
    }
    co_return self ? m_draftPosts.items() : QList<PostItem>();
}

} // namespace vesk
