#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vesk::test {

// Moves this process into its own mount and network namespaces: a private /,
// the generated hosts file over /etc/hosts and only `lo` up. A process that
// is not root (or root whose namespaces are refused) first enters a user
// namespace that maps it to root inside. Must run before any thread exists
// (unshare refuses threaded callers). Returns whether the process is now
// isolated; the test main and bin/vesk-isolate both call it.
bool isolateProcess();

[[nodiscard]] bool networkIsolated();

// Why the process is not isolated (empty when it is).
[[nodiscard]] const std::string& isolationSkipReason();

// Whether a test that cannot isolate must fail rather than skip: in CI
// (`CI` set to anything but empty, 0 or false), so a green run cannot hide
// that no peer test ran.
[[nodiscard]] bool isolationRequired();

} // namespace vesk::test

// Skips the current test (from a test body or SetUp) unless the process runs
// in its own network namespace. Where isolation is required the test main
// turns every skip that gives the reason into a failure.
#define VESK_REQUIRE_ISOLATED_NETWORK()                                                     \
    do {                                                                                    \
        if (!::vesk::test::networkIsolated()) {                                             \
            GTEST_SKIP() << "needs the isolated test network: "                            \
                         << ::vesk::test::isolationSkipReason();                            \
        }                                                                                   \
    } while (false)
