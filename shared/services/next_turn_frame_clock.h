#pragma once

#include "core/util/async/frame_callbacks.h"
#include "core/util/async/frame_clock.h"

#include <QObject>

namespace vesk {

// "After the next frame" where no window draws frames yet: the callbacks
// run together on the next turn of the event loop.
class NextTurnFrameClock final : public FrameClock {
public:
    NextTurnFrameClock();
    ~NextTurnFrameClock() override;

    void afterNextFrame(QObject* context, std::function<void()> callback) override;

private:
    QObject m_anchor;
    FrameCallbacks m_callbacks;
};

} // namespace vesk
