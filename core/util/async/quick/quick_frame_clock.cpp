#include "core/util/async/quick/quick_frame_clock.h"

#include "core/util/errors.h"

#include <QMetaObject>
#include <QQuickWindow>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace vesk {

namespace {

struct Entry {
    QPointer<QObject> context;
    std::function<void()> callback;
};

} // namespace

// Touched from the render thread at synchronisation and frame end, hence
// the lock; contexts are only tested and callbacks only run on the GUI
// thread.
struct QuickFrameClock::Shared {
    std::mutex mutex;
    std::vector<Entry> waiting;
    std::map<quint64, std::vector<Entry>> armed; // by frame
    quint64 lastFrame = 0;
    quint64 syncedFrame = 0;
    bool closed = false;

    void arm()
    {
        const std::lock_guard lock(mutex);
        if (!waiting.empty()) {
            syncedFrame = ++lastFrame;
            armed.emplace(syncedFrame, std::exchange(waiting, {}));
        }
    }

    // The frame whose callbacks are now due, or 0.
    quint64 takeEndedFrame()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(syncedFrame, 0);
    }

    void runUpTo(quint64 frame)
    {
        std::vector<Entry> due;
        {
            const std::lock_guard lock(mutex);
            if (closed) {
                return;
            }
            while (!armed.empty() && armed.begin()->first <= frame) {
                auto node = armed.extract(armed.begin());
                for (auto& entry : node.mapped()) {
                    due.push_back(std::move(entry));
                }
            }
        }
        for (auto& entry : due) {
            if (entry.context) {
                entry.callback();
            }
        }
    }
};

QuickFrameClock::QuickFrameClock(QQuickWindow* window) : m_window(window), m_shared(std::make_shared<Shared>())
{
    if (!window) {
        throw ArgumentError(QStringLiteral("QuickFrameClock needs a window"));
    }
    // Direct connections: under the threaded loop these run on the render
    // thread, so they capture only the shared part and post the run to the
    // window's (GUI) thread. The emitting window is alive while they run.
    m_armConnection = QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [shared = m_shared] { shared->arm(); },
        Qt::DirectConnection);
    m_endConnection = QObject::connect(
        window, &QQuickWindow::afterFrameEnd, window,
        [shared = m_shared, window] {
            if (const quint64 frame = shared->takeEndedFrame()) {
                QMetaObject::invokeMethod(window, [shared, frame] { shared->runUpTo(frame); }, Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
}

QuickFrameClock::~QuickFrameClock()
{
    QObject::disconnect(m_armConnection);
    QObject::disconnect(m_endConnection);
    const std::lock_guard lock(m_shared->mutex);
    m_shared->closed = true;
}

void QuickFrameClock::afterNextFrame(QObject* context, std::function<void()> callback)
{
    if (!context) {
        throw ArgumentError(QStringLiteral("A frame callback needs a context object"));
    }
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->waiting.push_back({QPointer<QObject>(context), std::move(callback)});
    }
    if (m_window) {
        m_window->update();
    }
}

} // namespace vesk
