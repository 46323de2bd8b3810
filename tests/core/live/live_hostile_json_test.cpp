#include "core/live/donation_speech_template.h"
#include "core/live/donor_snapshots.h"
#include "core/models/stream_donation_assets.h"
#include "core/models/stream_donation_event.h"

#include "tests/core/hostile_json.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

void exercise(const JsonObject& j)
{
    const StreamDonationEventPage page = StreamDonationEventPage::fromJson(j);
    EXPECT_LE(page.events().size(), 100u);
    EXPECT_GE(page.cursor(), 0);
    const StreamDonationEvent event = StreamDonationEvent::fromJson(j);
    EXPECT_GE(event.amountKopecks(), 0);
    EXPECT_LE(event.amountKopecks(), StreamDonationEvent::kMaxKopecks);
    EXPECT_LE(DonationSpeechTemplate::codePointCount(event.ttsText()), 700);
    static_cast<void>(event.shouldSpeak());
    static_cast<void>(DonorRenderSnapshot::fromEvent(j));
    for (const JsonObject::Entry& e : j) {
        static_cast<void>(DonorSelectionSnapshot::parse(e.value));
        static_cast<void>(streamDonationAssetUrl(e.value));
        if (e.value.isString()) {
            static_cast<void>(DonationSpeechTemplate::expand(-1, e.value.toString(), e.value.toString(), e.value.toString()));
            static_cast<void>(safeOpaqueIdentifier(e.value.toString()));
        }
    }
}

TEST(LiveHostileJson, RandomObjectsNeverThrow)
{
    test::HostileJson random(37105);
    for (int i = 0; i < 3000; ++i) {
        const JsonObject j = random.object();
        ASSERT_NO_THROW(exercise(j)) << i;
        JsonObject wrapped = j;
        wrapped.insert(QStringLiteral("appearance"), j);
        wrapped.insert(QStringLiteral("events"), JsonArray{JsonValue(j), JsonValue(j)});
        wrapped.insert(QStringLiteral("type"), QStringLiteral("donation"));
        wrapped.insert(QStringLiteral("donor_render_snapshot"), j);
        ASSERT_NO_THROW(exercise(wrapped)) << i;
    }
    JsonObject deep;
    deep.insert(QStringLiteral("appearance"), test::HostileJson::deep(u"image_url", 3000));
    EXPECT_NO_THROW(exercise(deep));
}

} // namespace
