#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/models/trash_item.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_query.h"
#include "core/state/content/publication_attempt.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/async/spawn.h"
#include "core/util/errors.h"

#include <QPointer>

#include <algorithm>

namespace vesk {

namespace {

QString storyFailureText(const std::exception_ptr& failure)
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
    return QStringLiteral("Не удалось выполнить действие с историей.");
}

bool isHeart(const QString& reaction)
{
    return reaction == QStringLiteral("\u2764") || reaction == QStringLiteral("\u2764\uFE0F");
}

std::optional<QString> storyPath(const QString& id, const QString& suffix)
{
    return segmentPath(QStringLiteral("/social/stories/"), id, suffix);
}

} // namespace

void ContentPart::changeStories(const QString& id, const std::function<void(StoryItem::Fields&)>& change)
{
    QList<StoryItem> stories = m_stories.items();
    for (StoryItem& story : stories) {
        if (story.id() == id) {
            StoryItem::Fields f = story.fields();
            change(f);
            story = StoryItem(std::move(f));
        }
    }
    m_stories = std::move(stories);
}

QCoro::Task<void> ContentPart::markStoryViewed(QString id)
{
    if (id.isEmpty() || !m_host.isAuthenticated()) {
        co_return;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const std::optional<StoryItem> before = findStory(m_stories.items(), id);
    StoryFeedState& record = storyCollection();
    const bool fresh = !record.viewedIds.contains(id);
    record.viewedIds.insert(id);
    ++record.revision;
    changeStories(id, [fresh](StoryItem::Fields& f) {
        if (fresh && !f.hasSeen && !f.isOwner) {
            ++f.viewsCount;
        }
        f.hasSeen = true;
    });
    m_host.emit();
    const std::optional<QString> path = storyPath(id, QStringLiteral("view/"));
    if (id.startsWith(u"local-") || !path) {
        co_return;
    }
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    try {
        QCoro::Task<JsonObject> request = api->postJson(*path, JsonObject());
        const JsonObject answer = co_await std::move(request);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return;
        }
        const qint64 views = models::readInt(answer.value(u"views"), before ? before->viewsCount() : 0);
        changeStories(id, [views](StoryItem::Fields& f) {
            f.viewsCount = views;
            f.hasSeen = true;
        });
        m_host.emit();
    } catch (...) {
        // A view that did not reach the service stays marked here.
    }
}

QCoro::Task<bool> ContentPart::replyToStory(QString id, QString message, QString reaction)
{
    message = message.trimmed();
    reaction = reaction.trimmed();
    const std::optional<QString> path = storyPath(id, QStringLiteral("reply/"));
    if (!m_host.isAuthenticated() || id.isEmpty() || id.startsWith(u"local-") || !path) {
        m_host.emit();
        co_return false;
    }
    if (message.isEmpty() && reaction.isEmpty()) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = api->postJson(
            *path, JsonObject{{QStringLiteral("message"), message}, {QStringLiteral("reaction"), reaction}});
        const JsonObject answer = co_await std::move(request);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        StoryFeedState& record = storyCollection();
        ++record.revision;
        const JsonValue& createdValue = answer.value(u"created");
        const bool created = !(createdValue.isBool() && !createdValue.toBool());
        const bool heart = isHeart(reaction);
        if (heart) {
            record.likedIds.insert(id);
        }
        changeStories(id, [&](StoryItem::Fields& f) {
            f.hasLiked = f.hasLiked || heart;
            if (created && !message.isEmpty()) {
                ++f.repliesCount;
            }
            if (created && !reaction.isEmpty()) {
                ++f.reactionsCount;
            }
        });
        m_host.emit();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_host.isCurrentAccountBoundary(boundary)) {
        m_host.setError(storyFailureText(failure));
        m_host.emit();
    }
    co_return false;
}

QCoro::Task<bool> ContentPart::saveStoryAudience(QString id, QString audience)
{
    const std::optional<AppAccountBoundary> captured = m_host.captureAuthenticatedAccountBoundary();
    const std::optional<QString> path = storyPath(id, {});
    if (!captured || id.isEmpty() || !path) {
        co_return false;
    }
    const AppAccountBoundary boundary = *captured;
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = api->patchJson(*path, JsonObject{{QStringLiteral("audience"), audience}});
        co_await std::move(request);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        ++storyCollection().revision;
        changeStories(id, [&audience](StoryItem::Fields& f) { f.audience = audience; });
        m_host.setError(std::nullopt);
        m_host.emit();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_host.isCurrentAccountBoundary(boundary)) {
        m_host.setError(storyFailureText(failure));
        m_host.emit();
    }
    co_return false;
}

void ContentPart::reloadCreatorFigures(AppAccountBoundary boundary, std::shared_ptr<TolvaneApi> api)
{
    spawn(m_host.asyncRuntime(), refreshShortStudioAfterMutation(boundary, std::move(api), true));
}

QCoro::Task<bool> ContentPart::deleteStory(QString id)
{
    const std::optional<AppAccountBoundary> captured = m_host.captureAuthenticatedAccountBoundary();
    const std::optional<QString> path = storyPath(id, {});
    if (!m_host.isAuthenticated() || id.isEmpty() || !captured || !path) {
        co_return false;
    }
    const AppAccountBoundary boundary = *captured;
    const std::shared_ptr<StoryFeedState> record = (storyCollection(), m_storyFeedState);
    if (record->pendingDeletionIds.contains(id)) {
        co_return false;
    }
    record->pendingDeletionIds.insert(id);
    ++record->revision;
    QList<StoryItem> removed;
    for (const StoryItem& story : m_stories.items()) {
        if (story.id() == id) {
            removed.append(story);
        }
    }
    replaceKept(m_stories, [&id](const StoryItem& story) { return story.id() != id; });
    m_host.emit();

    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = api->deleteJson(*path);
        co_await std::move(request);
    } catch (const TolvaneApiException& error) {
        if (error.statusCode() != 404) {
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    bool deleted = false;
    const bool current = m_host.isCurrentAccountBoundary(boundary);
    if (!failure && current) {
        record->deletedIds.insert(id);
        ++record->revision;
        replaceKept(m_stories, [&id](const StoryItem& story) { return story.id() != id; });
        m_host.setError(std::nullopt);
        m_host.emit();
        reloadCreatorFigures(boundary, api);
        deleted = true;
    } else if (failure && current) {
        QList<StoryItem> stories = m_stories.items();
        for (const StoryItem& story : removed) {
            const bool present = std::any_of(stories.begin(), stories.end(),
                                             [&story](const StoryItem& shown) { return shown.id() == story.id(); });
            if (!present) {
                stories.append(story);
            }
        }
        std::stable_sort(stories.begin(), stories.end(),
                         [](const StoryItem& a, const StoryItem& b) { return a.createdAt() > b.createdAt(); });
        m_stories = std::move(stories);
        m_host.setError(storyFailureText(failure));
        m_host.emit();
    }
    record->pendingDeletionIds.remove(id);
    ++record->revision;
    co_return deleted;
}

QCoro::Task<bool> ContentPart::restoreDeletedStory(StoryItem story)
{
    if (!m_host.isAuthenticated() || story.id().isEmpty() || !m_restoreTrash) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const QString title = story.caption().isEmpty() ? QStringLiteral("История") : story.caption();
    QCoro::Task<bool> restoring = m_restoreTrash(TrashItem({QStringLiteral("story"), story.id(), title, std::nullopt, true}));
    const bool restored = co_await std::move(restoring);
    if (!restored || !self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
    StoryFeedState& record = storyCollection();
    record.deletedIds.remove(story.id());
    ++record.revision;
    QList<StoryItem> stories{story};
    for (const StoryItem& other : m_stories.items()) {
        if (other.id() != story.id()) {
            stories.append(other);
        }
    }
    m_stories = std::move(stories);
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> ContentPart::createStory(StoryDraft draft)
{
    const QString kind = draft.sharedContentKind.trimmed();
    const QString sharedId = draft.sharedContentId.trimmed();
    const bool repost = (kind == u"post" || kind == u"short") && !sharedId.isEmpty();
    if ((!kind.isEmpty() || !sharedId.isEmpty()) && !repost) {
        co_return false;
    }
    const QString caption = draft.caption.trimmed();
    const QString audience = draft.audience.trimmed().isEmpty() ? QStringLiteral("public") : draft.audience.trimmed();
    const QString image = draft.imagePath.value_or(QString());
    const QString video = draft.videoPath.value_or(QString());
    if (!repost && caption.isEmpty() && image.isEmpty() && video.isEmpty()) {
        co_return false;
    }
    std::optional<VeskItem> vesk;
    if (draft.veskId) {
        for (const VeskItem& candidate : m_vesks.manageableVesks()) {
            if (candidate.id() == *draft.veskId) {
                vesk = candidate;
                break;
            }
        }
    } else {
        vesk = m_vesks.activeVesk();
    }
    if (!vesk || !vesk->hasPermission(u"can_create_stories")) {
        m_host.setError(QStringLiteral("Выберите веск с правом публиковать истории."));
        m_host.emit();
        co_return false;
    }
    const std::optional<AppAccountBoundary> captured = m_host.captureAuthenticatedAccountBoundary();
    if (!captured) {
        m_host.emit();
        co_return false;
    }
    const AppAccountBoundary boundary = *captured;
    std::shared_ptr<PublicationAttempt> attempt =
        draft.attempt ? draft.attempt : std::make_shared<PublicationAttempt>();
    JsonObject body{{QStringLiteral("vesk_id"), vesk->id()},
                    {QStringLiteral("caption"), caption},
                    {QStringLiteral("audience"), audience}};
    if (repost) {
        body.insert(QStringLiteral("shared_content_kind"), kind);
        body.insert(QStringLiteral("shared_content_id"), sharedId);
    }
    body.insert(QStringLiteral("replies_enabled"), draft.repliesEnabled);
    body.insert(QStringLiteral("reactions_enabled"), draft.reactionsEnabled);
    body.insert(QStringLiteral("ad_disclosure"), draft.adDisclosure.toJson());
    MultipartFields text = stringFields(body);
    QStringList media;
    if (!image.isEmpty()) {
        media << image;
    }
    if (!video.isEmpty()) {
        media << video;
    }

    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    std::exception_ptr failure;
    bool apiFailure = false;
    try {
        QCoro::Task<QString> preparing = attempt->prepare(m_host.preferences(), m_host.random(), m_host.user().id(),
                                                          vesk->id(), text, media, QStringLiteral("story"));
        const QString operationId = co_await std::move(preparing);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        text.append({QStringLiteral("publication_operation_id"), operationId});
        JsonObject answer;
        if (media.isEmpty()) {
            JsonObject json;
            for (const QPair<QString, QString>& field : text) {
                json.insert(field.first, field.second);
            }
            QCoro::Task<JsonObject> request = api->postJson(QStringLiteral("/social/stories/"), json);
            answer = co_await std::move(request);
        } else {
            MultipartFiles files;
            if (!image.isEmpty()) {
                files.append({QStringLiteral("image"), image});
            }
            if (!video.isEmpty()) {
                files.append({QStringLiteral("video"), video});
            }
            QCoro::Task<JsonObject> request = api->postMultipart(QStringLiteral("/social/stories/"), files, text);
            answer = co_await std::move(request);
        }
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        const JsonObject payload = unwrapStory(answer);
        if (models::str(payload.value(u"id")).trimmed().isEmpty()) {
            throw StateError(QStringLiteral("Сервер не подтвердил создание истории."));
        }
        const StoryItem story = StoryItem::fromJson(payload);
        ++storyCollection().revision;
        QList<StoryItem> stories{story};
        for (const StoryItem& other : m_stories.items()) {
            if (other.id() != story.id()) {
                stories.append(other);
            }
        }
        m_stories = std::move(stories);
        m_host.setError(std::nullopt);
        m_host.emit();
        reloadCreatorFigures(boundary, api);
        attempt->complete();
        co_return true;
    } catch (const TolvaneApiException&) {
        failure = std::current_exception();
        apiFailure = true;
    } catch (...) {
        failure = std::current_exception();
    }
    attempt->rejected(failure);
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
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
    m_host.setError(storyFailureText(failure));
    m_host.emit();
    co_return false;
}

} // namespace vesk
