#include "core/state/media_cache/app_state_music.h"

namespace vesk {

QCoro::Task<void> AppStateMusic::toggleMusicTrackLike(MusicTrack track)
{
    Q_UNUSED(track);
    co_return;
}

} // namespace vesk
