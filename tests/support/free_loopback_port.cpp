#include "tests/support/free_loopback_port.h"

#include <QTcpServer>

namespace vesk::test {

quint16 freeLoopbackPort(const QHostAddress& address)
{
    QTcpServer probe;
    if (!probe.listen(address, 0)) {
        return 0;
    }
    return probe.serverPort();
}

} // namespace vesk::test
