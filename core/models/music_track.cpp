#include "core/models/music_track.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

MusicArtist MusicArtist::fromJson(const JsonValue& value)
{
    return MusicArtist(str(first(map(value), {u"name", u"title"})));
}

MusicRightsPolicy MusicRightsPolicy::fromJson(const JsonValue& rights, const JsonObject& track)
{
    const JsonObject& r = map(rights);
    Fields f;
    f.streaming = readBool(first({{r, u"streaming"}, {track, u"allow_streaming"}}), true);
    f.clipUsage = readBool(first({{r, u"clip_usage"}, {track, u"allow_clip_usage"}}), true);
    f.clipFragmentMinMs = readInt(
        first({{r, u"clip_fragment_min_ms"}, {r, u"min_clip_duration_ms"}, {track, u"min_clip_duration_ms"}}), 3000);
    f.territories = strings(first({{r, u"territories"}, {track, u"territories"}}));
    f.rule = str(r[u"rule"]);
    return MusicRightsPolicy(std::move(f));
}

MusicTrack MusicTrack::fromJson(const JsonValue& value)
{
    const JsonObject& j = map(value);
    const JsonObject& viewerMap = map(j[u"viewer"]);
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.title = str(first(j, {u"title", u"name"}));
    f.subtitle = str(first(j, {u"subtitle", u"album"}));
    if (!map(j[u"artist"]).isEmpty()) {
        f.artist = MusicArtist::fromJson(j[u"artist"]);
    }
    f.artistName = str(first(j, {u"artist_name", u"artist_title"}));
    f.audioUrl = mediaUrl(first(j, {u"audio_url", u"audio", u"file_url"}));
    f.coverUrl = mediaUrl(first(j, {u"cover_url", u"cover", u"artwork_url"}));
    f.durationMs = readInt(first(j, {u"duration_ms", u"duration"}), 0);
    f.status = str(j[u"status"]);
    f.isExplicit = readBool(j[u"explicit"], false);
    f.genres = strings(j[u"genres"]);
    f.moods = strings(j[u"moods"]);
    f.isrc = str(j[u"isrc"]);
    f.label = str(j[u"label"]);
    f.rightsholderName = str(j[u"rightsholder_name"]);
    f.releaseDate = str(j[u"release_date"]);
    f.playsCount = readInt(first(j, {u"plays_count", u"plays"}), 0);
    f.clipUsesCount = readInt(first(j, {u"clip_uses_count", u"clip_uses"}), 0);
    f.liked = readBool(first({{viewerMap, u"is_liked"}, {j, u"liked"}}), false);
    f.rights = MusicRightsPolicy::fromJson(j[u"rights"], j);
    return MusicTrack(std::move(f));
}

QString MusicTrack::displayTitle() const
{
    const QString trimmed = m.title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Без названия") : trimmed;
}

QString MusicTrack::displayArtist() const
{
    const QString name = firstNonEmpty(
        {m.artist ? m.artist->name().trimmed() : QString(), m.artistName.trimmed(), m.subtitle.trimmed()});
    return name.isEmpty() ? QStringLiteral("Vesk Music") : name;
}

} // namespace vesk
