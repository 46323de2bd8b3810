#pragma once

#include <QHostAddress>

namespace vesk::test {

// A TCP port on the address that nothing listens on at the moment of the
// call; for peers that are not service hosts (proxies, helper servers) and
// for "dead" ports that must refuse connections.
[[nodiscard]] quint16 freeLoopbackPort(const QHostAddress& address = QHostAddress::LocalHost);

} // namespace vesk::test
