#include "core/models/live_stream_item.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

namespace {

[[nodiscard]] LiveDestinationItem defaultDestination(const JsonObject& j, const LiveStreamItem::Fields& f)
{
    LiveDestinationItem::Fields d;
    d.id = QStringLiteral("vesk");
    d.platform = QStringLiteral("vesk");
    d.title = QStringLiteral("Vesk");
    d.enabled = true;
    // The status as sent, not lower-cased.
    d.status = str(j[u"status"], QStringLiteral("scheduled"));
    d.ingestUrl = f.ingestUrl;
    d.streamKey = f.streamKey;
    d.playbackUrl = f.playbackUrl;
    return LiveDestinationItem(std::move(d));
}

} // namespace

LiveStreamItem LiveStreamItem::fromJson(const JsonObject& j)
{
    const JsonObject& stats = map(j[u"stats"]);
    const JsonObject& urls = map(j[u"urls"]);
    const JsonObject& playback = map(j[u"playback"]);
    const JsonObject& ingest = map(j[u"ingest"]);
    const JsonObject& settings = map(j[u"settings"]);
    const JsonObject& viewerMap = map(j[u"viewer"]);

    Fields f;
    f.status = str(j[u"status"], QStringLiteral("scheduled")).toLower();
    f.recordReplay = readBool(first({{settings, u"record_replay"}, {j, u"record_replay"}}), true);
    const bool live = f.status == QLatin1String("live");
    const bool endedWithoutReplay = f.status == QLatin1String("ended") && !f.recordReplay;

    f.id = models::id(j[u"id"]);
    f.author = TolvaneUser::fromJson(map(first(j, {u"author", u"creator", u"user"})));
    f.vesk = veskFromJson(j);
    f.title = str(first(j, {u"title", u"name", u"caption"}), QStringLiteral("Эфир"));
    f.description = str(j[u"description"]);
    f.pinnedNote = str(j[u"pinned_note"]);
    f.viewers = readInt(first({{j, u"viewers_count"}, {j, u"viewers"}, {stats, u"viewers"}}), 0);
    f.mediaState = str(j[u"media_state"], live ? QStringLiteral("connecting") : f.status).toLower();
    f.mediaReady = live && readBool(j[u"media_ready"], false);
    f.mediaHealth = LiveMediaHealth::fromJson(j[u"media_health"]);
    if (!endedWithoutReplay) {
        f.playbackUrl = SecretText(mediaUrl(first({{j, u"playback_url"}, {j, u"stream_url"}, {j, u"hls_url"},
                                                   {j, u"video_url"}, {urls, u"playback"}, {urls, u"hls"},
                                                   {playback, u"url"}})));
        f.playbackVariants = vesk::playbackVariants(
            first({{j, u"playback_variants"}, {playback, u"variants"}, {urls, u"variants"}}));
    }
    f.whepUrl = SecretText(mediaUrl(first({{j, u"whep_url"}, {playback, u"whep_url"}, {urls, u"whep"}})));
    prependAutomaticVariant(f.playbackVariants, f.playbackUrl.reveal());
    f.readCredentialExpiresAt =
        optionalDate(first({{j, u"read_credential_expires_at"}, {playback, u"read_credential_expires_at"}}));
    f.readCredentialTtlSeconds =
        readInt(first({{j, u"read_credential_ttl_seconds"}, {playback, u"read_credential_ttl_seconds"}}), 0);
    f.readCredentialRefreshUrl = SecretText(
        str(first({{j, u"read_credential_refresh_url"}, {playback, u"read_credential_refresh_url"}})));
    f.ingestUrl = SecretText(str(first({{j, u"ingest_url"}, {j, u"rtmp_url"}, {urls, u"ingest"}, {ingest, u"url"}})));
    f.streamKey = SecretText(str(first({{j, u"stream_key"}, {j, u"key"}, {ingest, u"stream_key"}})));
    f.rtmpStreamKey = SecretText(str(first({{j, u"rtmp_stream_key"}, {ingest, u"rtmp_stream_key"}})));
    f.rtmpUrl = SecretText(mediaUrl(first({{j, u"rtmp_url"}, {ingest, u"rtmp_url"}})));
    f.whipUrl = SecretText(mediaUrl(first({{j, u"whip_url"}, {ingest, u"whip_url"}, {ingest, u"whip"}})));
    f.publishCredentialExpiresAt =
        optionalDate(first({{j, u"publish_credential_expires_at"}, {ingest, u"publish_credential_expires_at"}}));
    f.publishCredentialTtlSeconds =
        readInt(first({{j, u"publish_credential_ttl_seconds"}, {ingest, u"publish_credential_ttl_seconds"}}), 0);
    f.publishCredentialRefreshUrl = SecretText(
        str(first({{j, u"publish_credential_refresh_url"}, {ingest, u"publish_credential_refresh_url"}})));
    f.category = str(first({{j, u"category"}, {settings, u"category"}, {j, u"topic"}}));
    f.audience = str(first({{j, u"audience"}, {settings, u"audience"}}), QStringLiteral("public"));
    f.rawSource = str(first({{j, u"source"}, {settings, u"source"}}));
    f.qualityProfile = str(first({{j, u"quality_profile"}, {settings, u"quality_profile"}}), QStringLiteral("auto"));
    f.orientation = str(first({{j, u"orientation"}, {settings, u"orientation"}}), QStringLiteral("portrait"));
    f.initialCameraEnabled =
        readBool(first({{settings, u"initial_camera_enabled"}, {j, u"initial_camera_enabled"}}), true);
    f.initialMicrophoneEnabled =
        readBool(first({{settings, u"initial_microphone_enabled"}, {j, u"initial_microphone_enabled"}}), true);
    f.studio = LiveStudioSettings::fromJson(first({{j, u"studio"}, {settings, u"studio"}}),
                                            {.fallbackOrientation = f.orientation});
    f.chatMode = str(first({{settings, u"chat_mode"}, {j, u"chat_mode"}}), QStringLiteral("open"));
    f.latency = str(first({{settings, u"latency"}, {j, u"latency"}}), QStringLiteral("normal"));
    f.slowModeSeconds = readInt(first({{settings, u"slow_mode_seconds"}, {j, u"slow_mode_seconds"}}), 0);
    f.allowClips = readBool(first({{settings, u"allow_clips"}, {j, u"allow_clips"}}), true);
    f.tags = strings(first({{j, u"tags"}, {settings, u"tags"}}));
    const JsonValue& destinations = first({{j, u"destinations"}, {settings, u"destinations"}, {j, u"outputs"},
                                           {settings, u"outputs"}, {j, u"simulcast"}, {settings, u"simulcast"}});
    for (const JsonObject& destination : list(destinations)) {
        LiveDestinationItem item = LiveDestinationItem::fromJson(destination);
        if (!item.platform().isEmpty()) {
            f.destinations.push_back(std::move(item));
        }
    }
    if (f.destinations.empty()) {
        f.destinations.push_back(defaultDestination(j, f));
    }
    f.publishToWall = readBool(settings[u"publish_to_wall"], true);
    f.story24h = readBool(settings[u"story_24h"], false);
    f.adDisclosure = AdDisclosure::fromJson(j[u"ad_disclosure"], {.fallbackIsAd = isExactlyTrue(j[u"is_ad"])});
    for (const JsonObject& line : list(first(j, {u"chat_preview", u"recent_messages", u"messages", u"chat"}))) {
        f.chatPreview.push_back(LiveChatLine::fromJson(line));
    }
    const VeskItem* channel = f.vesk.get();
    f.canStart = readBool(first({{viewerMap, u"can_start"}, {j, u"can_start_live"}}), channel && channel->canStartLive());
    f.canManage = readBool(first({{viewerMap, u"can_manage"}, {j, u"can_manage_live"}, {j, u"is_owner"}}),
                           channel && channel->hasPermission(u"can_manage_live"));
    f.canModerateChat = readBool(first({{viewerMap, u"can_moderate_chat"}, {j, u"can_moderate_chat"}}),
                                 channel && channel->hasPermission(u"can_moderate_comments"));
    f.canSendChat = readBool(first({{viewerMap, u"can_send_chat"}, {j, u"can_send_chat"}}), true);
    f.chatRestriction = str(first({{viewerMap, u"chat_restriction"}, {j, u"chat_restriction"}}));
    const JsonObject& donations = map(first({{j, u"donations"}, {settings, u"donations"}}));
    if (!donations.isEmpty()) {
        f.donations = LiveDonationSettings::fromJson(donations);
    }
    f.scheduledAt = optionalDate(first({{j, u"scheduled_at"}, {settings, u"scheduled_at"}}));
    return LiveStreamItem(std::move(f));
}

QString normalizeLiveSource(QStringView text)
{
    const QString lower = text.trimmed().toString().toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar c : lower) {
        const bool separator = c.isSpace() || c == u'-' || c == u'_';
        if (separator) {
            if (!out.endsWith(QLatin1Char('_'))) {
                out.append(QLatin1Char('_'));
            }
        } else {
            out.append(c);
        }
    }
    while (out.startsWith(QLatin1Char('_'))) {
        out.remove(0, 1);
    }
    while (out.endsWith(QLatin1Char('_'))) {
        out.chop(1);
    }
    return out;
}

} // namespace vesk
