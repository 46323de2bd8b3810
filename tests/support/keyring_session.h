#pragma once

#include <QString>

namespace vesk::test {

// Where a test body runs again, in a child process of this test binary.
enum class ChildSession {
    // Inside a fresh D-Bus session with gnome-keyring unlocked by a
    // password on its standard input (so no prompt ever appears).
    UnlockedKeyring,
    // Inside a fresh D-Bus session whose gnome-keyring was given an empty
    // password: it runs, but holds no collection to keep a key in.
    KeyringWithoutCollection,
    // With a session bus address that leads nowhere and no display, so
    // nothing can start a bus.
    NoSessionBus,
};

// True inside the child.
[[nodiscard]] bool inChildSession();

// Runs the current test again in a child and expects it to pass there,
// printing the child's output when it does not. A child that hangs fails
// the test after a generous limit instead of hanging ctest.
void expectCurrentTestPassesIn(ChildSession session);

} // namespace vesk::test

// Opens a test body that must run inside `session`.
#define VESK_RUN_IN_CHILD_SESSION(session)                                             \
    do {                                                                               \
        if (!::vesk::test::inChildSession()) {                           \
            ::vesk::test::expectCurrentTestPassesIn(session);            \
            return;                                                                    \
        }                                                                              \
    } while (false)
