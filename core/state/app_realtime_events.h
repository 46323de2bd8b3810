#pragma once

#include "core/json/json_value.h"

#include <QObject>

namespace vesk {

// The state's broadcast of realtime event frames: any number of listeners,
// each frame delivered to all of them on a later turn of the event loop, in
// the order added; ended() follows the last frame once closed.
class AppRealtimeEvents : public QObject {
    Q_OBJECT

public:
    explicit AppRealtimeEvents(QObject* parent = nullptr);
    ~AppRealtimeEvents() override;

    // Ignored once closed.
    void add(const JsonObject& frame);
    void close();
    [[nodiscard]] bool isClosed() const noexcept { return m_closed; }

Q_SIGNALS:
    void received(const vesk::JsonObject& frame);
    void ended();

private:
    bool m_closed = false;
};

} // namespace vesk
