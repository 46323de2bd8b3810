#include "core/util/async/frame_callbacks.h"

#include "core/util/errors.h"

#include <QObject>

#include <utility>

namespace vesk {

bool FrameCallbacks::add(QObject* context, std::function<void()> callback)
{
    if (!context) {
        throw ArgumentError(QStringLiteral("A frame callback needs a context object"));
    }
    const bool wasEmpty = m_pending.empty();
    m_pending.push_back({QPointer<QObject>(context), std::move(callback)});
    return wasEmpty;
}

void FrameCallbacks::runFrame()
{
    auto due = std::exchange(m_pending, {});
    for (auto& entry : due) {
        // Re-checked per entry: an earlier callback may destroy a later context.
        if (entry.context) {
            entry.callback();
        }
    }
}

} // namespace vesk
