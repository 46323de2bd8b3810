#include "core/api/routes/backend_route_state.h"
#include "core/state/session_auth.h"
#include "core/state/session_identity.h"
#include "core/util/async/blocking_wait.h"
#include "tests/core/state/running_task.h"
#include "tests/core/state/state_harness.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::Running;
using test::StateHarness;

QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

QCoro::Task<bool> failing()
{
    throw StateError(QStringLiteral("binding check failed"));
    co_return true;
}

// Loads without a refresh: the refresh is the network tests' business.
void loadOffline(StateHarness& h)
{
    h->setUpdateRequired(true);
    blockingWait(h->load());
}

TEST(StateLoad, DirectCallDeviceIdTable)
{
    static const QRegularExpression kUuid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    struct Row {
        std::optional<QString> stored;
        std::optional<QString> kept;
    };
    const Row rows[] = {
        {QStringLiteral("  abcdefghij123456  "), QStringLiteral("abcdefghij123456")},
        {QStringLiteral("abcdefghij12345"), std::nullopt},
        {QStringLiteral("device:one.two_three-4"), QStringLiteral("device:one.two_three-4")},
        {QStringLiteral("abcdefghij12345/"), std::nullopt},
        {QString(129, QLatin1Char('a')), std::nullopt},
        {QString(128, QLatin1Char('a')), QString(128, QLatin1Char('a'))},
        {std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.value_or(QStringLiteral("<none>")).toStdString());
        StateHarness h;
        if (row.stored) {
            h.preferences->setString(QStringLiteral("vesk_direct_call_device_id_v1"), *row.stored);
        }
        loadOffline(h);
        const std::optional<QString> stored = h.preferences->getString(QStringLiteral("vesk_direct_call_device_id_v1"));
        if (row.kept) {
            EXPECT_EQ(h->directCallDeviceId(), *row.kept);
            EXPECT_EQ(stored, row.stored);
        } else {
            EXPECT_TRUE(kUuid.match(h->directCallDeviceId()).hasMatch()) << h->directCallDeviceId().toStdString();
            EXPECT_EQ(stored, h->directCallDeviceId());
        }
    }
}

TEST(StateLoad, WithoutASessionTheStateIsSignedOutAndLegacyKeysGo)
{
    StateHarness h;
    for (const char* name : {"vesk_chat_inbox_v1", "vesk_app_passcode_hash", "vesk_app_passcode_salt", "vesk_chat_folders_v1"}) {
        h.preferences->setString(QString::fromUtf8(name), QStringLiteral("old"));
    }
    h.preferences->setString(QStringLiteral("vesk_theme_preference_v1"), QStringLiteral("dark"));
    int notifications = 0;
    QObject::connect(h.state.get(), &AppState::changed, [&] { ++notifications; });
    blockingWait(h->load());
    EXPECT_FALSE(h->loading());
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_EQ(h->themePreference(), AppThemePreference::Dark);
    EXPECT_FALSE(h->awaitingInitialProfile());
    EXPECT_GE(notifications, 3);
    for (const char* name : {"vesk_chat_inbox_v1", "vesk_app_passcode_hash", "vesk_app_passcode_salt", "vesk_chat_folders_v1"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(h.preferences->contains(QString::fromUtf8(name)));
    }
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.stopNotificationPulse")), 1);
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.startNotificationPulse")), 0);
    EXPECT_EQ(h.recorder->count(QStringLiteral("chat.clearTemporaryChatPlaintext")), 1);
    EXPECT_EQ(h.recorder->count(QStringLiteral("chat.loadChatMediaPrefs")), 1);
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.reset:0")), 1);
}

TEST(StateLoad, TheLogoutPendingFlagKeepsTheStoredSessionUnread)
{
    StateHarness h;
    h.preferences->setBool(QStringLiteral("vesk_session_logout_pending_v1"), true);
    h.preferences->setString(QStringLiteral("tolvane_token"), QStringLiteral("legacy"));
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("half-written"));
    loadOffline(h);
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_EQ(h.preferences->getString(QStringLiteral("tolvane_token")), QStringLiteral("legacy"));
    for (const auto& call : h.secure->calls) {
        EXPECT_NE(call.key, QStringLiteral("tolvane_token"));
    }
}

// A logout whose key deletions failed left the keys and the pending flag;
// then the preferences file was damaged and set aside, taking the flag with it.
TEST(StateLoad, ADamagedPreferencesFileFinishesTheStoredSessionsLogout)
{
    struct Row {
        const char* name;
        bool deletionsFail;
        bool writesFail;
        const char16_t* message;
    };
    const Row rows[] = {
        {"keys deleted", false, false, u""},
        {"keys stay, flag saved", true, false, u""},
        {"nothing recorded", true, true,
         u"Не удалось сохранить выход на устройстве. Повторите выход перед закрытием приложения."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StateHarness h;
        h.preferences->damagedAtOpen = true;
        h.preferences->failWrites = row.writesFail;
        h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
        h.secure->values.insert(QStringLiteral("tolvane_session_id"), QStringLiteral("sid"));
        if (row.deletionsFail) {
            h.secure->failWhen = [](SecureStoreOperation operation, const QString&) {
                return operation == SecureStoreOperation::Remove;
            };
        }
        loadOffline(h);

        EXPECT_FALSE(h->isAuthenticated());
        EXPECT_FALSE(h->token().has_value());
        EXPECT_EQ(h->authMessage(), QString::fromUtf16(row.message));
        EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_session_logout_pending_v1")).value_or(false),
                  !row.writesFail);
        EXPECT_EQ(h.secure->values.contains(QStringLiteral("tolvane_token")), row.deletionsFail);
    }
}

TEST(StateLoad, ADamagedPreferencesFileEndsOnlyTheFirstLoadsSession)
{
    StateHarness h;
    h.preferences->damagedAtOpen = true;
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    loadOffline(h);
    ASSERT_FALSE(h->isAuthenticated());
    // A later sign-in cleared the flag; a later load (a retry) keeps it.
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("new"));
    h.preferences->remove(QStringLiteral("vesk_session_logout_pending_v1"));
    loadOffline(h);
    EXPECT_EQ(h->token(), QStringLiteral("new"));
}

TEST(StateLoad, AJwtStoredWithTheTokenSchemeBecomesBearerEverywhere)
{
    StateHarness h;
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("aaa.bbb.ccc"));
    h.secure->values.insert(QStringLiteral("tolvane_session_id"), QStringLiteral("sid"));
    h.preferences->setString(QStringLiteral("tolvane_auth_scheme"), QStringLiteral("Token"));
    loadOffline(h);
    EXPECT_EQ(h->token(), QStringLiteral("aaa.bbb.ccc"));
    EXPECT_EQ(h->authScheme(), QStringLiteral("Bearer"));
    EXPECT_EQ(h.preferences->getString(QStringLiteral("tolvane_auth_scheme")), QStringLiteral("Bearer"));
    EXPECT_EQ(h->api()->token(), QStringLiteral("aaa.bbb.ccc"));
    EXPECT_EQ(h->api()->authScheme(), QStringLiteral("Bearer"));
    EXPECT_EQ(h->api()->sessionId(), QStringLiteral("sid"));
    // No identity stored: the account waits for its first profile.
    EXPECT_TRUE(h->awaitingInitialProfile());
}

TEST(StateLoad, ARestoredIdentityEndsTheWaitForTheFirstProfile)
{
    StateHarness h;
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    h.secure->values.insert(QStringLiteral("tolvane_session_id"), QStringLiteral("sid"));
    h.secure->values.insert(QStringLiteral("vesk_session_identity_v1"),
                            sessionIdentityDocument(sessionIdentityBindingFor(QStringLiteral("tok"), QStringLiteral("Token"),
                                                                              QStringLiteral("sid")),
                                                    test::userNamed(QStringLiteral("42"), QStringLiteral("ivan"))));
    loadOffline(h);
    EXPECT_EQ(h->user().id(), QStringLiteral("42"));
    EXPECT_FALSE(h->awaitingInitialProfile());
    // The account's cached parts were loaded in their order.
    EXPECT_EQ(h.recorder->matching(QStringLiteral("chat.load")),
              (QStringList{QStringLiteral("chat.loadChatMediaPrefs"), QStringLiteral("chat.loadChatFolders"),
                           QStringLiteral("chat.loadCachedChatInbox")}));
}

TEST(StateLoad, PasscodeConfigurationAndFailureCounter)
{
    struct Row {
        const char* name;
        std::optional<QString> hash;
        std::optional<QString> failures;
        bool token;
        bool locked;
        qint64 count;
    };
    const Row rows[] = {
        {"set and signed in", QStringLiteral("hash"), QStringLiteral(" 3 "), true, true, 3},
        {"set, signed out", QStringLiteral("hash"), QStringLiteral("2"), false, false, 2},
        {"blank hash", QStringLiteral("  "), std::nullopt, true, false, 0},
        {"counter not a number", QStringLiteral("hash"), QStringLiteral("three"), true, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StateHarness h;
        if (row.hash) {
            h.secure->values.insert(QStringLiteral("vesk_app_passcode_hash"), *row.hash);
        }
        if (row.failures) {
            h.secure->values.insert(QStringLiteral("vesk_app_passcode_failures"), *row.failures);
        }
        if (row.token) {
            h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
        }
        loadOffline(h);
        EXPECT_EQ(h->appLocked(), row.locked);
        EXPECT_EQ(h->passcode().failures, row.count);
    }
}

TEST(StateLoad, AnUnavailableSecureStoreLeavesTheDeviceSignedOut)
{
    StateHarness h;
    h.secure->failReads = true;
    h.preferences->setString(QStringLiteral("tolvane_token"), QStringLiteral("legacy"));
    blockingWait(h->load());
    EXPECT_FALSE(h->loading());
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_TRUE(h->secureStorageUnavailable());
    EXPECT_FALSE(h->appLocked());
    EXPECT_TRUE(h->passcode().storageUnavailable);
    EXPECT_EQ(h.preferences->getString(QStringLiteral("tolvane_token")), QStringLiteral("legacy"));
}

TEST(StateLoad, ARefusedBackendBindingBlocksTheRefreshAndThePulse)
{
    struct Row {
        const char* name;
        std::function<QCoro::Task<bool>()> preparer;
        bool blocked;
    };
    const Row rows[] = {
        {"refused", [] { return answer(false); }, true},
        {"failed", [] { return failing(); }, true},
        {"prepared", [] { return answer(true); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StateHarness h;
        h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
        h->backendBindingPreparer = row.preparer;
        if (!row.blocked) {
            h->setUpdateRequired(true);
        }
        blockingWait(h->load());
        EXPECT_EQ(h->backendBindingBlocked(), row.blocked);
        EXPECT_EQ(h->api()->backendRouteState().required, row.blocked);
        EXPECT_FALSE(h->api()->backendRouteState().binding.has_value());
        EXPECT_EQ(h.recorder->count(QStringLiteral("content.startNotificationPulse")), 0);
        EXPECT_EQ(h.recorder->count(QStringLiteral("content.stopNotificationPulse")), row.blocked ? 1 : 0);
        EXPECT_TRUE(h->isAuthenticated());
        EXPECT_FALSE(h->loading());
    }
}

TEST(StateLoad, ALogoutWhileTheSecureReadWaitsWins)
{
    StateHarness h;
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    h.secure->gate = std::make_shared<OneShot<void>>();
    Running<void> load(h->load());
    ASSERT_TRUE(test::waitUntil([&] { return !h.secure->calls.isEmpty(); }));
    Running<void> logout(h->logout());
    h.secure->gate->complete();
    ASSERT_TRUE(load.finish());
    ASSERT_TRUE(logout.finish());
    EXPECT_FALSE(load.failed()) << load.failure().toStdString();
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_FALSE(h->api()->token().has_value());
    EXPECT_FALSE(h->loading());
    EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_session_logout_pending_v1")), true);
}

TEST(StateLoad, ASessionReadThatEndsAfterDisposeIsDropped)
{
    StateHarness h;
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    h.secure->gate = std::make_shared<OneShot<void>>();
    Running<void> load(h->load());
    ASSERT_TRUE(test::waitUntil([&] { return !h.secure->calls.isEmpty(); }));
    h->dispose();
    h.secure->gate->complete();
    ASSERT_TRUE(load.finish());
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_FALSE(h->api()->token().has_value());
}

TEST(StateLoad, AStateDestroyedMidLoadIsLeftAlone)
{
    auto h = std::make_unique<StateHarness>();
    h->secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    h->secure->gate = std::make_shared<OneShot<void>>();
    auto gate = h->secure->gate;
    Running<void> load((*h)->load());
    ASSERT_TRUE(test::waitUntil([&] { return !h->secure->calls.isEmpty(); }));
    auto secure = h->secure;
    h->state.reset();
    gate->complete();
    ASSERT_TRUE(load.finish());
}

} // namespace
} // namespace vesk
