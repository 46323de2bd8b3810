#include "core/json/json_parser.h"
#include "core/models/block_list_items.h"
#include "core/models/clip_audio_binding.h"
#include "core/models/comment_item.h"
#include "core/models/creator_channel_post_item.h"
#include "core/models/json_readers.h"
#include "core/models/live_chat.h"
#include "core/models/live_stream_item.h"
#include "core/models/native_ad_items.h"
#include "core/models/post_item.h"
#include "core/models/short_ad_option.h"
#include "core/models/short_ad_overlay.h"
#include "core/models/short_item.h"
#include "core/models/story_item.h"
#include "core/models/vesk_admin_items.h"
#include "core/util/random_source.h"

#include <gtest/gtest.h>

#include <set>

using namespace vesk;

namespace {

constexpr QStringView kKeys[] = {
#include "tests/core/models/record_keys.inc"
};

// Texts that readers treat specially: dates, numbers, URLs, words.
const char16_t* const kTexts[] = {
    u"",       u" ",           u"0x7fffffffffffffff", u"-9223372036854775809", u"1e999", u"NaN", u"true", u"no",
    u"%",      u"%zz%E2%9C",   u"/media/x",           u"/api/media/../x",      u"https://cdn.vesk.test/api/media/a",
    u"demo://", u"http://[::1", u"2024-13-45T99:99:99Z", u"+999999-01-01T00:00:00Z", u"\u0000\u0001",
    u"\U0001F600", u"\xD800", u"ended", u"live", u"post:", u":", u"bottom", u"large", u"small_top_left",
};

class HostileJson {
public:
    explicit HostileJson(quint64 seed) : m_random(seed) {}

    JsonValue value(int depth)
    {
        switch (m_random.nextInt(depth > 4 ? 7 : 9)) {
        case 0:
            return JsonValue();
        case 1:
            return JsonValue(m_random.nextInt(2) == 0);
        case 2: {
            const qint64 picks[] = {0, 1, -1, 2, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
            return JsonValue(picks[m_random.nextInt(6)]);
        }
        case 3: {
            const double picks[] = {0.0, -0.0, 0.5, -2.5, 1e300, -1e300, 4.9e-324};
            return JsonValue(picks[m_random.nextInt(7)]);
        }
        case 4:
        case 5:
        case 6:
            return JsonValue(QString::fromUtf16(kTexts[m_random.nextInt(std::size(kTexts))]));
        case 7: {
            JsonArray array;
            const qint64 n = m_random.nextInt(4);
            for (qint64 i = 0; i < n; ++i) {
                array.append(value(depth + 1));
            }
            return JsonValue(array);
        }
        default:
            return JsonValue(object(depth + 1));
        }
    }

    JsonObject object(int depth)
    {
        JsonObject out;
        const qint64 n = m_random.nextInt(depth == 0 ? 40 : 6);
        for (qint64 i = 0; i < n; ++i) {
            out.insert(kKeys[m_random.nextInt(std::size(kKeys))].toString(), value(depth));
        }
        return out;
    }

private:
    SeededRandom m_random;
};

// Every reader of these records on one object.
void readEverything(const JsonObject& j)
{
    const JsonValue v(j);
    (void)TolvaneUser::fromJson(j).canAppearInUserSearch();
    (void)CloseFriendInfo::fromJson(j).user();
    (void)BlockedUserItem::fromJson(j);
    (void)BlockedVeskItem::fromJson(j);
    const VeskItem vesk = VeskItem::fromJson(j);
    (void)vesk.asUser();
    (void)vesk.effectiveTopics();
    (void)VeskMemberItem::fromJson(j);
    (void)VeskSubscriberItem::fromJson(j);
    (void)VeskJoinRequestItem::fromJson(j);
    (void)VeskReadingState::fromJson(j);
    (void)VeskPostSuggestionItem::fromJson(j);
    (void)VeskContentNotificationItem::fromJson(j);
    (void)veskFromJson(j);
    (void)AdDisclosure::fromJson(v).toJson();
    (void)NativeAdDeliveryConfig::fromJson(v);
    (void)NativeAdItem::fromJson(j).deliveryIsFresh();
    (void)AdOffer::fromJson(j);
    const PostItem post = PostItem::fromJson(j);
    (void)post.publicationKey();
    (void)post.sourceUser();
    (void)post.copyWith({.likes = 1});
    const CreatorChannelPostItem channelPost = CreatorChannelPostItem::fromJson(j);
    (void)channelPost.reactionTotal();
    (void)channelPost.sourceUser();
    (void)mediaUrls(v);
    const ShortItem clip = ShortItem::fromJson(j);
    (void)clip.preferredPlaybackUrl();
    (void)clip.withFreshContent(ShortItem::fromJson(j));
    (void)clip.copyWith({.clearVesk = true});
    for (const PlaybackVariant& variant : clip.playbackVariants()) {
        (void)variant.displayLabel();
        (void)variant.detailLabel();
    }
    (void)ClipAudioBinding::fromJson(v).title();
    (void)MusicTrack::fromJson(v).displayArtist();
    (void)ShortAdOverlay::tryParse(v);
    (void)ShortAdOverlay::fromJson(v).isUsable();
    (void)ShortAdOption::fromJson(j).isUsable();
    (void)ShortAdOptions::fromJson(j);
    const StoryItem story = StoryItem::fromJson(j);
    (void)story.isActiveAt(models::now());
    (void)StoryHighlightItem::fromJson(j).visibleStories();
    const CommentItem comment = CommentItem::fromJson(j);
    (void)comment.copyWith({});
    const LiveChatSnapshot chat = LiveChatSnapshot::fromJson(j);
    (void)mergeLiveChatSnapshots(chat, LiveChatSnapshot::fromJson(j));
    for (const LiveChatLine& line : chat.messages()) {
        (void)line.asComment();
    }
    const LiveStreamItem stream = LiveStreamItem::fromJson(j);
    (void)stream.mergePlaybackCredentialResponse(j);
    (void)stream.mediaBadgeLabel();
    (void)stream.readCredentialNeedsRefresh();
    for (const LiveDestinationItem& destination : stream.destinations()) {
        (void)destination.toJson();
    }
    (void)stream.studio().toJson();
}

TEST(HostileJson, RandomObjectsNeverThrow)
{
    for (quint64 seed = 1; seed <= 400; ++seed) {
        HostileJson generator(seed);
        const JsonObject object = generator.object(0);
        EXPECT_NO_THROW(readEverything(object)) << "seed " << seed;
    }
}

TEST(HostileJson, EveryKeyWithEveryWrongType)
{
    const JsonValue kinds[] = {
        JsonValue(),
        JsonValue(true),
        JsonValue(qint64(-1)),
        JsonValue(1e300),
        JsonValue(QStringLiteral("%zz")),
        JsonValue(JsonArray{JsonValue(1), JsonValue(QStringLiteral("x")), JsonValue(JsonArray())}),
        JsonValue(JsonObject()),
        JsonValue(JsonObject{{QStringLiteral("id"), JsonArray()}, {QStringLiteral("url"), JsonObject()}}),
    };
    for (const JsonValue& kind : kinds) {
        JsonObject object;
        for (QStringView key : kKeys) {
            object.insert(key.toString(), kind);
        }
        EXPECT_NO_THROW(readEverything(object));
    }
    EXPECT_NO_THROW(readEverything(JsonObject()));
}

TEST(HostileJson, DeepNestingUnderEveryKey)
{
    // The parser's own limit: 512 levels parse.
    const QByteArray arrays = QByteArray(511, '[') + "{}" + QByteArray(511, ']');
    const JsonValue deepArray = parseJson(arrays);
    QByteArray objects;
    for (int i = 0; i < 511; ++i) {
        objects += R"({"url":)";
    }
    objects += "{}";
    objects += QByteArray(511, '}');
    const JsonValue deepMap = parseJson(objects);
    QByteArray replies;
    for (int i = 0; i < 255; ++i) {
        replies += R"({"replies":[)";
    }
    replies += "{}";
    for (int i = 0; i < 255; ++i) {
        replies += "]}";
    }
    const JsonValue deepReplies = parseJson(replies);

    for (const JsonValue* deep : {&deepArray, &deepMap, &deepReplies}) {
        JsonObject object;
        for (QStringView key : kKeys) {
            object.insert(key.toString(), *deep);
        }
        EXPECT_NO_THROW(readEverything(object));
        EXPECT_NO_THROW(readEverything(deep->toObject()));
    }
    EXPECT_EQ(models::mediaUrl(deepMap, QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST(HostileJson, MissingRequiredIdsBecomeDistinctSyntheticIds)
{
    std::set<QString> ids;
    for (int i = 0; i < 500; ++i) {
        const PostItem post = PostItem::fromJson(JsonObject());
        const ShortItem clip = ShortItem::fromJson(JsonObject());
        const VeskItem vesk = VeskItem::fromJson(JsonObject());
        const CommentItem comment = CommentItem::fromJson(JsonObject());
        const LiveStreamItem stream = LiveStreamItem::fromJson(JsonObject());
        for (const QString* id : {&post.id(), &clip.id(), &vesk.id(), &vesk.ownerId(), &comment.id(), &stream.id()}) {
            EXPECT_TRUE(ids.insert(*id).second) << id->toStdString();
        }
    }
    EXPECT_EQ(ids.size(), 3000u);
}

} // namespace
