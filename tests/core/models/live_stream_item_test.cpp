#include "core/models/live_stream_item.h"

#include "core/models/json_readers.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

#include <QDebug>

using namespace vesk;
using namespace std::chrono_literals;
using vesk::test::jo;

namespace {

TEST(LiveStreamItem, IdOnlyStreamDefaults)
{
    const LiveStreamItem stream = LiveStreamItem::fromJson(jo(R"({"id":"s"})"));
    EXPECT_EQ(stream.title(), QStringLiteral("Эфир"));
    EXPECT_EQ(stream.status(), QStringLiteral("scheduled"));
    EXPECT_EQ(stream.mediaState(), QStringLiteral("scheduled"));
    EXPECT_FALSE(stream.mediaReady());
    EXPECT_EQ(stream.audience(), QStringLiteral("public"));
    EXPECT_EQ(stream.qualityProfile(), QStringLiteral("auto"));
    EXPECT_EQ(stream.orientation(), QStringLiteral("portrait"));
    EXPECT_EQ(stream.chatMode(), QStringLiteral("open"));
    EXPECT_EQ(stream.latency(), QStringLiteral("normal"));
    EXPECT_TRUE(stream.recordReplay() && stream.allowClips() && stream.initialCameraEnabled()
                && stream.initialMicrophoneEnabled() && stream.publishToWall() && stream.canSendChat());
    EXPECT_FALSE(stream.story24h());
    EXPECT_EQ(stream.donations(), LiveDonationSettings());
    ASSERT_EQ(stream.destinations().size(), 1u);
    EXPECT_EQ(stream.destinations()[0].id(), QStringLiteral("vesk"));
    EXPECT_EQ(stream.destinations()[0].status(), QStringLiteral("scheduled"));
    EXPECT_EQ(stream.mediaHealth().pathState(), QStringLiteral("unknown"));
    EXPECT_EQ(stream.studio().orientation(), QStringLiteral("portrait"));
    EXPECT_EQ(stream.mediaBadgeLabel(), QStringLiteral("СКОРО"));
    EXPECT_EQ(stream.mediaStatusLabel(), QStringLiteral("Эфир запланирован"));
}

TEST(LiveStreamItem, EndedWithoutReplayLosesPlayback)
{
    const LiveStreamItem stream = LiveStreamItem::fromJson(jo(R"({"status":"ENDED","settings":{"record_replay":false},
        "record_replay":true,"playback_url":"https://cdn.vesk.test/s.m3u8","whep_url":"https://cdn.vesk.test/whep",
        "playback_variants":[{"id":"hd","url":"https://cdn.vesk.test/hd.m3u8"}],"stream_key":"sk"})"));
    EXPECT_EQ(stream.status(), QStringLiteral("ended"));
    EXPECT_FALSE(stream.recordReplay());
    EXPECT_TRUE(stream.playbackUrl().isEmpty());
    EXPECT_TRUE(stream.playbackVariants().empty());
    EXPECT_EQ(stream.whepUrl().reveal(), QStringLiteral("https://cdn.vesk.test/whep"));
    EXPECT_EQ(stream.mediaBadgeLabel(), QStringLiteral("ЗАВЕРШЁН"));
    ASSERT_EQ(stream.destinations().size(), 1u);
    EXPECT_EQ(stream.destinations()[0].status(), QStringLiteral("ENDED"));
    EXPECT_EQ(stream.destinations()[0].streamKey().reveal(), QStringLiteral("sk"));

    const LiveStreamItem replay = LiveStreamItem::fromJson(jo(R"({"status":"ended","playback_url":"https://cdn.vesk.test/r.m3u8"})"));
    EXPECT_EQ(replay.mediaBadgeLabel(), QStringLiteral("ЗАПИСЬ"));
    EXPECT_EQ(replay.mediaStatusLabel(), QStringLiteral("Эфир завершён"));
    EXPECT_EQ(LiveStreamItem::fromJson(jo(R"({"status":"ended"})")).mediaBadgeLabel(), QStringLiteral("ЗАВЕРШЁН"));
}

TEST(LiveStreamItem, LiveMediaStates)
{
    struct Case {
        const char* json;
        const char16_t* state;
        const char16_t* badge;
        const char16_t* line;
    };
    const Case cases[] = {
        {R"({"status":"live"})", u"connecting", u"ПОДКЛЮЧЕНИЕ", u"Подключаем медиапоток"},
        {R"({"status":"live","media_state":"Reconnecting"})", u"reconnecting", u"ВОССТАНОВЛЕНИЕ", u"Восстанавливаем медиапоток"},
        {R"({"status":"live","media_ready":true})", u"connecting", u"LIVE", u"Эфир идёт сейчас"},
        {R"({"status":"paused"})", u"paused", u"ПОДКЛЮЧЕНИЕ", u"Подключаем медиапоток"},
    };
    for (const Case& c : cases) {
        const LiveStreamItem stream = LiveStreamItem::fromJson(jo(c.json));
        EXPECT_EQ(stream.mediaState(), QString::fromUtf16(c.state)) << c.json;
        EXPECT_EQ(stream.mediaBadgeLabel(), QString::fromUtf16(c.badge)) << c.json;
        EXPECT_EQ(stream.mediaStatusLabel(), QString::fromUtf16(c.line)) << c.json;
    }
    EXPECT_FALSE(LiveStreamItem::fromJson(jo(R"({"status":"scheduled","media_ready":true})")).mediaReady());
}

TEST(LiveStreamItem, AutomaticVariantAndDestinations)
{
    const LiveStreamItem stream = LiveStreamItem::fromJson(jo(R"({"status":"live","urls":{"hls":"https://cdn.vesk.test/m.m3u8"},
        "playback":{"variants":{"hd":"https://cdn.vesk.test/hd.m3u8"}},
        "settings":{"outputs":[{"platform":"youtube"},{"platform":"twitch"}]}})"));
    ASSERT_EQ(stream.playbackVariants().size(), 2u);
    EXPECT_EQ(stream.playbackVariants()[0].id(), QStringLiteral("auto"));
    EXPECT_EQ(stream.playbackVariants()[0].label(), QStringLiteral("Авто"));
    EXPECT_EQ(stream.destinations().size(), 2u);
    const LiveStreamItem listed = LiveStreamItem::fromJson(jo(R"({"playback_url":"https://cdn.vesk.test/hd.m3u8",
        "playback_variants":[{"id":"hd","url":"https://cdn.vesk.test/hd.m3u8"}],"destinations":[1,"x"]})"));
    EXPECT_EQ(listed.playbackVariants().size(), 1u);
    ASSERT_EQ(listed.destinations().size(), 1u);
    EXPECT_EQ(listed.destinations()[0].playbackUrl().reveal(), QStringLiteral("https://cdn.vesk.test/hd.m3u8"));
}

TEST(LiveStreamItem, SourcesAndOrientation)
{
    EXPECT_EQ(normalizeLiveSource(u"  OBS Studio  "), QStringLiteral("obs_studio"));
    EXPECT_EQ(normalizeLiveSource(u"Streamlabs-OBS"), QStringLiteral("streamlabs_obs"));
    EXPECT_EQ(normalizeLiveSource(u"--"), QString());
    EXPECT_EQ(normalizeLiveSource(u"a _-_ b__c"), QStringLiteral("a_b_c"));
    EXPECT_EQ(normalizeLiveSource(normalizeLiveSource(u" Mobile -- Camera ")), normalizeLiveSource(u" Mobile -- Camera "));
    EXPECT_TRUE(LiveStreamItem::fromJson(jo(R"({"source":" OBS Studio "})")).usesExternalEncoder());
    EXPECT_TRUE(LiveStreamItem::fromJson(jo(R"({"settings":{"source":"Mobile Camera"}})")).usesDeviceCamera());
    const LiveStreamItem none = LiveStreamItem::fromJson(JsonObject());
    EXPECT_FALSE(none.usesExternalEncoder() || none.usesDeviceCamera());

    EXPECT_TRUE(LiveStreamItem::fromJson(jo(R"({"orientation":"landscape","media_health":{"video_width":1080,"video_height":1920}})")).isPortrait());
    EXPECT_FALSE(LiveStreamItem::fromJson(jo(R"({"orientation":"portrait","media_health":{"video_width":1920,"video_height":1080}})")).isPortrait());
    EXPECT_FALSE(LiveStreamItem::fromJson(jo(R"({"media_health":{"video_width":1080,"video_height":1080}})")).isPortrait());
    EXPECT_FALSE(LiveStreamItem::fromJson(jo(R"({"orientation":"Portrait","media_health":{"video_width":0,"video_height":1920}})")).isPortrait());
}

TEST(LiveStreamItem, CredentialRefreshWindows)
{
    const Instant now = *Instant::parseIso8601(u"2024-05-01T10:00:00Z");
    const auto withExpiry = [](const char* read, const char* publish) {
        JsonObject j;
        j.insert(QStringLiteral("read_credential_expires_at"), QString::fromUtf8(read));
        j.insert(QStringLiteral("ingest"), JsonObject{{QStringLiteral("publish_credential_expires_at"), QString::fromUtf8(publish)}});
        return LiveStreamItem::fromJson(j);
    };
    EXPECT_TRUE(withExpiry("2024-05-01T10:00:20Z", "").readCredentialNeedsRefresh(30s, now));
    EXPECT_FALSE(withExpiry("2024-05-01T10:00:40Z", "").readCredentialNeedsRefresh(30s, now));
    EXPECT_TRUE(withExpiry("2024-05-01T10:00:30Z", "").readCredentialNeedsRefresh(30s, now));
    EXPECT_TRUE(withExpiry("2024-05-01T09:59:00Z", "").readCredentialNeedsRefresh(0s, now));
    EXPECT_FALSE(withExpiry("2024-05-01T10:00:01Z", "").readCredentialNeedsRefresh(0s, now));
    EXPECT_FALSE(LiveStreamItem::fromJson(JsonObject()).readCredentialNeedsRefresh());
    EXPECT_TRUE(withExpiry("", "2024-05-01T10:04:00Z").publishCredentialNeedsRefresh(300s, now));
    EXPECT_FALSE(withExpiry("", "2024-05-01T10:06:00Z").publishCredentialNeedsRefresh(300s, now));
    EXPECT_FALSE(withExpiry("", "").publishCredentialNeedsRefresh(300s, now));
}

TEST(LiveStreamItem, MergesPlaybackCredentialResponses)
{
    const LiveStreamItem stream = LiveStreamItem::fromJson(jo(R"({"status":"live","playback_url":"https://cdn.vesk.test/a.m3u8",
        "whep_url":"https://cdn.vesk.test/whep","media_state":"connecting","read_credential_expires_at":"2024-05-01T10:00:00Z",
        "read_credential_ttl_seconds":60,"read_credential_refresh_url":"/live/s/refresh","source":" OBS Studio "})"));

    const LiveStreamItem nulled = stream.mergePlaybackCredentialResponse(jo(R"({"whep_url":null})"));
    EXPECT_TRUE(nulled.whepUrl().isEmpty());
    EXPECT_EQ(nulled.playbackUrl(), stream.playbackUrl());

    const LiveStreamItem unchanged = stream.mergePlaybackCredentialResponse(jo(R"({"read_credential_expires_at":"soon"})"));
    EXPECT_EQ(unchanged.whepUrl(), stream.whepUrl());
    EXPECT_EQ(unchanged.playbackVariants(), stream.playbackVariants());
    EXPECT_EQ(unchanged.mediaState(), stream.mediaState());
    EXPECT_EQ(unchanged.readCredentialExpiresAt(), stream.readCredentialExpiresAt());
    EXPECT_EQ(unchanged.readCredentialTtlSeconds(), 60);
    EXPECT_EQ(unchanged.readCredentialRefreshUrl(), stream.readCredentialRefreshUrl());
    EXPECT_EQ(unchanged.rawSource(), QStringLiteral("obs_studio"));

    const LiveStreamItem fresh = stream.mergePlaybackCredentialResponse(jo(R"({"playback":{"url":"https://cdn.vesk.test/b.m3u8",
        "variants":[{"id":"hd","url":"https://cdn.vesk.test/hd.m3u8"}],"read_credential_expires_at":"2024-05-01T11:00:00Z",
        "read_credential_ttl_seconds":"120"},"media_state":"Reconnecting","media_ready":"yes","media_health":{"path_state":"ready"}})"));
    EXPECT_EQ(fresh.playbackUrl().reveal(), QStringLiteral("https://cdn.vesk.test/b.m3u8"));
    EXPECT_EQ(fresh.playbackVariants().size(), 1u); // no automatic variant here
    EXPECT_EQ(fresh.whepUrl(), stream.whepUrl());
    EXPECT_EQ(fresh.mediaState(), QStringLiteral("reconnecting"));
    EXPECT_TRUE(fresh.mediaReady());
    EXPECT_EQ(fresh.mediaHealth().pathState(), QStringLiteral("ready"));
    EXPECT_EQ(fresh.readCredentialExpiresAt(), Instant::parseIso8601(u"2024-05-01T11:00:00Z"));
    EXPECT_EQ(fresh.readCredentialTtlSeconds(), 120);
    EXPECT_EQ(fresh.status(), QStringLiteral("live"));

    const LiveStreamItem replay = stream.mergePlaybackCredentialResponse(jo(R"({"replay":{"available":true,"url":"https://cdn.vesk.test/r.m3u8"}})"));
    EXPECT_EQ(replay.playbackUrl().reveal(), QStringLiteral("https://cdn.vesk.test/r.m3u8"));
    EXPECT_TRUE(replay.whepUrl().isEmpty());

    const LiveStreamItem ended = LiveStreamItem::fromJson(jo(R"({"status":"ended","record_replay":false,"whep_url":"https://cdn.vesk.test/w"})"));
    const LiveStreamItem endedMerge = ended.mergePlaybackCredentialResponse(JsonObject());
    EXPECT_TRUE(endedMerge.playbackUrl().isEmpty());
    EXPECT_TRUE(endedMerge.whepUrl().isEmpty());
    EXPECT_TRUE(endedMerge.playbackVariants().empty());
}

TEST(LiveStreamItem, RightsFallBackToTheVesk)
{
    const LiveStreamItem owner = LiveStreamItem::fromJson(jo(R"({"vesk":{"id":"v","viewer_role":"owner"}})"));
    EXPECT_TRUE(owner.canStart() && owner.canManage() && owner.canModerateChat());
    EXPECT_EQ(owner.sourceUser().id(), QStringLiteral("v"));
    const LiveStreamItem explicitNo = LiveStreamItem::fromJson(jo(R"({"vesk":{"viewer_role":"owner"},"viewer":{"can_start":false},"is_owner":false})"));
    EXPECT_FALSE(explicitNo.canStart());
    EXPECT_FALSE(explicitNo.canManage());
    const LiveStreamItem moderator = LiveStreamItem::fromJson(jo(R"({"vesk":{"viewer_permissions":["can_moderate_comments"]}})"));
    EXPECT_TRUE(moderator.canModerateChat());
    EXPECT_FALSE(moderator.canManage());
    EXPECT_FALSE(LiveStreamItem::fromJson(JsonObject()).canStart());
    EXPECT_TRUE(LiveStreamItem::fromJson(jo(R"({"can_start_live":"1"})")).canStart());
}

TEST(LiveStreamItem, CopyWithNormalisesTheSourceOnly)
{
    const LiveStreamItem stream = LiveStreamItem::fromJson(jo(R"({"id":"s","source":" OBS Studio ","chat":[{"id":"l1"}],
        "donations":{"visible":true},"stream_key":"secret-key","rtmp_stream_key":"rtmp-key"})"));
    EXPECT_EQ(stream.rawSource(), QStringLiteral(" OBS Studio "));
    const LiveStreamItem copy = stream.copyWith({});
    EXPECT_EQ(copy.rawSource(), QStringLiteral("obs_studio"));
    EXPECT_EQ(copy.copyWith({}), copy);
    EXPECT_EQ(copy.chatPreview().size(), 1u);
    EXPECT_TRUE(copy.donations().visible());
    EXPECT_EQ(copy.streamKey().reveal(), QStringLiteral("secret-key"));
    EXPECT_EQ(copy.rtmpStreamKey().reveal(), QStringLiteral("rtmp-key"));
    const LiveStreamItem changed = stream.copyWith({.status = QStringLiteral("live"), .viewers = 7});
    EXPECT_EQ(changed.status(), QStringLiteral("live"));
    EXPECT_EQ(changed.viewers(), 7);
    EXPECT_EQ(changed.id(), QStringLiteral("s"));
}

// The watch and publish URLs carry the stream's read and publish
// credentials: like the stream keys, no printout of them shows them.
TEST(LiveStreamItem, CredentialUrlsNeverPrintTheirValue)
{
    const LiveStreamItem stream = LiveStreamItem::fromJson(jo(R"({"id":"s","status":"live",
        "playback_url":"https://cdn.vesk.test/live/s.m3u8?token=read-secret-1",
        "whep_url":"https://cdn.vesk.test/whep/s?token=read-secret-2",
        "ingest":{"url":"rtmp://ingest.vesk.test/app?token=publish-secret-3",
                  "rtmp_url":"rtmps://ingest.vesk.test/live?token=publish-secret-4",
                  "whip_url":"https://cdn.vesk.test/whip/s?token=publish-secret-5"}})"));
    const LiveDestinationItem& destination = stream.destinations().at(0);
    struct Row {
        const char* name;
        const SecretText& url;
        const char* secret;
    };
    const Row rows[] = {
        {"playback", stream.playbackUrl(), "read-secret-1"},
        {"whep", stream.whepUrl(), "read-secret-2"},
        {"ingest", stream.ingestUrl(), "publish-secret-3"},
        {"rtmp", stream.rtmpUrl(), "publish-secret-4"},
        {"whip", stream.whipUrl(), "publish-secret-5"},
        {"destination ingest", destination.ingestUrl(), "publish-secret-3"},
        {"destination playback", destination.playbackUrl(), "read-secret-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.url.reveal().contains(QLatin1String(row.secret)));
        QString debugText;
        QDebug(&debugText) << row.url;
        EXPECT_FALSE(debugText.contains(QLatin1String(row.secret))) << debugText.toStdString();
        EXPECT_EQ(::testing::PrintToString(row.url).find(row.secret), std::string::npos);
        EXPECT_FALSE(row.url.masked().contains(QLatin1String(row.secret)));
    }
}

} // namespace
