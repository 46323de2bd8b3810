#include "core/models/clip_audio_binding.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

ClipAudioBinding ClipAudioBinding::fromJson(const JsonValue& value)
{
    const JsonObject& m = map(value);
    if (m.isEmpty()) {
        return ClipAudioBinding();
    }
    const JsonObject& t = map(m[u"track"]);
    Nested<MusicTrack> track;
    if (!t.isEmpty()) {
        track = MusicTrack::fromJson(m[u"track"]);
    }
    // A source the service sends wins even when it contradicts the track.
    QString source = str(m[u"source"], track ? QStringLiteral("track") : QStringLiteral("original"));
    return ClipAudioBinding(std::move(source), std::move(track), readBool(m[u"reuse_allowed"], false));
}

bool ClipAudioBinding::isTrack() const noexcept
{
    return m_source == QLatin1String("track") && m_track;
}

QString ClipAudioBinding::title() const
{
    return isTrack() ? m_track->displayTitle() : QStringLiteral("Звук видео");
}

QString ClipAudioBinding::subtitle() const
{
    return isTrack() ? m_track->displayArtist() : QString();
}

} // namespace vesk
