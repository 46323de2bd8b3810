#pragma once

#include "core/util/async/frame_clock.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

class QQuickWindow;

namespace vesk {

// "After the next frame" of a Qt Quick window. A callback is armed when the
// next scene-graph synchronisation starts, so the frame it waits for shows
// every change made before it was added; it runs on the event loop once
// that frame has ended. Works with the threaded and the basic render loop.
// A window that renders no frames (hidden, minimised) keeps its callbacks
// waiting.
class QuickFrameClock final : public FrameClock {
public:
    explicit QuickFrameClock(QQuickWindow* window);
    ~QuickFrameClock() override;

    void afterNextFrame(QObject* context, std::function<void()> callback) override;

    struct Shared;

private:
    QPointer<QQuickWindow> m_window;
    std::shared_ptr<Shared> m_shared;
    QMetaObject::Connection m_armConnection;
    QMetaObject::Connection m_endConnection;
};

} // namespace vesk
