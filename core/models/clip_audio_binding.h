#pragma once

#include "core/json/json_value.h"
#include "core/models/music_track.h"
#include "core/models/nested.h"

#include <QString>

namespace vesk {

// A clip's sound: its own audio or a catalogue track.
class ClipAudioBinding {
public:
    // The own-sound binding: source "original", no track, no reuse.
    ClipAudioBinding() = default;
    ClipAudioBinding(QString source, Nested<MusicTrack> track, bool reuseAllowed)
        : m_source(std::move(source)), m_track(std::move(track)), m_reuseAllowed(reuseAllowed)
    {
    }

    [[nodiscard]] static ClipAudioBinding fromJson(const JsonValue& value);

    [[nodiscard]] const QString& source() const noexcept { return m_source; }
    // nullptr without a track.
    [[nodiscard]] const MusicTrack* track() const noexcept { return m_track.get(); }
    [[nodiscard]] bool reuseAllowed() const noexcept { return m_reuseAllowed; }

    [[nodiscard]] bool isTrack() const noexcept;
    // The track's title and artist, or "Звук видео" and "".
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;

    friend bool operator==(const ClipAudioBinding&, const ClipAudioBinding&) = default;

private:
    QString m_source = QStringLiteral("original");
    Nested<MusicTrack> m_track;
    bool m_reuseAllowed = false;
};

} // namespace vesk
