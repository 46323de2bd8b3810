#include "engine/mpv_player.h"

namespace vesk {

MpvPlayer::MpvPlayer() = default;
MpvPlayer::~MpvPlayer() = default;
MpvLibrariesComponent::~MpvLibrariesComponent() = default;
MpvVideoOutputComponent::~MpvVideoOutputComponent() = default;

} // namespace vesk
