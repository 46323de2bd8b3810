#include "core/media/relay/content_media_playlist.h"

#include "core/util/errors.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kGeneration = QStringLiteral("0123456789abcdef0123456789abcdef");

struct PlaylistRow {
    const char* name;
    QByteArray bytes;
    bool withGeneration;
    const char* error; // "" when accepted
};

class PlaylistValidationTest : public ::testing::TestWithParam<PlaylistRow> {};

TEST_P(PlaylistValidationTest, AcceptsOnlyKnownTagsAndRelayReferences)
{
    const PlaylistRow& row = GetParam();
    QString error;
    try {
        validateContentMediaPlaylist(row.bytes, row.withGeneration ? std::optional<QString>(kGeneration) : std::nullopt);
    } catch (const FormatError& failure) {
        error = failure.message();
    }
    EXPECT_EQ(error, QString::fromLatin1(row.error));
}

const QByteArray kMedia = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
                          "#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:2.000000,\nsegment_00000.ts\n#EXTINF:1.5,\n"
                          "segment_00001.ts\n#EXT-X-ENDLIST\n";
const QByteArray kMaster = "#EXTM3U\r\n#EXT-X-INDEPENDENT-SEGMENTS\r\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360"
                           "\r\nfeed_hd.m3u8\r\n#EXT-X-STREAM-INF:BANDWIDTH=200000\r\nmobile_low.m3u8\r\n";
const QByteArray kQuery = "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-MAP:URI=\"?rendition=feed_hd&generation="
                          "0123456789abcdef0123456789abcdef\",BYTERANGE=\"812@0\"\n#EXTINF:2.0,\n#EXT-X-BYTERANGE:"
                          "10000@812\n?rendition=hls_feed_hd&generation=0123456789abcdef0123456789abcdef\n";

INSTANTIATE_TEST_SUITE_P(
    Playlists, PlaylistValidationTest,
    ::testing::Values(
        PlaylistRow{"media", kMedia, false, ""}, PlaylistRow{"master", kMaster, false, ""},
        PlaylistRow{"query", kQuery, true, ""},
        PlaylistRow{"query_without_generation", kQuery, false, "playlist_external_uri"},
        PlaylistRow{"parent_map", "#EXTM3U\n#EXT-X-MAP:URI=\"../feed_hd.mp4\",BYTERANGE=\"9@0\"\n../feed_hd.mp4\n", false, ""},
        PlaylistRow{"old_mac_line_breaks", "#EXTM3U\r\n#EXTINF:2,\rsegment_00000.ts\r  \r\n", false, ""},
        PlaylistRow{"no_header", "#EXT-X-VERSION:3\nsegment_00000.ts\n", false, "playlist_header"},
        PlaylistRow{"header_without_break", "#EXTM3U", false, "playlist_header"},
        PlaylistRow{"header_space", " #EXTM3U\n", false, "playlist_header"},
        PlaylistRow{"bad_utf8", "#EXTM3U\n#EXTINF:2,\xff\n", false, "playlist_encoding"},
        PlaylistRow{"codecs", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1x1,CODECS=\"avc1\"\nfeed_hd.m3u8\n", false,
                    "playlist_tag"},
        PlaylistRow{"key_uri", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"https://evil.test/k\"\n", false,
                    "playlist_external_uri"},
        PlaylistRow{"media_uri_spaced", "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,uri =\"a.m3u8\"\n", false,
                    "playlist_external_uri"},
        PlaylistRow{"map_other_generation",
                    "#EXTM3U\n#EXT-X-MAP:URI=\"?rendition=feed_hd&generation=ffffffffffffffffffffffffffffffff\","
                    "BYTERANGE=\"812@0\"\n",
                    true, "playlist_external_uri"},
        PlaylistRow{"map_leading_zero", "#EXTM3U\n#EXT-X-MAP:URI=\"../feed_hd.mp4\",BYTERANGE=\"09@0\"\n", false,
                    "playlist_external_uri"},
        PlaylistRow{"date_time", "#EXTM3U\n#EXT-X-PROGRAM-DATE-TIME:2026-01-01T00:00:00Z\n", false, "playlist_tag"},
        PlaylistRow{"absolute_url", "#EXTM3U\n#EXTINF:2,\nhttps://cdn.test/segment_00000.ts\n", false,
                    "playlist_segment"},
        PlaylistRow{"segment_short", "#EXTM3U\nsegment_1.ts\n", false, "playlist_segment"},
        PlaylistRow{"folder_escape", "#EXTM3U\n../../feed_hd.mp4\n", false, "playlist_segment"},
        PlaylistRow{"query_source", "#EXTM3U\n?rendition=source_copy&generation=0123456789abcdef0123456789abcdef\n", true,
                    "playlist_segment"},
        PlaylistRow{"query_other_generation", "#EXTM3U\n?rendition=feed_hd&generation=0123456789abcdef0123456789abcdee\n",
                    true, "playlist_segment"},
        PlaylistRow{"arabic_digits", "#EXTM3U\nsegment_\xd9\xa0\xd9\xa0\xd9\xa0\xd9\xa0\xd9\xa0.ts\n", false,
                    "playlist_segment"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaylistValidation, TheQueryFormNeedsALowerCaseHexGeneration)
{
    const QByteArray upper = QByteArray(kQuery).replace("0123456789abcdef", "0123456789ABCDEF");
    for (const QString& generation : {QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), QStringLiteral("0123"),
                                      QString()}) {
        EXPECT_THROW(validateContentMediaPlaylist(upper, generation), FormatError);
    }
}

TEST(HlsNames, AreWholeNamesOfTheirSets)
{
    EXPECT_TRUE(isHlsPlaylistName(u"master.m3u8"));
    EXPECT_TRUE(isHlsPlaylistName(u"source_copy.m3u8"));
    EXPECT_FALSE(isHlsPlaylistName(u"xmaster.m3u8"));
    EXPECT_FALSE(isHlsPlaylistName(u"master.m3u8/"));
    EXPECT_TRUE(isHlsMediaFile(u"feed_hd.mp4"));
    EXPECT_FALSE(isHlsMediaFile(u"playlist.mp4"));
    EXPECT_TRUE(isHlsSegmentName(u"segment_00001.ts"));
    EXPECT_FALSE(isHlsSegmentName(u"segment_000001.ts"));
}

} // namespace
} // namespace vesk::test
