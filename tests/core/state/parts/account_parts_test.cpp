#include "core/api/tolvane_api_exception.h"
#include "core/models/tolvane_user.h"
#include "core/state/app_state.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/parts/account_parts.h"
#include "core/state/people/contact_book.h"
#include "core/state/people/people_directory.h"
#include "core/state/vesks/account_trash.h"
#include "core/state/vesks/saved_vesks.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

class AccountPartsTest : public ::testing::Test {
protected:
    AccountPartsTest()
    {
        AppStateServices services;
        services.preferences = preferences;
        services.secureStore = std::make_shared<InMemorySecureStore>();
        services.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
        services.timers = timers;
        services.clock = &clock;
        services.runtime = &runtime;
        state = std::make_unique<AppState>(std::move(services));
    }

    void signIn(const QString& token, const QString& userId)
    {
        state->setSessionCredentials(token, QStringLiteral("Token"), QStringLiteral("s-") + token);
        TolvaneUser::Fields user;
        user.id = userId;
        user.username = QStringLiteral("user") + userId;
        state->setUser(TolvaneUser(user));
    }

    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    AsyncRuntime runtime;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::unique_ptr<AppState> state;
};

TEST_F(AccountPartsTest, TheAccountResetEmptiesThePartsAndRaisesTheTrashGeneration)
{
    signIn(QStringLiteral("token-a"), QStringLiteral("7"));
    AccountParts& parts = state->accountParts();
    preferences->values.insert(QStringLiteral("vesk_friend_usernames_v2:id:7"), QStringList{QStringLiteral("amy")});
    preferences->values.insert(QStringLiteral("vesk_saved_vesks_v1:id:7"), QStringList{QStringLiteral("v1")});
    blockingWait(parts.contacts().loadContactPrefs(preferences));
    blockingWait(parts.savedVesks().loadSavedVeskPrefs(preferences));
    TolvaneUser::Fields found;
    found.username = QStringLiteral("bob");
    parts.people().rememberDiscoveredUser(TolvaneUser(found));
    ASSERT_TRUE(parts.contacts().isFriendUsername(QStringLiteral("amy")));
    ASSERT_TRUE(parts.savedVesks().savedVeskIds().contains(QStringLiteral("v1")));
    const qint64 generation = parts.trash().trashGeneration();

    state->enterRealMode();

    EXPECT_TRUE(parts.contacts().friendUsernames().isEmpty());
    EXPECT_TRUE(parts.savedVesks().savedVeskIds().isEmpty());
    EXPECT_TRUE(parts.savedVesks().legacyDeviceIds().isEmpty());
    EXPECT_TRUE(parts.people().discoveredUsers().isEmpty());
    EXPECT_EQ(parts.trash().trashGeneration(), generation + 1);
}

TEST_F(AccountPartsTest, ALockSeenByANotificationClearsTheFeedImages)
{
    // The read opens a real request (to nobody) inside the test's own network.
    if (!test::networkIsolated()) {
        GTEST_SKIP() << test::isolationSkipReason();
    }
    signIn(QStringLiteral("token-a"), QStringLiteral("7"));
    FeedImages& images = state->accountParts().feedImages();
    // A read makes the account's store; the lease fails it without a service.
    const QUrl uri(QStringLiteral(
        "https://api.vesk.test/api/content-media/stories/0f8fad5b-d9cb-469f-a165-70867728950e/image/?rendition=display"));
    ASSERT_TRUE(FeedImages::isScopedFeedImage(uri));
    QCoro::Task<void> prefetch = images.prefetchScopedFeedImage(uri);
    ASSERT_TRUE(images.store());
    EXPECT_FALSE(images.store()->isClosed());
    state->passcode().locked = true;
    state->notifyListeners();
    EXPECT_TRUE(images.store()->isClosed());
    EXPECT_THROW(blockingWait(images.readScopedFeedImage(uri, nullptr)), StateError);
}

TEST_F(AccountPartsTest, TheStateIsTheHostOfItsAccountParts)
{
    signIn(QStringLiteral("token-a"), QStringLiteral("7"));
    StateHost& host = *state;
    EXPECT_TRUE(host.isAuthenticated());
    EXPECT_EQ(host.accountPrefsKey(u"vesk_saved_vesks_v1"), QStringLiteral("vesk_saved_vesks_v1:id:7"));
    EXPECT_TRUE(host.isInvalidAuthFailure(TolvaneApiException(401, QStringLiteral("expired"))));
    EXPECT_FALSE(host.isInvalidAuthFailure(TolvaneApiException(401, QStringLiteral("update_required"))));
    const AppAccountBoundary boundary = host.captureAccountBoundary();
    signIn(QStringLiteral("token-b"), QStringLiteral("8"));
    EXPECT_FALSE(host.isCurrentAccountBoundary(boundary));
    state->dispose();
    EXPECT_TRUE(host.isDisposed());
}

} // namespace
} // namespace vesk
