#include "core/api/tolvane_api.h"
#include "core/state/community/app_state_community.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_query.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"

#include <algorithm>
#include <exception>

namespace vesk {

namespace {

QString repostKeyOf(const QString& repostId)
{
    return repostId.trimmed().section(u':', -1);
}

// POST sets a mark, DELETE clears it; stale once the part is gone or the
// account changed.
QCoro::Task<AccountAnswer<JsonObject>> sendMark(AccountScope scope, QString path, bool set)
{
    auto send = [&path, set](TolvaneApi& api) { return set ? api.postJson(path, JsonObject()) : api.deleteJson(path); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, send);
    co_return co_await std::move(request);
}

qint64 nextGeneration(QHash<QString, qint64>& generations, const QString& key)
{
    const qint64 generation = generations.value(key, 0) + 1;
    generations.insert(key, generation);
    return generation;
}

// One like toggle: the flag flipped and the count moved, never below 0.
template <typename Record>
Record toggledLike(const Record& item, bool liked)
{
    typename Record::Fields f = item.fields();
    f.liked = liked;
    f.likes = liked ? f.likes + 1 : std::max<qint64>(0, f.likes - 1);
    return Record(std::move(f));
}

template <typename Record>
Record withLike(const Record& item, bool liked, qint64 likes)
{
    typename Record::Fields f = item.fields();
    f.liked = liked;
    f.likes = likes;
    return Record(std::move(f));
}

template <typename Record>
Record withSaved(const Record& item, bool saved)
{
    typename Record::Fields f = item.fields();
    f.saved = saved;
    return Record(std::move(f));
}

PostItem withPinned(const PostItem& post, bool pinned)
{
    PostItem::Fields f = post.fields();
    f.pinned = pinned;
    return PostItem(std::move(f));
}

const PostItem* findByKey(const QList<PostItem>& list, const QString& key)
{
    const auto it = std::find_if(list.cbegin(), list.cend(),
                                 [&key](const PostItem& post) { return post.publicationKey() == key; });
    return it == list.cend() ? nullptr : &*it;
}

const ShortItem* findClipByKey(const QList<ShortItem>& list, const QString& key)
{
    const auto it = std::find_if(list.cbegin(), list.cend(),
                                 [&key](const ShortItem& clip) { return clip.publicationKey() == key; });
    return it == list.cend() ? nullptr : &*it;
}

} // namespace

std::optional<PostItem> ContentPart::findListedPost(const QString& postId) const
{
    for (const RevisedList<PostItem>* list : {&m_posts, &m_catalogPosts, &m_veskPosts}) {
        if (const PostItem* found = findPost(list->items(), postId)) {
            return *found;
        }
    }
    return std::nullopt;
}

std::optional<ShortItem> ContentPart::findKnownClip(const QString& clipId) const
{
    for (const RevisedList<ShortItem>* list : {&m_clips.shorts, &m_clips.catalogShorts, &m_clips.veskShorts}) {
        if (const ShortItem* found = findPost(list->items(), clipId)) {
            return *found;
        }
    }
    for (const ShortItem& clip : m_clips.rememberedShorts.values()) {
        if (clip.id() == clipId) {
            return clip;
        }
    }
    return std::nullopt;
}

QCoro::Task<bool> ContentPart::likePost(QString postId, PostItem shown, QString repostId)
{
    if (!m_host.isAuthenticated()) {
        m_host.setError(QStringLiteral("Войдите, чтобы ставить реакции."));
        m_host.emit();
        co_return false;
    }
    const QString repostKey = repostKeyOf(repostId);
    const QString key = repostKey.isEmpty() ? QStringLiteral("post:") + postId
                                            : QStringLiteral("post-repost:") + repostKey;
    const std::optional<QString> path = repostKey.isEmpty()
        ? segmentPath(QStringLiteral("/social/posts/"), postId, QStringLiteral("like/"))
        : segmentPath(QStringLiteral("/social/post-reposts/"), repostKey, QStringLiteral("like/"));
    if (postId.isEmpty() || !path) {
        co_return false;
    }
    std::optional<PostItem> found;
    for (const RevisedList<PostItem>* list : {&m_posts, &m_catalogPosts, &m_veskPosts}) {
        if (const PostItem* copy = findByKey(list->items(), key)) {
            found = *copy;
            break;
        }
    }
    if (!found) {
        // Shown only by the caller: the opened posts hold the copy to change.
        if (m_community && m_community->openedPosts().contains(key)) {
            found = m_community->openedPosts().value(key);
        } else {
            found = shown;
        }
        if (m_community) {
            m_community->openedPosts().insert(key, *found);
        }
    }
    const bool wasLiked = found->liked();
    const qint64 likesBefore = found->likes();
    const bool liked = !wasLiked;
    const qint64 generation = nextGeneration(m_postLikeGenerations, key);
    // A repost publication and the reposted post share the id but not the like.
    updatePostCopies(postId, [&key, liked](const PostItem& post) {
        return post.publicationKey() == key ? toggledLike(post, liked) : post;
    });
    m_host.emit();
    if (postId.startsWith(u"local-") || repostKey.startsWith(u"local-")) {
        co_return true;
    }

    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return false;
    }
    QCoro::Task<AccountAnswer<JsonObject>> sending = sendMark(AccountScope(m_host, this, *boundary), *path, liked);
    const AccountAnswer<JsonObject> sent = co_await std::move(sending);
    if (sent.isStale()) {
        co_return false;
    }
    const bool latest = m_postLikeGenerations.value(key) == generation;
    if (!sent.failed()) {
        if (latest) {
            applyPostMetrics(postId, sent.get(), repostKey);
        }
        co_return true;
    }
    if (latest) {
        updatePostCopies(postId, [&key, wasLiked, likesBefore](const PostItem& post) {
            return post.publicationKey() == key ? withLike(post, wasLiked, likesBefore) : post;
        });
        m_host.setError(failureText(sent.error()));
        m_host.emit();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ContentPart::likeShort(QString clipId, QString repostId)
{
    if (!m_host.isAuthenticated()) {
        m_host.setError(QStringLiteral("Войдите, чтобы ставить реакции."));
        m_host.emit();
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString repostKey = repostKeyOf(repostId);
    const QString key = repostKey.isEmpty() ? QStringLiteral("short:") + clipId
                                            : QStringLiteral("short-repost:") + repostKey;
    const std::optional<QString> path = repostKey.isEmpty()
        ? segmentPath(QStringLiteral("/social/shorts/"), clipId, QStringLiteral("like/"))
        : segmentPath(QStringLiteral("/social/short-reposts/"), repostKey, QStringLiteral("like/"));
    if (clipId.isEmpty() || !path) {
        co_return false;
    }
    std::optional<ShortItem> found;
    for (const RevisedList<ShortItem>* list : {&m_clips.shorts, &m_clips.catalogShorts, &m_clips.veskShorts}) {
        if (const ShortItem* copy = findClipByKey(list->items(), key)) {
            found = *copy;
            break;
        }
    }
    if (const ShortItem* remembered = found ? nullptr : m_clips.rememberedShorts.find(key)) {
        found = *remembered;
    }
    if (!found) {
        co_return false;
    }
    const bool wasLiked = found->liked();
    const qint64 likesBefore = found->likes();
    const bool liked = !wasLiked;
    const qint64 generation = nextGeneration(m_shortLikeGenerations, key);
    updateShortCopies(clipId, [&key, liked](const ShortItem& clip) {
        return clip.publicationKey() == key ? toggledLike(clip, liked) : clip;
    });
    m_host.emit();
    if (clipId.startsWith(u"local-") || repostKey.startsWith(u"local-")) {
        co_return true;
    }

    QCoro::Task<AccountAnswer<JsonObject>> sending = sendMark(AccountScope(m_host, this, boundary), *path, liked);
    const AccountAnswer<JsonObject> sent = co_await std::move(sending);
    if (sent.isStale()) {
        co_return false;
    }
    const std::exception_ptr& failure = sent.error();
    const JsonObject answer = sent.failed() ? JsonObject() : sent.get();
    const bool latest = m_shortLikeGenerations.value(key) == generation;
    if (!failure) {
        if (latest) {
            applyShortMetrics(clipId, answer, repostKey, liked);
        }
        co_return true;
    }
    if (!latest) {
        co_return true;
    }
    updateShortCopies(clipId, [&key, wasLiked, likesBefore](const ShortItem& clip) {
        return clip.publicationKey() == key ? withLike(clip, wasLiked, likesBefore) : clip;
    });
    m_host.setError(failureText(failure));
    m_host.emit();
    co_return false;
}

QCoro::Task<bool> ContentPart::togglePostSaved(QString postId)
{
    if (!m_host.isAuthenticated()) {
        m_host.setError(QStringLiteral("Войдите, чтобы сохранять публикации."));
        m_host.emit();
        co_return false;
    }
    const std::optional<PostItem> found = findListedPost(postId);
    const std::optional<QString> path = segmentPath(QStringLiteral("/social/posts/"), postId, QStringLiteral("save/"));
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!found || !path || !boundary) {
        co_return false;
    }
    const bool wasSaved = found->saved();
    const bool saved = !wasSaved;
    const qint64 generation = nextGeneration(m_postSaveGenerations, postId);
    updatePostCopies(postId, [saved](const PostItem& post) { return withSaved(post, saved); });
    m_host.emit();
    if (postId.startsWith(u"local-")) {
        co_return true;
    }

    // Bound to the account, so that a switch drops the old account's answer.
    QCoro::Task<AccountAnswer<JsonObject>> sending = sendMark(AccountScope(m_host, this, *boundary), *path, saved);
    const AccountAnswer<JsonObject> sent = co_await std::move(sending);
    if (sent.isStale()) {
        co_return false;
    }
    const std::exception_ptr& failure = sent.error();
    const JsonObject answer = sent.failed() ? JsonObject() : sent.get();
    if (m_postSaveGenerations.value(postId) != generation) {
        co_return true;
    }
    if (!failure) {
        applyPostMetrics(postId, answer);
        updatePostCopies(postId, [saved](const PostItem& post) { return withSaved(post, saved); });
        m_host.emit();
        co_return true;
    }
    updatePostCopies(postId, [wasSaved](const PostItem& post) { return withSaved(post, wasSaved); });
    m_host.setError(failureText(failure));
    m_host.emit();
    co_return false;
}

QCoro::Task<bool> ContentPart::toggleShortSaved(QString clipId)
{
    if (!m_host.isAuthenticated()) {
        m_host.setError(QStringLiteral("Войдите, чтобы сохранять клипы."));
        m_host.emit();
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const std::optional<ShortItem> found = findKnownClip(clipId);
    const std::optional<QString> path = segmentPath(QStringLiteral("/social/shorts/"), clipId, QStringLiteral("save/"));
    if (!found || !path) {
        co_return false;
    }
    const bool wasSaved = found->saved();
    const bool saved = !wasSaved;
    const qint64 generation = nextGeneration(m_shortSaveGenerations, clipId);
    updateShortCopies(clipId, [saved](const ShortItem& clip) { return withSaved(clip, saved); });
    m_host.emit();
    if (clipId.startsWith(u"local-")) {
        co_return true;
    }

    QCoro::Task<AccountAnswer<JsonObject>> sending = sendMark(AccountScope(m_host, this, boundary), *path, saved);
    const AccountAnswer<JsonObject> sent = co_await std::move(sending);
    if (sent.isStale()) {
        co_return false;
    }
    const std::exception_ptr& failure = sent.error();
    const JsonObject answer = sent.failed() ? JsonObject() : sent.get();
    if (m_shortSaveGenerations.value(clipId) != generation) {
        co_return true;
    }
    if (!failure) {
        applyShortMetrics(clipId, answer, {}, std::nullopt, false);
        updateShortCopies(clipId, [saved](const ShortItem& clip) { return withSaved(clip, saved); });
        m_host.emit();
        co_return true;
    }
    updateShortCopies(clipId, [wasSaved](const ShortItem& clip) { return withSaved(clip, wasSaved); });
    m_host.setError(failureText(failure));
    m_host.emit();
    co_return false;
}

QCoro::Task<bool> ContentPart::setPostPinned(QString postId, bool pinned)
{
    if (!m_host.isAuthenticated()) {
        m_host.setError(QStringLiteral("Войдите, чтобы управлять закрепленными постами."));
        m_host.emit();
        co_return false;
    }
    const std::optional<PostItem> found = findListedPost(postId);
    const std::optional<QString> path = segmentPath(QStringLiteral("/social/posts/"), postId, {});
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!found || !path || !boundary) {
        co_return false;
    }
    const bool wasPinned = found->pinned();
    updatePostCopies(postId, [pinned](const PostItem& post) { return withPinned(post, pinned); });
    m_host.emit();
    if (postId.startsWith(u"local-")) {
        co_return true;
    }

    JsonObject body;
    body.insert(QStringLiteral("is_pinned"), JsonValue(pinned));
    auto patch = [&path, &body](TolvaneApi& api) { return api.patchJson(*path, body); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(AccountScope(m_host, this, *boundary), patch);
    const AccountAnswer<JsonObject> sent = co_await std::move(request);
    if (sent.isStale()) {
        co_return false;
    }
    if (!sent.failed()) {
        applyPostMetrics(postId, sent.get());
        co_return true;
    }
    updatePostCopies(postId, [wasPinned](const PostItem& post) { return withPinned(post, wasPinned); });
    m_host.setError(failureText(sent.error()));
    m_host.emit();
    co_return false;
}

} // namespace vesk
