#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_query.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"

#include <QPointer>

namespace vesk {

namespace {

QStringList savedTagList(const JsonValue& value)
{
    QStringList tags;
    if (!value.isArray()) {
        return tags;
    }
    for (const JsonValue& tag : value.toArray()) {
        const QString text = models::textForm(tag).trimmed();
        if (!text.isEmpty() && !tag.isNull()) {
            tags.append(text);
        }
    }
    return tags;
}

QString savedFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Не удалось сохранить изменения подборок.");
    }
}

std::optional<QString> collectionPath(const QString& id, const QString& suffix)
{
    return segmentPath(QStringLiteral("/saved/collections/"), id, suffix);
}

} // namespace

bool ContentPart::savedAnswerUsable(const std::exception_ptr& failure, const AppAccountBoundary& boundary)
{
    // Account A's answer must not land in account B's organizer.
    if (!m_host.isCurrentAccountBoundary(boundary)) {
        return false;
    }
    if (failure) {
        m_host.setError(savedFailureText(failure));
        m_host.emit();
        return false;
    }
    return true;
}

QCoro::Task<void> ContentPart::loadSavedOrganizer()
{
    if (!m_host.isAuthenticated()) {
        co_return;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    // Both requests leave at once (the tasks start eagerly).
    QCoro::Task<JsonObject> collectionsRequest = api->getJson(QStringLiteral("/saved/collections/"));
    QCoro::Task<JsonObject> savedRequest = api->getJson(QStringLiteral("/social/saved/?scope=all&limit=100"));
    std::exception_ptr failure;
    JsonObject collectionsAnswer;
    JsonObject savedAnswer;
    try {
        collectionsAnswer = co_await std::move(collectionsRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        savedAnswer = co_await std::move(savedRequest);
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    if (failure) {
        m_host.setError(savedFailureText(failure));
        m_host.emit();
        co_return;
    }
    QList<SavedCollectionInfo> collections;
    for (const JsonObject& row : state::list(collectionsAnswer.value(u"results"))) {
        SavedCollectionInfo collection = SavedCollectionInfo::fromJson(row);
        if (!collection.id().isEmpty()) {
            collections.append(std::move(collection));
        }
    }
    const QList<VeskItem> known = m_vesks.knownVesks();
    QMap<QString, QStringList> tags;
    QList<PostItem> savedPosts;
    for (const JsonObject& row : state::list(savedAnswer.value(u"posts"))) {
        const JsonObject payload = state::map(row.value(u"post"));
        if (payload.isEmpty()) {
            continue;
        }
        const PostItem post = postFromPayload(payload, nullptr, known).copyWith({.saved = true});
        tags.insert(QStringLiteral("post:") + post.id(), savedTagList(row.value(u"tags")));
        savedPosts.append(post);
    }
    QList<ShortItem> savedClips;
    for (const JsonObject& row : state::list(savedAnswer.value(u"shorts"))) {
        const JsonObject payload = state::map(row.value(u"short"));
        if (payload.isEmpty()) {
            continue;
        }
        const ShortItem clip = shortFromPayload(payload, nullptr, known).copyWith({.saved = true});
        tags.insert(QStringLiteral("short:") + clip.id(), savedTagList(row.value(u"tags")));
        savedClips.append(clip);
    }
    m_savedCollections = collections;
    QList<PostItem> merged = savedPosts;
    merged.append(m_posts.items());
    m_posts = mergePostLists(merged);
    rememberShortPublications(savedClips);
    m_savedTags = tags;
    m_host.emit();
}

QCoro::Task<std::optional<SavedCollectionInfo>> ContentPart::createSavedCollection(QString title)
{
    title = title.trimmed();
    if (!m_host.isAuthenticated() || title.isEmpty()) {
        co_return std::nullopt;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    JsonObject body;
    body.insert(QStringLiteral("title"), title);
    body.insert(QStringLiteral("emoji"), QStringLiteral("🔖"));
    std::exception_ptr failure;
    JsonObject answer;
    try {
        answer = co_await api->postJson(QStringLiteral("/saved/collections/"), body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !savedAnswerUsable(failure, boundary)) {
        co_return std::nullopt;
    }
    const SavedCollectionInfo collection = SavedCollectionInfo::fromJson(state::map(answer.value(u"collection")));
    m_savedCollections.append(collection);
    m_host.emit();
    co_return collection;
}

QCoro::Task<bool> ContentPart::updateSavedCollection(SavedCollectionInfo collection, QString title)
{
    title = title.trimmed();
    const std::optional<QString> path = collectionPath(collection.id(), {});
    if (!m_host.isAuthenticated() || collection.id().isEmpty() || title.isEmpty() || !path) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    JsonObject body;
    body.insert(QStringLiteral("title"), title);
    std::exception_ptr failure;
    JsonObject answer;
    try {
        answer = co_await api->patchJson(*path, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !savedAnswerUsable(failure, boundary)) {
        co_return false;
    }
    const SavedCollectionInfo updated = SavedCollectionInfo::fromJson(state::map(answer.value(u"collection")));
    for (SavedCollectionInfo& existing : m_savedCollections) {
        if (existing.id() == collection.id()) {
            existing = updated;
        }
    }
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> ContentPart::deleteSavedCollection(SavedCollectionInfo collection)
{
    const std::optional<QString> path = collectionPath(collection.id(), {});
    if (!m_host.isAuthenticated() || collection.id().isEmpty() || !path) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    std::exception_ptr failure;
    try {
        co_await api->deleteJson(*path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !savedAnswerUsable(failure, boundary)) {
        co_return false;
    }
    const QString id = collection.id();
    m_savedCollections.removeIf([&id](const SavedCollectionInfo& existing) { return existing.id() == id; });
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> ContentPart::setSavedCollectionItem(QString collectionId, QString contentId, bool add, QString kind)
{
    const std::optional<QString> path = collectionPath(collectionId, QStringLiteral("items/"));
    if (!m_host.isAuthenticated() || !path) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    JsonObject body;
    body.insert(QStringLiteral("kind"), kind);
    body.insert(QStringLiteral("content_id"), contentId);
    std::exception_ptr failure;
    try {
        if (add) {
            co_await api->postJson(*path, body);
        } else {
            co_await api->deleteJson(*path, body);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !savedAnswerUsable(failure, boundary)) {
        co_return false;
    }
    QCoro::Task<void> reload = loadSavedOrganizer();
    co_await std::move(reload);
    co_return true;
}

QCoro::Task<bool> ContentPart::updateSavedTags(QString contentId, QString kind, QStringList tags)
{
    if (!m_host.isAuthenticated()) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    JsonArray sent;
    for (const QString& tag : tags) {
        sent.append(tag);
    }
    JsonObject body;
    body.insert(QStringLiteral("kind"), kind);
    body.insert(QStringLiteral("content_id"), contentId);
    body.insert(QStringLiteral("tags"), sent);
    std::exception_ptr failure;
    JsonObject answer;
    try {
        answer = co_await api->patchJson(QStringLiteral("/saved/tags/"), body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !savedAnswerUsable(failure, boundary)) {
        co_return false;
    }
    QMap<QString, QStringList> copy = m_savedTags;
    copy.insert(kind + u':' + contentId, savedTagList(answer.value(u"tags")));
    m_savedTags = copy;
    m_host.emit();
    co_return true;
}

} // namespace vesk
