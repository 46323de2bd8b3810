#include "core/state/app_realtime_events.h"

#include "core/util/async/next_turn.h"

namespace vesk {

AppRealtimeEvents::AppRealtimeEvents(QObject* parent) : QObject(parent) {}

AppRealtimeEvents::~AppRealtimeEvents() = default;

void AppRealtimeEvents::add(const JsonObject& frame)
{
    if (m_closed) {
        return;
    }
    postNextTurn(this, [this, frame] { Q_EMIT received(frame); });
}

void AppRealtimeEvents::close()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    postNextTurn(this, [this] { Q_EMIT ended(); });
}

} // namespace vesk
