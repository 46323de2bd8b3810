#pragma once

#include "core/models/music_track.h"

#include <qcoro/qcorotask.h>

namespace vesk {

// The music part of the state: the clip sound screen's like toggle, which
// does nothing in this system (no request, no state change).
class AppStateMusic {
public:
    [[nodiscard]] QCoro::Task<void> toggleMusicTrackLike(MusicTrack track);
};

} // namespace vesk
