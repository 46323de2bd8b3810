#include "app/notifications/native_call_chat.h"
#include "app/notifications/notification_banner_texts.h"

#include "notification_fixture.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct TextCase {
    const char* name;
    InAppNotificationItem::Fields fields;
    const char* kindLabel;
    const char* title;
    const char* preview;
    bool sticker;
};

JsonObject data(std::initializer_list<JsonObject::Entry> entries)
{
    return JsonObject(entries);
}

JsonValue text(const char* value)
{
    return JsonValue(QString::fromUtf8(value));
}

class BannerTextsTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(BannerTextsTest, TitlePreviewAndLabel)
{
    const TextCase& c = GetParam();
    const NotificationBannerTexts texts = notificationBannerTexts(InAppNotificationItem(c.fields));
    EXPECT_EQ(texts.kindLabel, QString::fromUtf8(c.kindLabel));
    EXPECT_EQ(texts.title, QString::fromUtf8(c.title));
    EXPECT_EQ(texts.preview, QString::fromUtf8(c.preview));
    EXPECT_EQ(texts.hasSticker(), c.sticker);
    EXPECT_EQ(texts.accessibleLabel, texts.kindLabel + QStringLiteral(". ") + texts.title + QStringLiteral(". ") + texts.preview);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BannerTextsTest,
    ::testing::Values(
        TextCase{"blankTitleAndBody", test::fieldsOf(QStringLiteral("post_like"), QStringLiteral("  "), QString(), {}, QStringLiteral("social")), "Уведомление", "Vesk", "Уведомление", false},
        TextCase{"trimmed", test::fieldsOf(QStringLiteral("new_comment"), QStringLiteral(" Анна "), QStringLiteral(" Классно! "), {}, QStringLiteral("social")), "Обсуждение", "Анна", "Классно!", false},
        TextCase{"reply", test::fieldsOf(QStringLiteral("comment_reply"), QStringLiteral("t"), QStringLiteral("b"), {}, QStringLiteral("social")), "Обсуждение", "t", "b", false},
        TextCase{"mention", test::fieldsOf(QStringLiteral("mention"), QStringLiteral("t"), QStringLiteral("b"), {}, QStringLiteral("social")), "Упоминание", "t", "b", false},
        TextCase{"moderation", test::fieldsOf(QStringLiteral("mention"), QStringLiteral("t"), QString(), {}, QStringLiteral("moderation")), "Модерация", "t", "Модерация", false},
        TextCase{"chatMessage", test::fieldsOf(QStringLiteral("dm_message"), QStringLiteral("Сообщение"), QStringLiteral("Привет"), data({{QStringLiteral("sender_display_name"), text("Борис")}}), QStringLiteral("social")), "Сообщение", "Борис", "Привет", false},
        TextCase{"reaction", test::fieldsOf(QStringLiteral("dm_reaction"), QStringLiteral("Борис"), QString(), data({{QStringLiteral("emoji"), text("👍")}}), QStringLiteral("social")), "Реакция на сообщение", "Борис", "Реакция 👍 на ваше сообщение", false},
        TextCase{"call", test::fieldsOf(QStringLiteral("dm_message"), QStringLiteral("Борис"), QString(), data({{QStringLiteral("call_id"), text("k")}}), QStringLiteral("social")), "Звонок", "Борис", "Звонок", false},
        TextCase{"emojiSticker", test::fieldsOf(QStringLiteral("dm_message"), QStringLiteral("Борис"), QStringLiteral("стикер"), data({{QStringLiteral("message_type"), text("sticker")}, {QStringLiteral("sticker"), JsonValue(data({{QStringLiteral("code"), text("🐱")}}))}}), QStringLiteral("social")), "Сообщение", "Борис", "", true},
        TextCase{"stickerWithoutBox", test::fieldsOf(QStringLiteral("dm_message"), QStringLiteral("Борис"), QString(), data({{QStringLiteral("message_type"), text("sticker")}, {QStringLiteral("encrypted"), JsonValue(true)}}), QStringLiteral("social")), "Сообщение", "Борис", "Стикер", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BannerTextsTest, StickerAccessibilityLabelEndsWithAnEmptyPreview)
{
    InAppNotificationItem::Fields fields = test::fieldsOf(QStringLiteral("dm_message"), QStringLiteral("Борис"));
    fields.data = data({{QStringLiteral("message_type"), text("sticker")},
                        {QStringLiteral("sticker"), JsonValue(data({{QStringLiteral("code"), text("🐱")}}))}});
    const auto texts = notificationBannerTexts(InAppNotificationItem(fields));
    EXPECT_EQ(texts.stickerEmoji, QStringLiteral("🐱"));
    EXPECT_EQ(texts.accessibleLabel, QStringLiteral("Сообщение. Борис. "));
    EXPECT_EQ(notificationBannerObjectName(QStringLiteral("n7")), QStringLiteral("notification-n7"));
}

TEST(BannerTextsTest, AvatarTileByKind)
{
    struct Case {
        InAppNotificationItem::Fields fields;
        const char* icon;
        quint32 color;
    } cases[] = {
        {test::fieldsOf(QStringLiteral("dm_message"), {}, {}, data({{QStringLiteral("call_id"), text("k")}})), "phone", 0xFF34C759},
        {test::fieldsOf(QStringLiteral("dm_message")), "chat", 0xFF009D96},
        {test::fieldsOf(QStringLiteral("x"), {}, {}, {}, QStringLiteral("moderation")), "shield", 0xFFFF2D55},
        {test::fieldsOf(QStringLiteral("x")), "bell", 0xFF5262F5},
    };
    for (const Case& c : cases) {
        const auto tile = notificationAvatarTile(InAppNotificationItem(c.fields));
        EXPECT_EQ(tile.icon, QString::fromUtf8(c.icon));
        EXPECT_EQ(tile.color, c.color);
    }
}

TEST(NativeCallChatTest, MatchesByIdentifierGroupPrefixTitleAndParticipant)
{
    const QList<ChatThread> inbox = {
        test::thread(QStringLiteral("t-1"), QStringLiteral("Анна")),
        test::thread(QStringLiteral("group-g7"), QStringLiteral("Команда")),
        test::thread(QStringLiteral("t-3"), QStringLiteral("Без имени"), {QStringLiteral("@Boris")}),
    };
    struct Case {
        const char* threadId;
        const char* username;
        const char* expected;
    } cases[] = {
        {" t-1 ", "", "t-1"},
        {"g7", "", "group-g7"},
        {"", "@@анна", "t-1"},
        {"", " КОМАНДА ", "group-g7"},
        {"", "boris", "t-3"},
        {"", "@BORIS", "t-3"},
        {"missing", "nobody", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const auto chat = chatForNativeCall(inbox, QString::fromUtf8(c.threadId), QString::fromUtf8(c.username));
        EXPECT_EQ(chat ? chat->id() : QString(), QString::fromUtf8(c.expected)) << c.threadId << "/" << c.username;
    }
}

TEST(NativeCallChatTest, PlaceholderChat)
{
    const ChatThread chat = fallbackChatForNativeCall(QStringLiteral("t-9"), QStringLiteral("@@ bob "));
    EXPECT_EQ(chat.id(), QStringLiteral("t-9"));
    EXPECT_EQ(chat.title(), QStringLiteral("bob"));
    EXPECT_EQ(chat.subtitle(), QStringLiteral("Входящий звонок"));
    EXPECT_EQ(chat.accentColor(), 0xFF536DFEu);
    EXPECT_FALSE(chat.isGroup());
    EXPECT_TRUE(chat.participants().empty());
    EXPECT_EQ(chat.unread(), 0);
    EXPECT_EQ(chat.notificationMode(), QStringLiteral("all"));
    EXPECT_EQ(chat.encryptionMode(), QStringLiteral("cloud"));
    EXPECT_TRUE(chat.secretChatReady());
    EXPECT_EQ(fallbackChatForNativeCall(QStringLiteral("t"), QStringLiteral("@")).title(), QStringLiteral("Входящий звонок"));
}

} // namespace
} // namespace vesk
