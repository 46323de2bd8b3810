#include "shared/services/next_turn_frame_clock.h"

#include "core/util/async/next_turn.h"

namespace vesk {

NextTurnFrameClock::NextTurnFrameClock() = default;
NextTurnFrameClock::~NextTurnFrameClock() = default;

void NextTurnFrameClock::afterNextFrame(QObject* context, std::function<void()> callback)
{
    if (m_callbacks.add(context, std::move(callback))) {
        postNextTurn(&m_anchor, [this] { m_callbacks.runFrame(); });
    }
}

} // namespace vesk
