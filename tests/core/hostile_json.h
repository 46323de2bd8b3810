#pragma once

#include "core/json/json_value.h"
#include "core/util/random_source.h"

#include <QString>
#include <QStringView>

#include <cmath>
#include <limits>

// Random and hostile JSON for the record readers: maps keyed mostly with the
// keys the readers look up, values of every type at their edges (integer
// limits, non-finite reals, lone surrogates, controls, percent escapes,
// huge and deeply nested values).
namespace vesk::test {

inline constexpr QStringView kReaderKeys[] = {
    u"_e2ee_unavailable", u"_local_send_batch_id", u"_local_send_batch_index", u"accent_color", u"access",
    u"account_active", u"account_deletion", u"account_status", u"action", u"active", u"active_call",
    u"active_call_id", u"actor", u"actor_avatar_url", u"actor_display_name", u"ad_balance", u"advertising_balance",
    u"album_id", u"album_position", u"amount_kopecks", u"announcement", u"app_version", u"appearance",
    u"approved_text", u"attachment", u"attachments", u"available", u"available_to_spend", u"available_to_withdraw",
    u"avatar", u"avatar_preview_url", u"avatar_url", u"background_color", u"badge_asset_url", u"badge_required",
    u"badge_url", u"base_permissions", u"bio", u"bio_visibility", u"birth_date", u"birthday",
    u"birthday_visibility", u"blob_url", u"blocked", u"body", u"call_id", u"calls_enabled", u"calls_privacy",
    u"can_add_members", u"can_delete_messages", u"can_edit_enabled", u"can_edit_group", u"can_edit_policies",
    u"can_manage_invite_links", u"can_restore", u"can_review_join_requests", u"canceled_ids", u"catalog_version",
    u"category", u"challenge", u"challenge_id", u"challenges", u"challenges_enabled", u"channels", u"chat_ids",
    u"chat_username", u"chime", u"city", u"city_visibility", u"client_message_id", u"code", u"collection_title",
    u"color", u"comment_from_moderator", u"comments_enabled", u"consumed_at", u"content_id", u"content_kind",
    u"content_type", u"conversation", u"count", u"country", u"country_visibility", u"created_at", u"creator",
    u"creator_ad_balance", u"creator_status", u"cursor", u"data", u"date_of_birth", u"deep_link",
    u"delete_after_seconds", u"deleted", u"deleted_at", u"deleted_for_everyone", u"delivered_at", u"description",
    u"device_label", u"display_name", u"display_separately", u"donation", u"donations_enabled",
    u"donor_render_snapshot", u"donor_selection_snapshot", u"duration_ms", u"edited_at", u"effect_id",
    u"effect_label", u"emoji", u"enabled", u"encrypted", u"events", u"expires_at", u"file_size", u"file_url",
    u"filename", u"first_name", u"followers", u"followers_count", u"followers_gained", u"following",
    u"following_count", u"follows_enabled", u"format", u"forwards_privacy", u"full_name", u"gif_url", u"goal",
    u"grace_days", u"group_invite_allowed_user_ids", u"group_invite_allowed_users", u"group_invite_privacy",
    u"group_invites_enabled", u"has_more", u"hold", u"id", u"image", u"image_url", u"instagram", u"is_active",
    u"is_blocked", u"is_bot", u"is_creator", u"is_current", u"is_deleted", u"is_muted", u"is_online", u"is_own",
    u"is_owner", u"is_private_profile", u"is_profile_suspended", u"is_read", u"is_super_creator", u"is_test",
    u"is_verified", u"items", u"items_count", u"kind", u"last_message_preview", u"last_seen_at", u"latest_at",
    u"limit", u"limits", u"locked", u"media", u"media_url", u"member_count", u"members", u"mention_count",
    u"mentionable", u"mentions_enabled", u"message", u"message_id", u"message_preview",
    u"message_previews_enabled", u"message_privacy", u"message_type", u"messages", u"messages_enabled",
    u"metric_kind", u"mfa_available", u"mfa_backup_codes_remaining", u"mfa_enabled", u"mime", u"mine",
    u"moderation", u"moderation_enabled", u"moderation_status", u"muted", u"name", u"native_devices",
    u"native_enabled", u"none", u"note", u"notification_mode", u"object_id", u"object_type", u"offset", u"on_hold",
    u"original_size", u"participant", u"participant_count", u"participants", u"password_enabled", u"paused",
    u"paused_ids", u"payload", u"pending", u"permission_revision", u"permissions", u"photo_url", u"picture_url",
    u"plaque_url", u"platform", u"platform_rules", u"platforms", u"policies", u"poll", u"poll_after_ms",
    u"position", u"post", u"posts", u"presence", u"presence_visibility", u"presence_visible", u"preview",
    u"preview_text", u"preview_url", u"privacy", u"profile", u"profile_photo_visibility", u"profile_visibility",
    u"public", u"published_at", u"pulse", u"push_enabled", u"quality", u"queue_control_version",
    u"reacted_by_viewer", u"reactions", u"reactions_enabled", u"read_at", u"reason", u"recent", u"recovery_email",
    u"recovery_email_verified", u"rejected_reason", u"reply_to", u"reposts_enabled", u"required_text",
    u"requirements", u"restore_until", u"restricted", u"results", u"review", u"review_reason", u"review_status",
    u"rich_payload", u"role", u"roles", u"scheduled_at", u"section_id", u"sections", u"self_assignable",
    u"sender_avatar_url", u"sender_display_name", u"sender_id", u"sender_username", u"sessions",
    u"share_read_receipts", u"share_typing_status", u"shorts", u"show_followers_list", u"show_when_locked",
    u"silent", u"size", u"slow_mode_seconds", u"slug", u"social", u"social_enabled", u"sound_preset", u"sound_url",
    u"sound_volume", u"source", u"sparkle", u"speech_muted_ids", u"stars", u"status", u"status_reason", u"sticker",
    u"stickers", u"stories", u"submission", u"submission_id", u"subscriber", u"subscriber_permissions",
    u"subscribers", u"subscriptions", u"summary", u"target_id", u"target_type", u"team", u"team_permissions",
    u"telegram", u"text", u"text_color", u"thread", u"thread_id", u"threshold", u"tiktok", u"title", u"topic",
    u"topic_id", u"total", u"tts_enabled", u"tts_min_amount_kopecks", u"tts_rate_percent", u"tts_template",
    u"tts_voice", u"tts_volume", u"twitch", u"type", u"unread_count", u"unread_mention_count", u"updated_at",
    u"upload_progress", u"url", u"user", u"user_limit", u"username", u"users", u"verified", u"version", u"vesk",
    u"vesk_id", u"vesk_role_invite_allowed_user_ids", u"vesk_role_invite_allowed_users",
    u"vesk_role_invite_privacy", u"vesk_role_invites_enabled", u"vesk_title", u"vesk_updates_enabled", u"vesks",
    u"video", u"video_url", u"viewer", u"viewer_completion", u"viewer_completions", u"viewer_role",
    u"viewer_status", u"viewer_submission", u"viewer_submissions", u"visibility", u"visible", u"visitor",
    u"visitor_permissions", u"vk", u"voice", u"voice_id", u"voice_label", u"voice_messages_privacy", u"voice_mode",
    u"wallet", u"withdrawable", u"youtube",
};

class HostileJson {
public:
    explicit HostileJson(quint64 seed) : m_random(seed) {}

    [[nodiscard]] JsonObject object(int depth = 4)
    {
        JsonObject out;
        const int n = static_cast<int>(m_random.nextInt(12));
        for (int i = 0; i < n; ++i) {
            out.insert(key(), value(depth - 1));
        }
        return out;
    }

    [[nodiscard]] JsonValue value(int depth)
    {
        const qint64 kind = m_random.nextInt(depth > 0 ? 11 : 8);
        switch (kind) {
        case 0:
            return JsonValue();
        case 1:
            return JsonValue(m_random.nextInt(2) == 0);
        case 2:
            return JsonValue(integer());
        case 3:
            return JsonValue(real());
        case 4:
        case 5:
        case 6:
        case 7:
            return JsonValue(text());
        case 8:
        case 9:
            return JsonValue(object(depth));
        default: {
            JsonArray array;
            const int n = static_cast<int>(m_random.nextInt(6));
            for (int i = 0; i < n; ++i) {
                array.append(value(depth - 1));
            }
            return JsonValue(array);
        }
        }
    }

    // A map nested `levels` deep under the given key.
    [[nodiscard]] static JsonValue deep(QStringView key, int levels)
    {
        JsonValue inner(QStringLiteral("/media/deep.png"));
        for (int i = 0; i < levels; ++i) {
            JsonObject o;
            o.insert(key.toString(), inner);
            inner = JsonValue(o);
        }
        return inner;
    }

private:
    [[nodiscard]] QString key()
    {
        if (m_random.nextInt(8) == 0) {
            return text();
        }
        return kReaderKeys[m_random.nextInt(std::size(kReaderKeys))].toString();
    }

    [[nodiscard]] qint64 integer()
    {
        static constexpr qint64 kEdges[] = {
            0, 1, -1, 2, 100, 9999, 10000, 1'000'000'000'000, 1'000'000'000'001, 4294967295LL, 4294967296LL,
            std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
        };
        if (m_random.nextInt(2) == 0) {
            return kEdges[m_random.nextInt(std::size(kEdges))];
        }
        return static_cast<qint64>(m_random.nextUint64());
    }

    [[nodiscard]] double real()
    {
        static const double kEdges[] = {
            0.0, -0.0, 0.5, -0.5, 1.0, 1.7, -2.5, 1e21, -1e300, 9.3e18, -9.3e18,
            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
        };
        if (m_random.nextInt(2) == 0) {
            return kEdges[m_random.nextInt(std::size(kEdges))];
        }
        return (m_random.nextDouble() - 0.5) * std::pow(10.0, static_cast<double>(m_random.nextInt(40)));
    }

    [[nodiscard]] QString text()
    {
        static const QString kTexts[] = {
            QString(), QStringLiteral(" "), QStringLiteral("true"), QStringLiteral("off"), QStringLiteral(" 42 "),
            QStringLiteral("0x7fffffffffffffff"), QStringLiteral("-0x8000000000000000"), QStringLiteral("1e400"),
            QStringLiteral("2024-05-01T10:00:00Z"), QStringLiteral(" 2024-05-01"), QStringLiteral("+999999-12-31T23:59:59.9999999-23:59"),
            QStringLiteral("%E2%9C%93"), QStringLiteral("%zz%"), QStringLiteral("50%20off"),
            QStringLiteral("https://web.vesk.test/live/streams/a/donation-events/assets/b"),
            QStringLiteral("/api/live/streams/a%2Fb/donation-events/assets/.."),
            QStringLiteral("/media/x.png"), QStringLiteral("//evil.test/x"), QStringLiteral("https://user@cdn.vesk.test/a#f"),
            QStringLiteral("https://youtube.com/watch?v=1"), QStringLiteral("http://[::1]:99999/"),
            QStringLiteral("{name} {amount} {message}"), QStringLiteral("{{}}"), QStringLiteral("<b>x</b><"),
            QStringLiteral("voice"), QStringLiteral("server"), QStringLiteral("legacy_author"), QStringLiteral("donation"),
            QStringLiteral("hidden"), QStringLiteral("followers"), QStringLiteral("sticker"), QStringLiteral("dm_reaction"),
            QStringLiteral("@@ Анна  Петрова "), QStringLiteral("Новое сообщение"), QStringLiteral("😀"),
        };
        switch (m_random.nextInt(6)) {
        case 0: {
            // Lone surrogates, controls and non-characters.
            QString s;
            const int n = static_cast<int>(m_random.nextInt(20));
            for (int i = 0; i < n; ++i) {
                static const char16_t kOdd[] = {0xD800, 0xDFFF, 0x0000, 0x0007, 0x007F, 0x00A0, 0x2028, 0xFEFF, 0xFFFF,
                                                u'{', u'}', u'<', u'>', u'%', u'/', u'@'};
                s.append(QChar(kOdd[m_random.nextInt(std::size(kOdd))]));
            }
            return s;
        }
        case 1:
            return QString(static_cast<qsizetype>(m_random.nextInt(3000)), QChar(u'я'));
        default:
            return kTexts[m_random.nextInt(std::size(kTexts))];
        }
    }

    SeededRandom m_random;
};

} // namespace vesk::test
