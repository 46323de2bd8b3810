// The readers take whatever the service sends: they must never crash, and
// their bounds must hold whatever the input.
#include "core/challenges/creator_challenge_item.h"
#include "core/challenges/creator_challenge_material_url.h"
#include "core/community/vesk_community_audit_page.h"
#include "core/community/vesk_community_manifest.h"
#include "core/community/vesk_community_member_page.h"
#include "core/community/vesk_community_settings.h"
#include "core/json/json_parser.h"
#include "core/live/donation_speech_template.h"
#include "core/models/account_security_snapshot.h"
#include "core/models/chat_folder_item.h"
#include "core/models/chat_message.h"
#include "core/models/in_app_notification_item.h"
#include "core/models/notification_settings_snapshot.h"
#include "core/models/privacy_change.h"
#include "core/models/push_foundation_snapshot.h"
#include "core/models/saved_collection_info.h"
#include "core/models/stream_donation_event.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

void readAll(const vesk::JsonObject& j)
{
    using namespace vesk;
    const ChatMessage message = ChatMessage::fromJson(j);
    check(message.uploadProgress() >= 0.0 && message.uploadProgress() <= 1.0);
    static_cast<void>(message.attachmentUrl());
    static_cast<void>(message.sticker());
    static_cast<void>(ChatStickerPackItem::fromJson(j).toJson());
    static_cast<void>(ChatFolderItem::fromJson(j).toJson());
    const InAppNotificationItem note = InAppNotificationItem::fromJson(j);
    check(!note.chatDisplayName().isEmpty());
    static_cast<void>(note.messagePreview());
    static_cast<void>(note.chatStickerImageUrl());
    static_cast<void>(NotificationSettingsSnapshot::fromJson(j).toJson());
    static_cast<void>(PushFoundationSnapshot::fromJson(j));
    const AccountSecuritySnapshot security = AccountSecuritySnapshot::fromJson(j);
    const PrivacySettings privacy = PrivacySettings::fromJson(j);
    static_cast<void>(PrivacyChange(security.privacy(), privacy).applyTo(privacy));
    static_cast<void>(SavedCollectionInfo::fromJson(j));

    const StreamDonationEventPage page = StreamDonationEventPage::fromJson(j);
    check(page.events().size() <= 100 && page.canceledIds().size() <= 128);
    const StreamDonationEvent event = StreamDonationEvent::fromJson(j);
    check(event.amountKopecks() >= 0 && event.amountKopecks() <= StreamDonationEvent::kMaxKopecks);
    check(DonationSpeechTemplate::codePointCount(event.ttsText()) <= 700);

    const VeskCommunityManifest manifest = VeskCommunityManifest::fromJson(j);
    check(manifest.roles().size() <= 100 && manifest.sections().size() <= 100);
    static_cast<void>(VeskCommunitySettings::fromJson(j));
    check(VeskCommunityMemberPage::fromJson(j).members().size() <= 200);
    check(VeskCommunityAuditPage::fromJson(j).events().size() <= 200);

    static_cast<void>(parseCreatorChallenges(j));
    static_cast<void>(CreatorChallengeItem::fromJson(j).canSubmit());
    for (const JsonObject::Entry& e : j) {
        if (e.value.isString()) {
            for (const CreatorChallengePlatform& p : builtInChallengePlatforms()) {
                static_cast<void>(validateCreatorChallengeMaterialUrl(e.value.toString(), p));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto value = vesk::tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                                          {.text = vesk::JsonTextMode::Lenient});
    if (!value || !value->isObject()) {
        return 0;
    }
    readAll(value->toObject());
    // The same object where the nested readers look.
    vesk::JsonObject wrapped;
    for (QStringView key : {u"payload", u"appearance", u"thread", u"privacy", u"data", u"voice"}) {
        wrapped.insert(key.toString(), *value);
    }
    wrapped.insert(QStringLiteral("enabled"), true);
    wrapped.insert(QStringLiteral("events"), vesk::JsonArray{*value});
    wrapped.insert(QStringLiteral("results"), vesk::JsonArray{*value});
    readAll(wrapped);
    return 0;
}
