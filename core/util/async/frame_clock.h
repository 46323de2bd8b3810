#pragma once

#include <functional>

class QObject;

namespace vesk {

// "After the next frame": callbacks run once the next frame of the window
// has ended, on the event loop, in the order they were added; one whose
// context was destroyed meanwhile is skipped. Adding a callback asks for a
// frame. Callbacks added while callbacks run wait for the frame after.
class FrameClock {
public:
    FrameClock() = default;
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;
    virtual ~FrameClock();

    // Throws ArgumentError for a null context.
    virtual void afterNextFrame(QObject* context, std::function<void()> callback) = 0;
};

} // namespace vesk
