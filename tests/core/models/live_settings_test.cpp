#include "core/json/json_writer.h"
#include "core/models/live_destination_item.h"
#include "core/models/live_donation_settings.h"
#include "core/models/live_studio_settings.h"
#include "core/models/secret_text.h"

#include "tests/core/models/json_test_support.h"

#include <QDebug>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;
using vesk::test::js;

namespace {

TEST(LiveDestinationItem, ReaderDefaults)
{
    const LiveDestinationItem youtube = LiveDestinationItem::fromJson(jo(R"({"platform":"YouTube"})"));
    EXPECT_EQ(youtube.platform(), QStringLiteral("youtube"));
    EXPECT_EQ(youtube.title(), QStringLiteral("YouTube"));
    EXPECT_EQ(youtube.id(), QStringLiteral("youtube"));
    EXPECT_TRUE(youtube.enabled());
    EXPECT_EQ(youtube.status(), QStringLiteral("ready"));

    const LiveDestinationItem empty = LiveDestinationItem::fromJson(JsonObject());
    EXPECT_EQ(empty.id(), QStringLiteral("vesk"));
    EXPECT_EQ(empty.platform(), QStringLiteral("vesk"));
    EXPECT_EQ(empty.title(), QStringLiteral("Vesk"));

    EXPECT_TRUE(LiveDestinationItem::fromJson(jo(R"({"id":"  ","platform":"vk"})")).id().isEmpty());
    EXPECT_FALSE(LiveDestinationItem::fromJson(jo(R"({"active":false})")).enabled());
    EXPECT_TRUE(LiveDestinationItem::fromJson(jo(R"({"enabled":true,"active":false})")).enabled());
    EXPECT_EQ(LiveDestinationItem::fromJson(jo(R"({"kind":"my_server"})")).title(), QStringLiteral("my_server"));
    EXPECT_EQ(LiveDestinationItem::fromJson(jo(R"({"type":"Twitch"})")).title(), QStringLiteral("Twitch"));
    EXPECT_EQ(LiveDestinationItem::fromJson(jo(R"({"provider":"custom_rtmp"})")).title(), QStringLiteral("Custom RTMP"));

    const LiveDestinationItem nested = LiveDestinationItem::fromJson(jo(R"({"urls":{"ingest":"rtmp://in/app","whip":"https://cdn.vesk.test/w"},
        "ingest":{"stream_key":"sk-1"},"watch_url":"https://example.test/watch"})"));
    EXPECT_EQ(nested.ingestUrl().reveal(), QStringLiteral("rtmp://in/app"));
    EXPECT_EQ(nested.streamKey().reveal(), QStringLiteral("sk-1"));
    EXPECT_EQ(nested.whipUrl().reveal(), QStringLiteral("https://cdn.vesk.test/w"));
    EXPECT_EQ(nested.externalUrl(), QStringLiteral("https://example.test/watch"));
}

TEST(LiveDestinationItem, WriterOmitsEmptyOptionalKeys)
{
    EXPECT_EQ(writeJson(LiveDestinationItem::fromJson(jo(R"({"platform":"YouTube","account":""})")).toJson()),
              QByteArray(R"({"id":"youtube","platform":"youtube","title":"YouTube","enabled":true,"status":"ready"})"));
    const LiveDestinationItem full = LiveDestinationItem::fromJson(jo(R"({"external_url":"e","id":"d","key":"k","platform":"vk",
        "title":"T","enabled":false,"status":"live","channel_name":"c","rtmp_url":"rtmp://i","whip_url":"https://cdn.vesk.test/w","url":"https://cdn.vesk.test/p"})"));
    EXPECT_EQ(writeJson(full.toJson()),
              QByteArray(R"({"id":"d","platform":"vk","title":"T","enabled":false,"status":"live","account_label":"c",)"
                         R"("ingest_url":"rtmp://i","stream_key":"k","whip_url":"https://cdn.vesk.test/w",)"
                         R"("playback_url":"https://cdn.vesk.test/p","external_url":"e"})"));
    EXPECT_EQ(LiveDestinationItem::fromJson(full.toJson()), full);
}

TEST(LiveStudioSettings, ReaderAndWriter)
{
    const LiveStudioSettings pro = LiveStudioSettings::fromJson(js(R"({"pro_mode":true,"sources":[{"id":"a"},{"id":"cam","type":"camera"},{"kind":"x"},3]})"));
    EXPECT_EQ(pro.mode(), QStringLiteral("pro"));
    EXPECT_TRUE(pro.proMode());
    ASSERT_EQ(pro.sources().size(), 1u);
    EXPECT_EQ(pro.sources()[0].kind(), QStringLiteral("camera"));
    EXPECT_EQ(pro.sources()[0].role(), QStringLiteral("overlay"));

    const LiveStudioSettings capital = LiveStudioSettings::fromJson(js(R"({"mode":"Pro","pro_mode":true})"));
    EXPECT_FALSE(capital.proMode());
    EXPECT_EQ(writeJson(capital.toJson()),
              QByteArray(R"({"pro_mode":false,"mode":"Pro","orientation":"portrait","layout":"single","primary_source_id":"",)"
                         R"("sources":[],"banner":{"enabled":false,"text":"","position":"bottom"}})"));

    const LiveStudioSettings none = LiveStudioSettings::fromJson(js("[]"), {.fallbackOrientation = QStringLiteral("landscape")});
    EXPECT_EQ(none.mode(), QStringLiteral("standard"));
    EXPECT_EQ(none.orientation(), QStringLiteral("landscape"));
    EXPECT_EQ(none.layout(), QStringLiteral("single"));
    EXPECT_EQ(none.bannerPosition(), QStringLiteral("bottom"));

    const LiveStudioSettings full = LiveStudioSettings::fromJson(js(R"({"mode":"pro","layout":"split","primary_source_id":"cam",
        "sources":[{"id":"cam","kind":"camera","label":"Камера","role":"main","enabled":false,"device_label":"USB"}],
        "audio_input_label":"Mic","banner":{"enabled":"yes","text":"Привет","position":"top"}})"));
    EXPECT_EQ(writeJson(full.toJson()),
              QByteArray(R"({"pro_mode":true,"mode":"pro","orientation":"portrait","layout":"split","primary_source_id":"cam",)"
                         R"("sources":[{"id":"cam","kind":"camera","title":"Камера","role":"main","enabled":false,"device_label":"USB"}],)"
                         R"("audio_input_label":"Mic","banner":{"enabled":true,"text":"Привет","position":"top"}})"));
    EXPECT_EQ(LiveStudioSettings::fromJson(JsonValue(full.toJson())), full);
}

TEST(LiveDonationSettings, FundraiserBoundsAndProgress)
{
    struct Case {
        const char* json;
        double progress;
    };
    const Case cases[] = {
        {R"({"target_kopecks":0,"raised_kopecks":5})", 0.0},
        {R"({"target_kopecks":10000,"raised_kopecks":15000})", 1.0},
        {R"({"target_kopecks":10000,"raised_kopecks":2500})", 0.25},
        {R"({"target_kopecks":"10000","raised_kopecks":-3})", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CreatorFundraiserSnapshot::fromJson(jo(c.json)).progress(), c.progress) << c.json;
    }
    EXPECT_EQ(CreatorFundraiserSnapshot::fromJson(jo(R"({"raised_kopecks":-3})")).raisedKopecks(), 0);
    EXPECT_EQ(CreatorFundraiserSnapshot::fromJson(jo(R"({"target_kopecks":1e18})")).targetKopecks(),
              CreatorFundraiserSnapshot::kMaxKopecks);
    // 200 characters: cut to 160, which ends in the collapsed space, then trimmed.
    const QString longTitle = QString(159, QLatin1Char('a')) + QStringLiteral("  ") + QString(39, QLatin1Char('b'));
    const CreatorFundraiserSnapshot cut = CreatorFundraiserSnapshot::fromJson(JsonObject{{QStringLiteral("title"), longTitle}});
    EXPECT_EQ(cut.title(), QString(159, QLatin1Char('a')));
    const QString plain = QString(200, QLatin1Char('c'));
    EXPECT_EQ(CreatorFundraiserSnapshot::fromJson(JsonObject{{QStringLiteral("title"), plain}}).title().size(), 160);
    EXPECT_TRUE(CreatorFundraiserSnapshot::fromJson(jo(R"({"title":"   "})")).title().isEmpty());

    EXPECT_EQ(LiveDonationSettings::fromJson(JsonObject()), LiveDonationSettings());
    const LiveDonationSettings shown = LiveDonationSettings::fromJson(jo(R"({"visible":true,"fundraiser":{"id":"f"}})"));
    EXPECT_TRUE(shown.visible());
    ASSERT_TRUE(shown.fundraiser());
    EXPECT_EQ(shown.fundraiser()->id(), QStringLiteral("f"));
    EXPECT_FALSE(LiveDonationSettings::fromJson(jo(R"({"visible":true,"fundraiser":{}})")).fundraiser());
}

TEST(SecretText, NeverPrintsItsValue)
{
    const SecretText key(QStringLiteral("live_sk_123456"));
    QString debugText;
    QDebug(&debugText) << key;
    EXPECT_FALSE(debugText.contains(QLatin1String("123456")));
    EXPECT_TRUE(debugText.contains(QLatin1String("set")));
    std::ostringstream gtestText;
    PrintTo(key, &gtestText);
    EXPECT_EQ(gtestText.str().find("123456"), std::string::npos);
    EXPECT_FALSE(key.masked().contains(QLatin1String("1")));
    EXPECT_FALSE(key.masked().isEmpty());
    EXPECT_TRUE(SecretText().masked().isEmpty());
    EXPECT_EQ(key.reveal(), QStringLiteral("live_sk_123456"));
}

} // namespace
