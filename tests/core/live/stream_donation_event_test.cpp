#include "core/json/json_parser.h"
#include "core/models/stream_donation_assets.h"
#include "core/models/stream_donation_event.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace vesk;
using namespace std::chrono_literals;

namespace {

JsonObject jo(const char* json)
{
    return parseJson(QByteArray(json)).toObject();
}

TEST(StreamDonationAssetUrl, AcceptsOnlyTheDonationAssetPath)
{
    const QString path = QStringLiteral("/live/streams/abc/donation-events/assets/img-1.png");
    const QString id129 = QString(129, QLatin1Char('s'));
    const QString id128 = QString(128, QLatin1Char('s'));
    struct Case {
        QString url;
        QString expected;
    };
    const Case cases[] = {
        {path, path},
        {QStringLiteral("/api") + path, QStringLiteral("https://web.vesk.test/api") + path},
        {QStringLiteral("https://web.vesk.test") + path, QStringLiteral("https://web.vesk.test") + path},
        {QStringLiteral("https://www.web.vesk.test/api") + path, QStringLiteral("https://www.web.vesk.test/api") + path},
        {QStringLiteral("https://cdn2.web.vesk.test") + path, QStringLiteral("https://cdn2.web.vesk.test") + path},
        {QStringLiteral("https://api.vesk.test") + path, QStringLiteral("https://api.vesk.test") + path},
        {QStringLiteral("https://x.api.vesk.test:8443") + path, QStringLiteral("https://x.api.vesk.test:8443") + path},
        {QStringLiteral("HTTPS://WEB.VESK.TEST") + path, QStringLiteral("https://web.vesk.test") + path},
        {QStringLiteral("  ") + path + QStringLiteral("  "), path},
        // Refused.
        {QStringLiteral("https://evil.test") + path, QString()},
        {QStringLiteral("https://web.vesk.test.evil.test") + path, QString()},
        {QStringLiteral("https://evilweb.vesk.test") + path, QString()},
        {QStringLiteral("https://vesk.test") + path, QString()},
        {QStringLiteral("http://web.vesk.test") + path, QString()},
        {QStringLiteral("https://web.vesk.test") + path + QStringLiteral("?v=1"), QString()},
        {QStringLiteral("https://web.vesk.test") + path + QStringLiteral("#x"), QString()},
        {QStringLiteral("https://user@web.vesk.test") + path, QString()},
        {QStringLiteral("https://web.vesk.test") + path + QStringLiteral("/extra"), QString()},
        {QStringLiteral("https://web.vesk.test/live/streams/a%2Fb/donation-events/assets/img"), QString()},
        {QStringLiteral("https://web.vesk.test/live/streams/a%20b/donation-events/assets/img"), QString()},
        {QStringLiteral("https://web.vesk.test/live/streams/../donation-events/assets/img"), QString()},
        {QStringLiteral("https://web.vesk.test/live/streams/%2E%2E/donation-events/assets/img"), QString()},
        {QStringLiteral("https://web.vesk.test/live/streams/") + id129 + QStringLiteral("/donation-events/assets/i"),
         QString()},
        {QStringLiteral("https://web.vesk.test/live/streams/") + id128 + QStringLiteral("/donation-events/assets/i"),
         QStringLiteral("https://web.vesk.test/live/streams/") + id128 + QStringLiteral("/donation-events/assets/i")},
        {QStringLiteral("live/streams/abc/donation-events/assets/img"), QString()},
        {QStringLiteral("//evil.test") + path, QString()},
        {QStringLiteral("///live/streams/abc/donation-events/assets/img"), QString()},
        {QStringLiteral("https:/live/streams/abc/donation-events/assets/img"), QString()},
        {QStringLiteral("/api/api") + path, QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(streamDonationAssetUrl(JsonValue(c.url)).toStdString(), c.expected.toStdString());
    }
    // A map goes through the media reader first.
    EXPECT_EQ(streamDonationAssetUrl(JsonValue(jo(R"({"url":"/live/streams/s/donation-events/assets/a"})"))),
              QStringLiteral("/live/streams/s/donation-events/assets/a"));
    EXPECT_EQ(streamDonationAssetUrl(JsonValue(42)), QString());
}

TEST(SafeOpaqueIdentifier, Table)
{
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("abc"), true},
        {QStringLiteral("A-b_c.d:e9"), true},
        {QString(128, QLatin1Char('x')), true},
        {QString(129, QLatin1Char('x')), false},
        {QString(), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("ключ"), false},
        {QStringLiteral("a%2F"), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("..."), true},
    };
    for (const auto& [text, safe] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(safeOpaqueIdentifier(text), safe);
    }
}

TEST(StreamDonationEvent, DefaultsOfAnEventWithOnlyAnId)
{
    const StreamDonationEvent e = StreamDonationEvent::fromJson(jo(R"({"id":12})"));
    EXPECT_EQ(e.id(), 12);
    EXPECT_EQ(e.type(), QStringLiteral("donation"));
    EXPECT_EQ(e.donorName(), QStringLiteral("Гость"));
    EXPECT_EQ(e.message(), QString());
    EXPECT_EQ(e.amountKopecks(), 0);
    EXPECT_EQ(e.duration(), 7s);
    EXPECT_EQ(e.soundPreset(), QStringLiteral("chime"));
    EXPECT_EQ(e.soundVolume(), 70);
    EXPECT_TRUE(e.soundUrl().isEmpty() && e.imageUrl().isEmpty() && e.videoUrl().isEmpty());
    EXPECT_EQ(e.backgroundColor(), QStringLiteral("rgba(12,14,31,0.86)"));
    EXPECT_EQ(e.accentColor(), QStringLiteral("#8B6CFF"));
    EXPECT_EQ(e.textColor(), QStringLiteral("#FFFFFF"));
    EXPECT_FALSE(e.ttsEnabled());
    EXPECT_EQ(e.ttsMinAmountKopecks(), 10000);
    EXPECT_EQ(e.ttsVoice(), QString());
    EXPECT_EQ(e.ttsRatePercent(), 100);
    EXPECT_EQ(e.ttsVolume(), 100);
    EXPECT_EQ(e.ttsTemplate(), QStringLiteral("{message}"));
    EXPECT_FALSE(e.paused());
    EXPECT_EQ(e.renderSnapshot(), DonorRenderSnapshot::absent());
    EXPECT_FALSE(e.selectionSnapshot());
}

TEST(StreamDonationEvent, ClampsWordsAndTemplates)
{
    struct Case {
        const char* json;
        const char* type;
        const char* sound;
        qint64 durationMs, volume, rate, amount;
        const char* templ;
    };
    const Case cases[] = {
        {R"({"type":" Goal ","appearance":{"sound_preset":"Pulse","duration_ms":1000,"sound_volume":150,"tts_rate_percent":10}})",
         "goal", "pulse", 2000, 100, 50, 0, "{message}"},
        {R"({"type":"gift","appearance":{"sound_preset":"bell","duration_ms":60000,"sound_volume":-1,"tts_rate_percent":900,"tts_template":null}})",
         "donation", "chime", 30000, 0, 200, 0, "{message}"},
        {R"({"amount_kopecks":"2000000000000000","appearance":{"tts_template":5}})", "donation", "chime", 7000, 70, 100,
         1'000'000'000'000, ""},
        {R"({"amount_kopecks":-7,"appearance":{"tts_template":"{who} спасибо"}})", "donation", "chime", 7000, 70, 100, 0,
         ""},
        {R"({"amount_kopecks":12.5,"appearance":{"tts_template":"Привет, {name}"}})", "donation", "chime", 7000, 70, 100,
         13, "Привет, {name}"},
        {R"({"type":"MEDIA","appearance":"x"})", "media", "chime", 7000, 70, 100, 0, "{message}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const StreamDonationEvent e = StreamDonationEvent::fromJson(jo(c.json));
        EXPECT_EQ(e.type(), QString::fromUtf8(c.type));
        EXPECT_EQ(e.soundPreset(), QString::fromUtf8(c.sound));
        EXPECT_EQ(e.duration().count(), c.durationMs);
        EXPECT_EQ(e.soundVolume(), c.volume);
        EXPECT_EQ(e.ttsRatePercent(), c.rate);
        EXPECT_EQ(e.amountKopecks(), c.amount);
        EXPECT_EQ(e.ttsTemplate(), QString::fromUtf8(c.templ));
    }
    const StreamDonationEvent named = StreamDonationEvent::fromJson(
        jo(R"({"name":"  Анна%20К.  ","message":"раз\n\nдва","appearance":{"accent_color":"#123456789012345678"}})"));
    EXPECT_EQ(named.donorName(), QStringLiteral("Анна К."));
    EXPECT_EQ(named.message(), QStringLiteral("раз два"));
    EXPECT_EQ(named.accentColor(), QStringLiteral("#123456789012345"));
}

TEST(StreamDonationEvent, ShouldSpeakAtTheMinimumAmount)
{
    const auto event = [](qint64 amount, const char* extra) {
        const QByteArray json = QByteArray(R"({"id":1,"message":"Спасибо за стрим","amount_kopecks":)") +
            QByteArray::number(amount) + QByteArray(R"(,"appearance":{"tts_enabled":true,"tts_volume":100,)") +
            QByteArray(R"("tts_min_amount_kopecks":10000)") + QByteArray(extra) + QByteArray("}}");
        return StreamDonationEvent::fromJson(parseJson(json).toObject());
    };
    EXPECT_FALSE(event(9999, "").shouldSpeak());
    EXPECT_TRUE(event(10000, "").shouldSpeak());
    EXPECT_EQ(event(10000, "").ttsText(), QStringLiteral("Спасибо за стрим"));
    EXPECT_FALSE(event(10000, R"(,"tts_volume":0)").shouldSpeak());
    EXPECT_FALSE(event(10000, R"(,"tts_template":"")").shouldSpeak());
    EXPECT_FALSE(event(10000, R"(,"tts_template":"{bad}")").shouldSpeak());
    EXPECT_TRUE(event(10000, R"(,"tts_template":"{name}: {amount}")").shouldSpeak());
    EXPECT_EQ(event(10000, R"(,"tts_template":"{name}: {amount}")").ttsText(), QStringLiteral("Гость: 100"));

    // A render snapshot that is not the author's voice keeps the device quiet.
    const StreamDonationEvent server = StreamDonationEvent::fromJson(jo(R"({"id":1,"type":"donation","message":"m",
        "amount_kopecks":50000,"appearance":{"tts_enabled":true},
        "donor_render_snapshot":{"version":1,"voice_mode":"server","voice_id":"v1","effect_id":"stars"}})"));
    EXPECT_EQ(server.renderSnapshot().voiceMode(), DonorVoiceMode::server);
    EXPECT_FALSE(server.shouldSpeak());
    const StreamDonationEvent selectionOnly = StreamDonationEvent::fromJson(jo(R"({"id":1,"message":"m",
        "amount_kopecks":50000,"appearance":{"tts_enabled":true},"donor_selection_snapshot":{"version":1}})"));
    EXPECT_FALSE(selectionOnly.shouldSpeak());
    EXPECT_FALSE(selectionOnly.selectionSnapshot());
}

TEST(StreamDonationEvent, AssetsAndCopy)
{
    const StreamDonationEvent e = StreamDonationEvent::fromJson(jo(R"({"id":3,"appearance":{
        "sound_url":"/live/streams/s1/donation-events/assets/snd","image_url":"https://evil.test/live/streams/s1/donation-events/assets/i",
        "video_url":{"url":"/api/live/streams/s1/donation-events/assets/v"}}})"));
    EXPECT_EQ(e.soundUrl(), QStringLiteral("/live/streams/s1/donation-events/assets/snd"));
    EXPECT_EQ(e.imageUrl(), QString());
    EXPECT_EQ(e.videoUrl(), QStringLiteral("https://web.vesk.test/api/live/streams/s1/donation-events/assets/v"));
    const StreamDonationEvent resolved =
        e.copyWithAssetUrls(QStringLiteral("http://127.0.0.1/a"), QString(), QStringLiteral("v"));
    EXPECT_EQ(resolved.soundUrl(), QStringLiteral("http://127.0.0.1/a"));
    EXPECT_EQ(resolved.videoUrl(), QStringLiteral("v"));
    EXPECT_EQ(resolved.id(), 3);
}

TEST(StreamDonationEventPage, EventsIdsAndPolling)
{
    QByteArray events = "[";
    for (int i = 1; i <= 150; ++i) {
        events += "{\"id\":" + QByteArray::number(i <= 3 ? 7 : i) + "},";
    }
    events += "{\"id\":1}]";
    const StreamDonationEventPage many =
        StreamDonationEventPage::fromJson(parseJson("{\"events\":" + events + "}").toObject());
    // Ids 7, 7, 7, 4 … 100 (7 again at its own place): the first 100 read,
    // every repeat dropped.
    ASSERT_EQ(many.events().size(), 97u);
    EXPECT_EQ(many.events()[0].id(), 7);
    EXPECT_EQ(many.events()[1].id(), 4);
    EXPECT_EQ(many.events().back().id(), 100);

    const StreamDonationEventPage bad = StreamDonationEventPage::fromJson(jo(R"({"events":[{"id":0},{"id":-2},
        {"id":"x"},5,{"id":"9"}],"cursor":-5,"canceled_ids":[5,"6",0,-3,5,"x"],"paused_ids":{"a":1},
        "speech_muted_ids":"1,2","has_more":"yes","queue_control_version":1})"));
    ASSERT_EQ(bad.events().size(), 1u);
    EXPECT_EQ(bad.events()[0].id(), 9);
    EXPECT_EQ(bad.cursor(), 0);
    EXPECT_EQ(bad.canceledIds(), (std::vector<qint64>{5, 6}));
    EXPECT_TRUE(bad.pausedIds().empty());
    EXPECT_TRUE(bad.speechMutedIds().empty());
    EXPECT_TRUE(bad.hasMore());
    EXPECT_EQ(bad.queueControlVersion(), 1);

    QByteArray ids = "[";
    for (int i = 1; i <= 200; ++i) {
        ids += QByteArray::number(i) + (i < 200 ? "," : "]");
    }
    const StreamDonationEventPage longIds =
        StreamDonationEventPage::fromJson(parseJson("{\"paused_ids\":" + ids + "}").toObject());
    ASSERT_EQ(longIds.pausedIds().size(), 128u);
    EXPECT_EQ(longIds.pausedIds().back(), 128);

    const std::pair<const char*, qint64> polls[] = {
        {"{}", 2000}, {R"({"poll_after_ms":500})", 1500}, {R"({"poll_after_ms":60000})", 15000},
        {R"({"poll_after_ms":"3000"})", 3000},
    };
    for (const auto& [json, ms] : polls) {
        SCOPED_TRACE(json);
        EXPECT_EQ(StreamDonationEventPage::fromJson(jo(json)).pollAfter().count(), ms);
    }
    const std::pair<const char*, qint64> versions[] = {
        {R"({"queue_control_version":1})", 1},   {R"({"queue_control_version":"1"})", 0},
        {R"({"queue_control_version":2})", 0},   {R"({"queue_control_version":1.0})", 1},
        {R"({"queue_control_version":true})", 0},
    };
    for (const auto& [json, version] : versions) {
        SCOPED_TRACE(json);
        EXPECT_EQ(StreamDonationEventPage::fromJson(jo(json)).queueControlVersion(), version);
    }
}

} // namespace
