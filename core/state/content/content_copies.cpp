#include "core/json/json_value.h"
#include "core/state/community/app_state_community.h"
#include "core/state/content/content_part.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"

#include <limits>

namespace vesk {

namespace {

constexpr qint64 kAbsent = std::numeric_limits<qint64>::min();

template <typename T>
void changeCopies(RevisedList<T>& list, const QString& id, const std::function<T(const T&)>& change)
{
    bool touched = false;
    QList<T> next = list.items();
    for (T& item : next) {
        if (item.id() == id) {
            item = change(item);
            touched = true;
        }
    }
    if (touched) {
        list = std::move(next);
    }
}

const JsonValue* firstPresent(std::initializer_list<const JsonValue*> values)
{
    for (const JsonValue* value : values) {
        if (value && !value->isNull()) {
            return value;
        }
    }
    return nullptr;
}

std::optional<qint64> count(std::initializer_list<const JsonValue*> values)
{
    const JsonValue* value = firstPresent(values);
    if (!value) {
        return std::nullopt;
    }
    const qint64 read = state::asInt(*value, kAbsent);
    return read == kAbsent ? std::nullopt : std::optional<qint64>(read);
}

std::optional<bool> flag(std::initializer_list<const JsonValue*> values)
{
    const JsonValue* value = firstPresent(values);
    return value && value->isBool() ? std::optional<bool>(value->toBool()) : std::nullopt;
}

// What an action's answer says of one publication's counters and flags.
struct Metrics {
    std::optional<qint64> likes;
    std::optional<qint64> views;
    std::optional<qint64> reposts;
    std::optional<qint64> originalViews;
    std::optional<bool> liked;
    std::optional<bool> saved;
    std::optional<bool> pinned;

    static Metrics read(const JsonObject& answer, const JsonObject& item)
    {
        const JsonValue& stats = item.value(u"stats");
        const JsonValue& viewer = item.value(u"viewer");
        Metrics m;
        m.likes = count({item.find(u"likes_count"), item.find(u"likes"), &stats[u"likes"], answer.find(u"likes")});
        m.views = count({item.find(u"views_count"), item.find(u"views"), &stats[u"views"], answer.find(u"views")});
        m.reposts = count({item.find(u"reposts_count"), item.find(u"reposts"), &stats[u"reposts"], answer.find(u"reposts")});
        m.originalViews = count({answer.find(u"original_views")});
        m.liked = flag({item.find(u"liked"), item.find(u"is_liked"), &viewer[u"is_liked"]});
        m.saved = flag({item.find(u"saved"), item.find(u"is_saved"), &viewer[u"is_saved"], answer.find(u"saved")});
        m.pinned = flag({item.find(u"pinned"), item.find(u"is_pinned"), &viewer[u"is_pinned"], answer.find(u"is_pinned"),
                         answer.find(u"pinned")});
        return m;
    }
};

JsonObject innerObject(const JsonObject& answer, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        if (answer.value(key).isObject()) {
            return answer.value(key).toObject();
        }
    }
    return answer;
}

// The view and repost rules both kinds share; `own` says the copy is the
// one the answer is about.
template <typename Fields>
void applyCounts(Fields& f, const Metrics& m, bool own, bool isRepost)
{
    if (own) {
        f.views = m.views.value_or(f.views);
    } else if (!isRepost && m.originalViews) {
        f.views = *m.originalViews;
    }
    f.reposts = isRepost ? 0 : m.reposts.value_or(f.reposts);
}

} // namespace

void ContentPart::updatePostCopies(const QString& postId, const std::function<PostItem(const PostItem&)>& change)
{
    changeCopies(m_posts, postId, change);
    changeCopies(m_veskPosts, postId, change);
    changeCopies(m_catalogPosts, postId, change);
    if (m_community) {
        for (PostItem& opened : m_community->openedPosts()) {
            if (opened.id() == postId) {
                opened = change(opened);
            }
        }
    }
}

void ContentPart::updateShortCopies(const QString& clipId, const std::function<ShortItem(const ShortItem&)>& change)
{
    m_clips.rememberedShorts.transform(
        [&clipId, &change](const ShortItem& clip) { return clip.id() == clipId ? change(clip) : clip; });
    changeCopies(m_clips.shorts, clipId, change);
    if (m_homeClipsForYou) {
        changeCopies(*m_homeClipsForYou, clipId, change);
    }
    changeCopies(m_homeClipsFollowing, clipId, change);
    changeCopies(m_homeShortReposts, clipId, change);
    changeCopies(m_clips.veskShorts, clipId, change);
    changeCopies(m_clips.catalogShorts, clipId, change);
}

void ContentPart::applyPostMetrics(const QString& postId, const JsonObject& answer, const QString& repostId)
{
    const Metrics m = Metrics::read(answer, innerObject(answer, {u"post"}));
    updatePostCopies(postId, [&m, &repostId](const PostItem& post) {
        PostItem::Fields f = post.fields();
        const bool own = post.repostId() == repostId;
        if (own) {
            f.likes = m.likes.value_or(f.likes);
            f.liked = m.liked.value_or(f.liked);
        }
        applyCounts(f, m, own, post.isRepost());
        f.saved = m.saved.value_or(f.saved);
        f.pinned = m.pinned.value_or(f.pinned);
        return PostItem(std::move(f));
    });
    m_host.emit();
}

void ContentPart::applyShortMetrics(const QString& clipId, const JsonObject& answer, const QString& repostId,
                                    std::optional<bool> likedOverride, bool updateLikes)
{
    const Metrics m = Metrics::read(answer, innerObject(answer, {u"short", u"clip", u"video"}));
    updateShortCopies(clipId, [&](const ShortItem& clip) {
        ShortItem::Fields f = clip.fields();
        const bool own = clip.repostId() == repostId;
        if (own) {
            if (updateLikes) {
                f.likes = m.likes.value_or(f.likes);
            }
            f.liked = likedOverride.value_or(f.liked);
        }
        applyCounts(f, m, own, clip.isRepost());
        return ShortItem(std::move(f));
    });
    m_host.emit();
}

} // namespace vesk
