#include "core/models/clip_audio_binding.h"
#include "core/models/music_track.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::js;

namespace {

TEST(ClipAudioBinding, OwnSoundAndTracks)
{
    for (const char* json : {"null", "{}", "[1]", R"("track")"}) {
        const ClipAudioBinding own = ClipAudioBinding::fromJson(js(json));
        EXPECT_EQ(own, ClipAudioBinding()) << json;
        EXPECT_EQ(own.source(), QStringLiteral("original"));
        EXPECT_FALSE(own.isTrack());
        EXPECT_EQ(own.title(), QStringLiteral("Звук видео"));
        EXPECT_TRUE(own.subtitle().isEmpty());
        EXPECT_FALSE(own.reuseAllowed());
    }
    const ClipAudioBinding track = ClipAudioBinding::fromJson(js(R"({"track":{"title":" Song ","artist_name":"A"},"reuse_allowed":"yes"})"));
    EXPECT_EQ(track.source(), QStringLiteral("track"));
    EXPECT_TRUE(track.isTrack());
    EXPECT_EQ(track.title(), QStringLiteral("Song"));
    EXPECT_EQ(track.subtitle(), QStringLiteral("A"));
    EXPECT_TRUE(track.reuseAllowed());

    const ClipAudioBinding contradicting = ClipAudioBinding::fromJson(js(R"({"source":"original","track":{"title":"S"}})"));
    ASSERT_NE(contradicting.track(), nullptr);
    EXPECT_FALSE(contradicting.isTrack());
    EXPECT_EQ(contradicting.title(), QStringLiteral("Звук видео"));
    EXPECT_FALSE(ClipAudioBinding::fromJson(js(R"({"source":"track"})")).isTrack());
}

TEST(MusicTrack, DisplayTextsAndRights)
{
    EXPECT_EQ(MusicTrack::fromJson(js(R"({"title":"  "})")).displayTitle(), QStringLiteral("Без названия"));
    EXPECT_EQ(MusicTrack::fromJson(js("{}")).displayArtist(), QStringLiteral("Vesk Music"));
    EXPECT_EQ(MusicTrack::fromJson(js(R"({"artist":{"name":" "},"artist_name":"B"})")).displayArtist(), QStringLiteral("B"));
    EXPECT_EQ(MusicTrack::fromJson(js(R"({"artist":{"title":"T"},"artist_name":"B"})")).displayArtist(), QStringLiteral("T"));
    EXPECT_EQ(MusicTrack::fromJson(js(R"({"album":" Al "})")).displayArtist(), QStringLiteral("Al"));
    EXPECT_FALSE(MusicTrack::fromJson(js(R"({"artist":{}})")).artist());

    const MusicTrack flat = MusicTrack::fromJson(js(R"({"allow_clip_usage":false,"min_clip_duration_ms":5000,"territories":"RU, BY"})"));
    EXPECT_FALSE(flat.rights().clipUsage());
    EXPECT_TRUE(flat.rights().streaming());
    EXPECT_EQ(flat.rights().clipFragmentMinMs(), 5000);
    EXPECT_EQ(flat.rights().territories().size(), 2);
    const MusicTrack none = MusicTrack::fromJson(js("{}"));
    EXPECT_TRUE(none.rights().streaming() && none.rights().clipUsage());
    EXPECT_EQ(none.rights().clipFragmentMinMs(), 3000);
    EXPECT_TRUE(none.id().isEmpty());
    const MusicTrack nested = MusicTrack::fromJson(js(R"({"rights":{"clip_usage":true,"min_clip_duration_ms":1},"allow_clip_usage":false,"min_clip_duration_ms":9})"));
    EXPECT_TRUE(nested.rights().clipUsage());
    EXPECT_EQ(nested.rights().clipFragmentMinMs(), 1);

    const MusicTrack full = MusicTrack::fromJson(js(R"({"id":3,"name":"N","audio":"/media/a.mp3","plays":"7","viewer":{"is_liked":true},"liked":false,"release_date":"2024-01"})"));
    EXPECT_EQ(full.id(), QStringLiteral("3"));
    EXPECT_EQ(full.title(), QStringLiteral("N"));
    EXPECT_EQ(full.audioUrl(), QStringLiteral("https://web.vesk.test/api/media/a.mp3"));
    EXPECT_EQ(full.playsCount(), 7);
    EXPECT_TRUE(full.liked());
    EXPECT_EQ(full.releaseDate(), QStringLiteral("2024-01"));
}

} // namespace
