// The state owns one encryption service over its own store, and hands out
// boundaries that go stale with the account they captured.
#include "core/crypto/chat_e2ee_v4_boundary.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/random_source.h"
#include "tests/core/state/state_harness.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::StateHarness;

TEST(AppStateChatE2EE, TheServiceIsMadeOnceOverTheStatesSecureStore)
{
    StateHarness h;
    ChatE2EEV4Service& service = h->chatE2EEV4();
    EXPECT_EQ(&h->chatE2EEV4(), &service);
    EXPECT_EQ(&service.secureStore(), h.secure.get());
    SeededRandom random(3);
    blockingWait(service.writeAccountIdentity(42, Ed25519KeyPair::generate(random)));
    EXPECT_TRUE(h.secure->values.contains(ChatE2EEV4Service::accountKey(42)));
}

TEST(AppStateChatE2EE, BoundariesHoldWhileTheirAccountIsCurrent)
{
    StateHarness h;
    EXPECT_FALSE(h->captureChatE2EEV4Boundary().holds()); // signed out: no user, no session
    h.signIn(QStringLiteral("tok"), QStringLiteral(" sid-1 "), QStringLiteral("42"));
    const ChatE2EEV4Boundary boundary = h->captureChatE2EEV4Boundary();
    EXPECT_EQ(boundary.userId, 42);
    EXPECT_EQ(boundary.sessionId, QStringLiteral("sid-1"));
    EXPECT_TRUE(boundary.holds());
    h.signIn(QStringLiteral("tok-2"), QStringLiteral("sid-2"), QStringLiteral("43"));
    EXPECT_FALSE(boundary.holds());
    const ChatE2EEV4Boundary next = h->captureChatE2EEV4Boundary();
    EXPECT_TRUE(next.holds());
    h->dispose();
    EXPECT_FALSE(next.holds());
}

} // namespace
} // namespace vesk
