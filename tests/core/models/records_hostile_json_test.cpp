#include "core/json/json_writer.h"
#include "core/models/account_security_snapshot.h"
#include "core/models/chat_folder_item.h"
#include "core/models/chat_message.h"
#include "core/models/chat_thread.h"
#include "core/models/chat_thread_items.h"
#include "core/models/creator_studio_items.h"
#include "core/models/in_app_notification_item.h"
#include "core/models/notification_settings_snapshot.h"
#include "core/models/privacy_change.h"
#include "core/models/push_foundation_snapshot.h"
#include "core/models/saved_collection_info.h"
#include "core/models/trash_item.h"

#include "tests/core/hostile_json.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Every reader, getter and writer of the chat, notification, security,
// studio and collection records, on one hostile object.
void exercise(const JsonObject& j)
{
    const ChatMessage message = ChatMessage::fromJson(j);
    static_cast<void>(message.contentKind());
    static_cast<void>(message.textFormat());
    static_cast<void>(message.attachmentUrl());
    static_cast<void>(message.attachmentId());
    static_cast<void>(message.attachmentName());
    static_cast<void>(message.attachmentMime());
    static_cast<void>(message.attachmentSize());
    static_cast<void>(message.attachmentQuality());
    static_cast<void>(message.attachmentConsumed());
    static_cast<void>(message.albumId());
    static_cast<void>(message.albumPosition());
    const double progress = message.uploadProgress();
    EXPECT_TRUE(progress >= 0.0 && progress <= 1.0);
    static_cast<void>(message.sticker());
    static_cast<void>(message.gifUrl());
    static_cast<void>(message.checklist());
    static_cast<void>(message.e2eeUnavailable());
    static_cast<void>(message.viewerReaction());
    EXPECT_FALSE(message.id().isEmpty());
    for (const ChatReactionItem& reaction : message.reactions()) {
        EXPECT_GT(reaction.count(), 0);
    }

    ChatThread::Fields tf;
    tf.id = message.id();
    tf.lastMessage = message;
    const ChatThread thread = ChatThread(tf).copyWith({.lastMessage = message, .clearLastSeenAt = true});
    static_cast<void>(thread.displayTitle());
    static_cast<void>(thread.canEditGroup());

    const ChatStickerPackItem pack = ChatStickerPackItem::fromJson(j);
    EXPECT_EQ(ChatStickerPackItem::fromJson(pack.toJson()).stickers().size(), pack.stickers().size());
    static_cast<void>(writeJson(pack.toJson()));
    static_cast<void>(ChatPinnedInfo::fromJson(j));
    const ChatFolderItem folder = ChatFolderItem::fromJson(j);
    static_cast<void>(writeJson(folder.toJson()));
    static_cast<void>(VeskInboxStateInfo::fromJson(j));

    const InAppNotificationItem note = InAppNotificationItem::fromJson(j);
    static_cast<void>(note.isChatCall());
    static_cast<void>(note.callId());
    static_cast<void>(note.chatThreadId());
    static_cast<void>(note.chatStickerCode());
    static_cast<void>(note.chatStickerImageUrl());
    static_cast<void>(note.previewImageUrl());
    static_cast<void>(note.messagePreview());
    EXPECT_FALSE(note.chatDisplayName().isEmpty());
    static_cast<void>(NotificationCounts::fromJson(j));
    const NotificationSettingsSnapshot settings = NotificationSettingsSnapshot::fromJson(j);
    EXPECT_EQ(settings.toJson().size(), 15);
    static_cast<void>(PushFoundationSnapshot::fromJson(j));

    const AccountSecuritySnapshot security = AccountSecuritySnapshot::fromJson(j);
    const PrivacySettings privacy = PrivacySettings::fromJson(j);
    EXPECT_EQ(privacy.toJson().size(), 19);
    static_cast<void>(writeJson(privacy.toJson()));
    const PrivacyChange change(security.privacy(), privacy);
    static_cast<void>(change.applyTo(security.privacy()));
    static_cast<void>(PrivacyChange(privacy, privacy).applyTo(privacy));

    static_cast<void>(CreatorInsights::fromJson(j));
    static_cast<void>(WalletSnapshot::fromJson(j));
    static_cast<void>(CreatorStudioSnapshot::fromJson(j));
    const SavedCollectionInfo collection = SavedCollectionInfo::fromJson(j);
    static_cast<void>(collection.contains(QStringLiteral("post"), j[u"id"]));
    static_cast<void>(TrashItem::fromJson(j));
}

TEST(RecordsHostileJson, RandomObjectsNeverThrow)
{
    test::HostileJson random(20240501);
    for (int i = 0; i < 3000; ++i) {
        const JsonObject j = random.object();
        ASSERT_NO_THROW(exercise(j)) << i;
        // The same object one level down, where nested readers look.
        JsonObject wrapped;
        for (QStringView key : {u"payload", u"attachment", u"actor", u"data", u"privacy", u"blocked", u"wallet"}) {
            wrapped.insert(key.toString(), j);
        }
        ASSERT_NO_THROW(exercise(wrapped)) << i;
    }
}

TEST(RecordsHostileJson, DeepNestingAndHugeLists)
{
    JsonObject deep;
    deep.insert(QStringLiteral("payload"), test::HostileJson::deep(u"attachment", 2000));
    deep.insert(QStringLiteral("image_url"), test::HostileJson::deep(u"url", 2000));
    deep.insert(QStringLiteral("sticker"), test::HostileJson::deep(u"image", 2000));
    EXPECT_NO_THROW(exercise(deep));

    JsonArray many;
    for (int i = 0; i < 20000; ++i) {
        many.append(JsonObject{{QStringLiteral("id"), i}, {QStringLiteral("emoji"), QStringLiteral("x")},
                               {QStringLiteral("count"), 1}, {QStringLiteral("kind"), QStringLiteral("post")},
                               {QStringLiteral("content_id"), i}});
    }
    JsonObject huge;
    for (QStringView key : {u"reactions", u"stickers", u"chat_ids", u"items", u"sessions", u"results",
                            u"native_devices", u"group_invite_allowed_users"}) {
        huge.insert(key.toString(), many);
    }
    EXPECT_NO_THROW(exercise(huge));
    EXPECT_EQ(SavedCollectionInfo::fromJson(huge).itemCount(), 20000);
}

} // namespace
