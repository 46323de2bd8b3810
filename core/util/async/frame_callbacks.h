#pragma once

#include <QPointer>

#include <functional>
#include <vector>

class QObject;

namespace vesk {

// The queue behind a FrameClock: callbacks guarded by their contexts.
class FrameCallbacks {
public:
    // Throws ArgumentError for a null context; answers whether the queue
    // was empty (so the caller asks for a frame once).
    bool add(QObject* context, std::function<void()> callback);
    // Runs what was queued before this call; dead contexts are skipped.
    void runFrame();
    [[nodiscard]] int pendingCount() const noexcept { return static_cast<int>(m_pending.size()); }

private:
    struct Entry {
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    std::vector<Entry> m_pending;
};

} // namespace vesk
