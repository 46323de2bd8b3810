// The state's API client keeps the route manifest's anti-rollback floor in
// the state's own secure store; without it the manifest is never used.
#include "core/api/manifest/secure_vesk_route_sequence_store.h"
#include "core/api/tolvane_api.h"
#include "core/util/async/blocking_wait.h"
#include "tests/core/state/state_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

using test::StateHarness;

bool readTheFloor(const InMemorySecureStore& store)
{
    return std::any_of(store.calls.begin(), store.calls.end(), [](const InMemorySecureStore::Call& call) {
        return call.operation == SecureStoreOperation::Read && call.key == SecureVeskRouteSequenceStore::kKey;
    });
}

TEST(AppStateRoutes, TheRouteBootstrapReadsItsFloorFromTheStatesSecureStore)
{
    StateHarness h;
    // A damaged floor turns the cached manifest and the fetch off, so the
    // bootstrap does no network work here.
    h.secure->values.insert(SecureVeskRouteSequenceStore::kKey.toString(), QStringLiteral("abc"));
    blockingWait(h->api()->initializeNetworkRoutes(h.preferences));
    EXPECT_TRUE(readTheFloor(*h.secure));
}

} // namespace
} // namespace vesk
