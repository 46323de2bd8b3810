#include "tests/support/fake_web_socket_hub.h"

#include "tests/support/wait_until.h"

namespace vesk::test {

FakeWebSocketHub::FakeWebSocketHub(QObject* parent) : server::WebSocketHub(QStringLiteral("vesk-test"), parent) {}

bool FakeWebSocketHub::waitForSockets(int wanted)
{
    return waitUntil([&] { return count() >= wanted; });
}

bool FakeWebSocketHub::waitForMessages(int wanted)
{
    return waitUntil([&] { return messages().size() >= wanted; });
}

bool FakeWebSocketHub::waitForClosed(int wanted)
{
    return waitUntil([&] { return closedCount() >= wanted; });
}

} // namespace vesk::test
