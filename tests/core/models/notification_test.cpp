#include "core/json/json_writer.h"
#include "core/models/in_app_notification_item.h"
#include "core/models/native_push_device_item.h"
#include "core/models/notification_settings_snapshot.h"
#include "core/models/push_foundation_snapshot.h"
#include "core/util/clock.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;

namespace {

InAppNotificationItem note(const char* json)
{
    return InAppNotificationItem::fromJson(jo(json));
}

TEST(InAppNotificationItem, EmptyObjectDefaults)
{
    const qint64 before = SystemClock::system().now().micros();
    const InAppNotificationItem n = InAppNotificationItem::fromJson(JsonObject());
    const qint64 after = SystemClock::system().now().micros();
    EXPECT_FALSE(n.id().isEmpty());
    EXPECT_EQ(n.category(), QStringLiteral("social"));
    EXPECT_EQ(n.title(), QStringLiteral("Уведомление"));
    EXPECT_TRUE(n.data().isEmpty());
    EXPECT_FALSE(n.isRead());
    EXPECT_GE(n.createdAt().micros(), before);
    EXPECT_LE(n.updatedAt().micros(), after);
    EXPECT_FALSE(n.readAt());
    EXPECT_FALSE(n.actor());
    EXPECT_EQ(note(R"({"payload":{"thread_id":3}})").chatThreadId(), QStringLiteral("3"));
    EXPECT_TRUE(note(R"({"data":{},"payload":{"thread_id":3}})").chatThreadId().isEmpty());
}

TEST(InAppNotificationItem, ActorNameAndBio)
{
    const auto actor = [](const char* json) { return *note(json).actor(); };
    EXPECT_EQ(actor(R"({"actor":{"id":1,"username":"Anna"}})").displayName(), QStringLiteral("Anna"));
    EXPECT_EQ(actor(R"({"actor":{"id":1}})").displayName(), QStringLiteral("Vesk"));
    EXPECT_EQ(actor(R"({"actor":{"id":1,"name":"Пётр","display_name":"Пётр Иванов"}})").displayName(),
              QStringLiteral("Пётр Иванов"));
    EXPECT_EQ(actor(R"({"actor":{"id":1,"description":"о себе"}})").bio(), QString());
    EXPECT_EQ(actor(R"({"actor":{"id":1,"bio":"био","description":"о себе"}})").bio(), QStringLiteral("био"));
    EXPECT_FALSE(note(R"({"actor":{}})").actor());
    EXPECT_FALSE(note(R"({"actor":"anna"})").actor());
}

TEST(InAppNotificationItem, ChatKindsCallsAndPreviews)
{
    const InAppNotificationItem reaction = note(R"({"kind":"dm_reaction","data":{"emoji":"  ❤  "}})");
    EXPECT_TRUE(reaction.isChatMessage());
    EXPECT_TRUE(reaction.isChatReaction());
    EXPECT_EQ(reaction.messagePreview(), QStringLiteral("Реакция ❤ на ваше сообщение"));
    EXPECT_EQ(note(R"({"kind":"dm_reaction"})").messagePreview(), QStringLiteral("Реакция  на ваше сообщение"));

    const InAppNotificationItem sticker = note(R"({"kind":"dm_message","body":"b","data":{"message_type":"STICKER",
        "sticker":{"code":"cat","image_url":"/media/s.webp"},"preview_url":"https://cdn.vesk.test/p.png"}})");
    EXPECT_TRUE(sticker.isChatSticker());
    EXPECT_EQ(sticker.messagePreview(), QString());
    EXPECT_EQ(sticker.chatStickerCode(), QStringLiteral("cat"));
    EXPECT_EQ(sticker.chatStickerImageUrl(), QStringLiteral("https://web.vesk.test/api/media/s.webp"));

    const InAppNotificationItem encrypted = note(R"({"kind":"dm_message","data":{"message_type":"sticker",
        "encrypted":"true","sticker":{"code":"cat","image_url":"https://cdn.vesk.test/s.webp"}}})");
    EXPECT_FALSE(encrypted.chatSticker());
    EXPECT_EQ(encrypted.chatStickerCode(), QString());
    EXPECT_EQ(encrypted.chatStickerImageUrl(), QString());

    const InAppNotificationItem noImage = note(R"({"object_type":"group_message","data":{"message_type":"sticker",
        "sticker":{"code":"dog"},"preview_url":"https://cdn.vesk.test/p.png"}})");
    EXPECT_EQ(noImage.chatStickerImageUrl(), QStringLiteral("https://cdn.vesk.test/p.png"));
    EXPECT_EQ(noImage.previewImageUrl(), QStringLiteral("https://cdn.vesk.test/p.png"));
    EXPECT_EQ(note(R"({"data":{"sticker":{"image_url":"https://cdn.vesk.test/s.webp"}}})").previewImageUrl(),
              QStringLiteral("https://cdn.vesk.test/s.webp"));
    EXPECT_EQ(note(R"({"data":{"sender_avatar_url":"","image_url":"https://cdn.vesk.test/i.png"}})").previewImageUrl(),
              QString());

    const InAppNotificationItem call = note(R"({"kind":"dm_message","data":{"rich_payload":{"call_id":7}}})");
    EXPECT_TRUE(call.isChatCall());
    EXPECT_EQ(call.callId(), QStringLiteral("7"));
    const InAppNotificationItem social = note(R"({"kind":"follow","data":{"call_id":"c9"}})");
    EXPECT_FALSE(social.isChatMessage());
    EXPECT_FALSE(social.isChatCall());
    EXPECT_EQ(social.callId(), QStringLiteral("c9"));
    EXPECT_TRUE(note(R"({"kind":"chat_reminder","data":{"payload":{"kind":"call"}}})").isChatCall());
    EXPECT_FALSE(note(R"({"kind":"chat_reminder","data":{"payload":{}}})").isChatCall());

    EXPECT_EQ(note(R"({"body":"тело","data":{"message_preview":"превью"}})").messagePreview(), QStringLiteral("превью"));
    EXPECT_EQ(note(R"({"body":"тело","data":{"preview_text":""}})").messagePreview(), QStringLiteral("тело"));
    EXPECT_EQ(note(R"({"body":"тело"})").messagePreview(), QStringLiteral("тело"));
}

TEST(InAppNotificationItem, ChatUsername)
{
    EXPECT_EQ(note(R"({"data":{"sender_username":"@@anna "}})").chatUsername(), QStringLiteral("anna"));
    EXPECT_EQ(note(R"({"data":{"sender_username":" @anna"}})").chatUsername(), QStringLiteral("@anna"));
    EXPECT_EQ(note(R"({"data":{"chat_username":"boris"}})").chatUsername(), QStringLiteral("boris"));
    EXPECT_EQ(note(R"({"data":{"sender_username":""},"actor":{"username":"x"}})").chatUsername(), QString());
    EXPECT_EQ(note(R"({"actor":{"username":"@vera"}})").chatUsername(), QStringLiteral("vera"));
}

TEST(InAppNotificationItem, ChatDisplayNameCases)
{
    struct Case {
        const char* json;
        const char* name;
    };
    const Case cases[] = {
        {R"({"actor":{"display_name":"Новое сообщение"},"data":{"sender_display_name":"Анна"}})", "Анна"},
        // The actor's name is the user name and nothing else is left.
        {R"({"actor":{"display_name":"Anna","username":"anna"}})", "Пользователь"},
        {R"({"data":{"sender_username":"anna"}})", "anna"},
        {R"({"title":"Уведомление","data":{"sender_username":"anna"}})", "anna"},
        {R"({"title":"УВЕДОМЛЕНИЕ"})", "Пользователь"},
        {R"({"title":"  @@Мария   Петровна  "})", "Мария Петровна"},
        {R"({"actor":{"display_name":"Anna","username":"anna"},"data":{"actor_display_name":"Анна К."}})", "Анна К."},
        {R"({"actor":{"display_name":"Vesk"},"title":"Борис"})", "Борис"},
        // An actor without a shown name lets the user name through.
        {R"({"actor":{"display_name":"  ","username":"gleb"},"title":"Vesk"})", "gleb"},
        {R"({})", "Пользователь"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(note(c.json).chatDisplayName(), QString::fromUtf8(c.name));
    }
}

TEST(NotificationSettingsSnapshot, ReaderWriterAndCopy)
{
    const NotificationSettingsSnapshot empty = NotificationSettingsSnapshot::fromJson(JsonObject());
    EXPECT_EQ(empty, NotificationSettingsSnapshot());
    EXPECT_EQ(writeJson(empty.toJson()),
              QByteArray(R"({"push_enabled":true,"social_enabled":true,"messages_enabled":true,)"
                         R"("message_previews_enabled":true,"calls_enabled":true,"follows_enabled":true,)"
                         R"("reactions_enabled":true,"comments_enabled":true,"mentions_enabled":true,)"
                         R"("reposts_enabled":true,"vesk_updates_enabled":true,"donations_enabled":true,)"
                         R"("group_invites_enabled":true,"vesk_role_invites_enabled":true,"moderation_enabled":true})"));

    const NotificationSettingsSnapshot off = NotificationSettingsSnapshot::fromJson(
        jo(R"({"push_enabled":"off","reposts_enabled":0,"moderation_enabled":"no","x":false})"));
    EXPECT_FALSE(off.pushEnabled());
    EXPECT_FALSE(off.repostsEnabled());
    EXPECT_EQ(off.toJson().size(), 15);
    EXPECT_EQ(NotificationSettingsSnapshot::fromJson(off.toJson()), off);

    const NotificationSettingsSnapshot copy = empty.copyWith({.pushEnabled = false});
    EXPECT_FALSE(copy.pushEnabled());
    NotificationSettingsSnapshot::Fields expected;
    expected.pushEnabled = false;
    EXPECT_EQ(copy.fields(), expected);
    const NotificationSettingsSnapshot all = off.copyWith({.pushEnabled = true, .veskRoleInvitesEnabled = false});
    EXPECT_FALSE(all.repostsEnabled());
    EXPECT_FALSE(all.moderationEnabled());
    EXPECT_TRUE(all.donationsEnabled());
    EXPECT_FALSE(all.veskRoleInvitesEnabled());

    const NotificationCounts counts =
        NotificationCounts::fromJson(jo(R"({"total":"5","social":2.5,"moderation":true,"messages":3})"));
    EXPECT_EQ(counts.total(), 5);
    EXPECT_EQ(counts.social(), 3);
    EXPECT_EQ(counts.moderation(), 0);
    EXPECT_EQ(counts.messages(), 3);
}

TEST(PushFoundationSnapshot, SubscriptionsAndDevices)
{
    const PushFoundationSnapshot fromSubscriptions = PushFoundationSnapshot::fromJson(jo(R"({"enabled":"yes",
        "subscriptions":[{"device_label":"Firefox","is_active":false,"last_seen_at":"2024-05-01T10:00:00Z"}],
        "native_devices":[{"platform":"windows","device_label":"ПК","app_version":"2.0.61"},{"is_active":0}],
        "public_key":"k","deliveries":{"summary":{"sent":3}}})"));
    EXPECT_TRUE(fromSubscriptions.enabled());
    EXPECT_FALSE(fromSubscriptions.nativeEnabled());
    ASSERT_EQ(fromSubscriptions.subscriptions().size(), 1u);
    EXPECT_EQ(fromSubscriptions.subscriptions()[0].deviceLabel(), QStringLiteral("Firefox"));
    EXPECT_FALSE(fromSubscriptions.subscriptions()[0].isActive());
    EXPECT_EQ(fromSubscriptions.subscriptions()[0].lastSeenAt().toIso8601Utc(),
              QStringLiteral("2024-05-01T10:00:00.000000Z"));
    ASSERT_EQ(fromSubscriptions.nativeDevices().size(), 2u);
    EXPECT_EQ(fromSubscriptions.nativeDevices()[0].platform(), QStringLiteral("windows"));
    EXPECT_EQ(fromSubscriptions.nativeDevices()[0].appVersion(), QStringLiteral("2.0.61"));
    EXPECT_TRUE(fromSubscriptions.nativeDevices()[0].isActive());
    EXPECT_FALSE(fromSubscriptions.nativeDevices()[1].isActive());

    const PushFoundationSnapshot emptyResults =
        PushFoundationSnapshot::fromJson(jo(R"({"results":[],"subscriptions":[{"device_label":"x"}]})"));
    EXPECT_TRUE(emptyResults.subscriptions().empty());
    EXPECT_TRUE(PushSubscriptionItem::fromJson(JsonObject()).isActive());
    EXPECT_TRUE(NativePushDeviceItem::fromJson(jo(R"({"id":1,"device_id":"d"})")).isActive());
}

} // namespace
