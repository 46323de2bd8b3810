#pragma once

#include "core/util/async/frame_callbacks.h"
#include "core/util/async/frame_clock.h"

namespace vesk {

// A FrameClock for tests: frames end only when endFrame() is called.
class ManualFrameClock final : public FrameClock {
public:
    void afterNextFrame(QObject* context, std::function<void()> callback) override;

    // Runs the callbacks added before this call.
    void endFrame();

    [[nodiscard]] int pendingCount() const noexcept { return m_callbacks.pendingCount(); }
    // How often a frame was asked for (once per empty-to-waiting change).
    [[nodiscard]] int frameRequests() const noexcept { return m_frameRequests; }

private:
    FrameCallbacks m_callbacks;
    int m_frameRequests = 0;
};

} // namespace vesk
