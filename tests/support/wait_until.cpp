#include "tests/support/wait_until.h"

#include <QTest>

namespace vesk::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(condition, int(timeout.count()));
}

} // namespace vesk::test
