#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vesk::test {

// Moves this process into its own mount and network namespaces: a private /,
// the generated hosts file over /etc/hosts and only `lo` up. Must run before
// any thread exists (unshare of the mount namespace refuses threaded callers).
// Returns whether the process is now isolated; without root it is not, and
// network tests skip.
bool isolateProcess();

[[nodiscard]] bool networkIsolated();

// Why the process is not isolated (empty when it is).
[[nodiscard]] const std::string& isolationSkipReason();

} // namespace vesk::test

// Skips the current test (from a test body or SetUp) unless the process runs
// in its own network namespace.
#define VESK_REQUIRE_ISOLATED_NETWORK()                                                     \
    do {                                                                                    \
        if (!::vesk::test::networkIsolated()) {                                             \
            GTEST_SKIP() << "needs the isolated test network: "                            \
                         << ::vesk::test::isolationSkipReason();                            \
        }                                                                                   \
    } while (false)
