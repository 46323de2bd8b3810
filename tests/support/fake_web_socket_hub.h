#pragma once

#include "tools/http_server/web_socket_hub.h"

namespace vesk::test {

using server::WebSocketMessage;

// The fake service's WebSocket side, with waits for tests.
class FakeWebSocketHub : public server::WebSocketHub {
    Q_OBJECT
public:
    explicit FakeWebSocketHub(QObject* parent = nullptr);

    bool waitForSockets(int count);
    bool waitForMessages(int count);
    bool waitForClosed(int count);
};

} // namespace vesk::test
