#include "core/api/tolvane_api.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/models/tolvane_user.h"
#include "core/state/community/app_state_community.h"
#include "core/state/community/content_comments_state.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/storage/preferences_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/spawn.h"
#include "core/util/errors.h"
#include "core/util/path_segments.h"

namespace vesk {

namespace {

const QString kReportedContentKey = QStringLiteral("vesk_reported_content_hidden_v1");
constexpr qsizetype kMaxTargetId = 128;
constexpr qsizetype kMaxDescription = 2000;
constexpr qsizetype kMaxExcerpt = 1000;

constexpr QStringView kReportKinds[] = {
    u"post",         u"channel_post",         u"story",      u"short",         u"video",        u"live",
    u"live_chat",    u"post_comment",         u"short_comment", u"short_repost_comment", u"post_repost_comment",
    u"story_comment", u"live_comment",        u"profile",    u"user",          u"vesk"};
constexpr QStringView kReportReasons[] = {
    u"spam",      u"scam",    u"harassment", u"hate",          u"nudity",      u"violence",
    u"minor_safety", u"self_harm", u"terrorism_extremism", u"drugs", u"weapons", u"misinformation",
    u"privacy",   u"impersonation", u"copyright", u"illegal_content", u"other"};

template <std::size_t N>
bool oneOf(const QString& text, const QStringView (&texts)[N])
{
    for (const QStringView candidate : texts) {
        if (text == candidate) {
            return true;
        }
    }
    return false;
}

// The comment collections a reported comment of a kind can stand in; empty:
// every one. None for a kind that is not a comment.
std::optional<QString> commentPrefix(const QString& kind)
{
    static const QHash<QString, QString> kPrefixes = {
        {QStringLiteral("comment"), QString()},
        {QStringLiteral("post_comment"), QStringLiteral("/social/posts/")},
        {QStringLiteral("short_comment"), QStringLiteral("/social/shorts/")},
        {QStringLiteral("post_repost_comment"), QStringLiteral("/social/post-reposts/")},
        {QStringLiteral("short_repost_comment"), QStringLiteral("/social/short-reposts/")},
        {QStringLiteral("story_comment"), QStringLiteral("/social/stories/")},
        {QStringLiteral("live_comment"), QStringLiteral("/live/")},
    };
    const auto it = kPrefixes.constFind(kind);
    return it == kPrefixes.cend() ? std::nullopt : std::optional<QString>(*it);
}

// The ids of one pass: what each kind hides, gathered once.
struct HiddenTargets {
    QSet<QString> posts;
    QSet<QString> clips;
    QSet<QString> stories;
    QSet<QString> channelPosts;
    QSet<QString> liveStreams;
    QSet<QString> vesks;
    QSet<QString> authors;
    // Collection prefix → comment ids.
    QMap<QString, QSet<QString>> comments;

    void add(const QString& kind, const QSet<QString>& ids)
    {
        if (const std::optional<QString> prefix = commentPrefix(kind)) {
            comments[*prefix].unite(ids);
        } else if (kind == u"post") {
            posts.unite(ids);
        } else if (kind == u"short") {
            clips.unite(ids);
        } else if (kind == u"story") {
            stories.unite(ids);
        } else if (kind == u"channel_post" || kind == u"video") {
            channelPosts.unite(ids);
        } else if (kind == u"live") {
            liveStreams.unite(ids);
        } else if (kind == u"vesk") {
            vesks.unite(ids);
        } else if (kind == u"profile") {
            authors.unite(ids);
        }
    }

    [[nodiscard]] bool isEmpty() const
    {
        return posts.isEmpty() && clips.isEmpty() && stories.isEmpty() && channelPosts.isEmpty()
            && liveStreams.isEmpty() && vesks.isEmpty() && authors.isEmpty() && comments.isEmpty();
    }

    template <typename Record>
    [[nodiscard]] bool ofVeskOrAuthor(const Record& record) const
    {
        return (record.vesk() && vesks.contains(record.vesk()->id())) || authors.contains(record.author().id());
    }
};

// The author of the comment with that id, each comment before its replies.
std::optional<TolvaneUser> commentAuthor(const auto& comments, const QString& id)
{
    for (const CommentItem& comment : comments) {
        if (comment.id() == id) {
            return comment.author();
        }
        if (std::optional<TolvaneUser> author = commentAuthor(comment.replies(), id)) {
            return author;
        }
    }
    return std::nullopt;
}

std::optional<TolvaneUser> blockedUser(const JsonObject& answer)
{
    const JsonValue& value = answer.value(u"blocked_user");
    if (!value.isObject()) {
        return std::nullopt;
    }
    TolvaneUser user = TolvaneUser::fromJson(value.toObject());
    if (user.id().trimmed().isEmpty() && user.username().trimmed().isEmpty()) {
        return std::nullopt;
    }
    return user;
}

} // namespace

void ContentPart::applyReportedContentVisibility()
{
    HiddenTargets hidden;
    for (const auto* source : {&m_hiddenPublications, &m_reportedContentHidden}) {
        for (auto it = source->cbegin(); it != source->cend(); ++it) {
            hidden.add(it.key(), it.value());
        }
    }
    if (hidden.isEmpty()) {
        return;
    }
    const auto keepPost = [&hidden](const PostItem& post) {
        return !hidden.posts.contains(post.id()) && !hidden.ofVeskOrAuthor(post);
    };
    const auto keepClip = [&hidden](const ShortItem& clip) {
        return !hidden.clips.contains(clip.id()) && !hidden.ofVeskOrAuthor(clip);
    };
    replaceKept(m_posts, keepPost);
    replaceKept(m_veskPosts, keepPost);
    replaceKept(m_catalogPosts, keepPost);
    m_clips.rememberedShorts.removeIf([&keepClip](const ShortItem& clip) { return !keepClip(clip); });
    replaceKept(m_clips.shorts, keepClip);
    replaceKept(m_clips.veskShorts, keepClip);
    replaceKept(m_clips.catalogShorts, keepClip);
    removeHomeClips([&keepClip](const ShortItem& clip) { return !keepClip(clip); });
    replaceKept(m_stories, [&hidden](const StoryItem& story) {
        return !hidden.stories.contains(story.id()) && !hidden.ofVeskOrAuthor(story);
    });
    replaceKept(m_channelPosts, [&hidden](const CreatorChannelPostItem& post) {
        return !hidden.channelPosts.contains(post.id()) && !hidden.ofVeskOrAuthor(post);
    });
    replaceKept(m_liveStreams, [&hidden](const LiveStreamItem& stream) {
        return !hidden.liveStreams.contains(stream.id()) && !hidden.ofVeskOrAuthor(stream);
    });
    if (m_community) {
        removeHiddenComments(hidden.comments, hidden.authors);
    }
}

void ContentPart::removeHiddenComments(const QMap<QString, QSet<QString>>& commentIdsByPrefix,
                                       const QSet<QString>& authorIds)
{
    const auto apply = [this](const std::function<bool(const CommentItem&)>& remove, const QString& prefix) {
        const AppStateCommunity::CommentTransform transform = [&remove](const QList<CommentItem>& comments) {
            return withoutComments(comments, remove);
        };
        // The shown comments may belong to no collection.
        QList<CommentItem> shown = transform(m_community->comments());
        if (shown != m_community->comments()) {
            m_community->setComments(std::move(shown));
        }
        m_community->transformCommentCollections(transform, {.collectionPrefix = prefix});
    };
    for (auto it = commentIdsByPrefix.cbegin(); it != commentIdsByPrefix.cend(); ++it) {
        const QSet<QString>& ids = it.value();
        apply([&ids](const CommentItem& comment) { return ids.contains(comment.id()); }, it.key());
    }
    if (!authorIds.isEmpty()) {
        apply([&authorIds](const CommentItem& comment) { return authorIds.contains(comment.author().id()); }, {});
    }
}

void ContentPart::removeHiddenReportedContent(const QString& kind, const QString& id)
{
    // One target is a pass of its own over the same rules.
    const QMap<QString, QSet<QString>> all = std::exchange(m_reportedContentHidden, {{kind, {id}}});
    const QMap<QString, QSet<QString>> managed = std::exchange(m_hiddenPublications, {});
    applyReportedContentVisibility();
    m_reportedContentHidden = all;
    m_hiddenPublications = managed;
}

void ContentPart::removeHomeClips(const std::function<bool(const ShortItem&)>& remove)
{
    const auto keep = [&remove](const ShortItem& clip) { return !remove(clip); };
    if (m_homeClipsForYou) {
        replaceKept(*m_homeClipsForYou, keep);
    }
    replaceKept(m_homeClipsFollowing, keep);
    replaceKept(m_homeShortReposts, keep);
}

void ContentPart::hideReportedContent(const QString& kind, const QString& id)
{
    const QString normalKind = kind.trimmed().toLower();
    const QString target = id.trimmed();
    if (target.isEmpty()) {
        return;
    }
    m_reportedContentHidden[normalKind].insert(target);
    removeHiddenReportedContent(normalKind, target);
    saveReportedContentPrefs();
}

void ContentPart::saveReportedContentPrefs()
{
    if (!m_host.captureAuthenticatedAccountBoundary()) {
        return;
    }
    JsonObject stored;
    for (auto it = m_reportedContentHidden.cbegin(); it != m_reportedContentHidden.cend(); ++it) {
        JsonArray ids;
        for (const QString& id : it.value()) {
            ids.append(id);
        }
        stored.insert(it.key(), ids);
    }
    const QString key = m_host.accountPrefsKey(kReportedContentKey);
    std::shared_ptr<PreferencesStore> preferences = m_host.preferences();
    spawn(m_host.asyncRuntime(), [preferences, key, text = writeJsonString(stored)]() -> QCoro::Task<void> {
        // A failed write is not the reporter's concern.
        preferences->setString(key, text);
        co_return;
    });
}

QCoro::Task<void> ContentPart::loadReportedContentPrefs(std::shared_ptr<PreferencesStore> preferences)
{
    m_reportedContentHidden.clear();
    if (!preferences) {
        co_return;
    }
    const QString text = preferences->getString(m_host.accountPrefsKey(kReportedContentKey)).value_or(QString());
    if (text.isEmpty()) {
        co_return;
    }
    const std::optional<JsonValue> stored = tryParseJson(text.toUtf8());
    if (!stored || !stored->isObject()) {
        co_return;
    }
    for (const JsonObject::Entry& entry : stored->toObject()) {
        const QStringList ids = stateStringList(entry.value);
        if (!ids.isEmpty()) {
            m_reportedContentHidden.insert(entry.key, QSet<QString>(ids.begin(), ids.end()));
        }
    }
}

std::optional<TolvaneUser> ContentPart::reportTargetAuthor(const QString& kind, const QString& id) const
{
    const auto authorIn = [&id](const auto& lists) -> std::optional<TolvaneUser> {
        for (const auto* list : lists) {
            for (const auto& record : *list) {
                if (record.id() == id) {
                    return record.author();
                }
            }
        }
        return std::nullopt;
    };
    if (kind == u"post") {
        return authorIn(std::initializer_list<const RevisedList<PostItem>*>{&m_posts, &m_veskPosts, &m_catalogPosts});
    }
    if (kind == u"short" || kind == u"video") {
        return authorIn(std::initializer_list<const RevisedList<ShortItem>*>{&m_clips.shorts, &m_clips.veskShorts,
                                                                             &m_clips.catalogShorts});
    }
    if (kind == u"story") {
        return authorIn(std::initializer_list<const RevisedList<StoryItem>*>{&m_stories});
    }
    if (kind == u"channel_post") {
        return authorIn(std::initializer_list<const RevisedList<CreatorChannelPostItem>*>{&m_channelPosts});
    }
    if (kind == u"live") {
        return authorIn(std::initializer_list<const RevisedList<LiveStreamItem>*>{&m_liveStreams});
    }
    if (commentPrefix(kind) && kind != u"comment") {
        return m_community ? commentAuthor(m_community->comments(), id) : std::nullopt;
    }
    if (kind == u"profile" || kind == u"user") {
        const auto userIn = [&id](const auto& list) -> std::optional<TolvaneUser> {
            for (const auto& record : list) {
                if (record.author().id() == id) {
                    return record.author();
                }
            }
            return std::nullopt;
        };
        if (auto user = userIn(m_posts)) {
            return user;
        }
        if (auto user = userIn(m_clips.shorts)) {
            return user;
        }
        if (auto user = userIn(m_stories)) {
            return user;
        }
        return userIn(m_liveStreams);
    }
    return std::nullopt;
}

QCoro::Task<bool> ContentPart::reportContent(QString kind, QString targetId, bool blockAuthor, QString copyrightScope,
                                             QString description, QString messageExcerpt, QString reason)
{
    kind = kind.trimmed().toLower();
    reason = reason.trimmed().toLower();
    targetId = targetId.trimmed();
    copyrightScope = copyrightScope.trimmed();
    description = description.trimmed();
    messageExcerpt = messageExcerpt.trimmed();
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    QString path;
    if (boundary && oneOf(kind, kReportKinds) && oneOf(reason, kReportReasons) && !targetId.isEmpty()
        && targetId.size() <= kMaxTargetId && !targetId.startsWith(u"local-") && description.size() <= kMaxDescription
        && messageExcerpt.size() <= kMaxExcerpt) {
        try {
            path = buildPath({u"reports", kind, targetId});
        } catch (const ArgumentError&) {
            path.clear();
        }
    }
    if (path.isEmpty()) {
        m_host.emit();
        co_return false;
    }
    const std::optional<TolvaneUser> localAuthor = blockAuthor ? reportTargetAuthor(kind, targetId) : std::nullopt;
    JsonObject body{{QStringLiteral("reason"), reason}};
    if (blockAuthor) {
        body.insert(QStringLiteral("block_author"), true);
    }
    if (!copyrightScope.isEmpty()) {
        body.insert(QStringLiteral("copyright_scope"), copyrightScope);
    }
    if (!description.isEmpty()) {
        body.insert(QStringLiteral("description"), description);
    }
    if (!messageExcerpt.isEmpty()) {
        body.insert(QStringLiteral("message_excerpt"), messageExcerpt);
    }
    const AccountScope scope(m_host, this, *boundary);
    auto post = [path, body](TolvaneApi& api) { return api.postJson(path, body); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, post);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale()) {
        co_return false;
    }
    if (answer.failed()) {
        m_host.setError(failureText(answer.error()));
        m_host.emit();
        co_return false;
    }
    hideReportedContent(kind, targetId);
    if (blockAuthor) {
        std::optional<TolvaneUser> blocked = blockedUser(answer.get());
        if (!blocked) {
            blocked = localAuthor;
        }
        if (blocked && (!blocked->id().isEmpty() || !blocked->username().isEmpty()) && m_blockedAuthor) {
            m_blockedAuthor(*blocked);
        }
        m_host.setSecurityMessage(
            QStringLiteral("Автор заблокирован. Его материалы удалены из ленты, модерация уведомлена."));
    }
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

} // namespace vesk
