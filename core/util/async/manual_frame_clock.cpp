#include "core/util/async/manual_frame_clock.h"

namespace vesk {

void ManualFrameClock::afterNextFrame(QObject* context, std::function<void()> callback)
{
    if (m_callbacks.add(context, std::move(callback))) {
        ++m_frameRequests;
    }
}

void ManualFrameClock::endFrame()
{
    m_callbacks.runFrame();
}

} // namespace vesk
