#pragma once

#include "core/state/security/app_state_passcode.h"
#include "core/util/async/blocking_wait.h"
#include "tests/core/state/state_harness.h"

#include <gtest/gtest.h>

namespace vesk::test {

inline const QString kPasscode = QStringLiteral("482915");

// Passcode blocks end when the test moves the harness clock.
inline StateHarness::Options fakeClockOptions()
{
    StateHarness::Options options;
    options.fakeWallClock = true;
    return options;
}

// A signed-in state on a fresh device (no theme choice made yet), loaded
// from its stored session; no remote refresh goes out.
inline void signInFresh(StateHarness& h)
{
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid-1"), QStringLiteral("42"));
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    h->setUpdateRequired(true);
    blockingWait(h->load());
    ASSERT_TRUE(h->isAuthenticated());
    ASSERT_FALSE(h->loading());
}

// Signed in, a passcode set and the application locked behind it.
inline void signInLocked(StateHarness& h, const QString& passcode = kPasscode)
{
    signInFresh(h);
    ASSERT_TRUE(blockingWait(h->appPasscode().setAppPasscode(passcode)));
    h->setSecurityMessage(QString());
    h->appPasscode().lockApp();
}

} // namespace vesk::test
