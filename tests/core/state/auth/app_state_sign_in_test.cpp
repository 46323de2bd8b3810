#include "core/api/tolvane_api.h"
#include "core/json/json_parser.h"
#include "core/state/app_state.h"
#include "core/state/auth/app_state_auth.h"
#include "core/state/security/app_state_passcode.h"
#include "core/state/security/app_state_security.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedResponse;

const QString kJwt = u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.c2lnbmF0dXJlLWJ5dGVz"_s;

// The real state over in-memory stores, its client on the fake service.
class AppStateSignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        service.setFallback(ScriptedResponse::json(200, "{}"));
        service.on("GET", u"/api/profile/"_s, ScriptedResponse::json(200, R"({"id":"42","username":"ivan"})"));
        runtime.setSpawnErrorHook([this](std::exception_ptr) { ++spawnErrors; });
        state = makeState();
    }

    void TearDown() override
    {
        service.releaseHeld();
        if (state) {
            state->dispose();
        }
        EXPECT_EQ(spawnErrors, 0);
    }

    [[nodiscard]] std::unique_ptr<AppState> makeState()
    {
        AppStateServices services;
        services.preferences = preferences;
        services.secureStore = secure;
        services.api.baseUrl = u"https://api.vesk.test/api"_s;
        services.api.requestTimeoutMicros = 10'000'000;
        services.runtime = &runtime;
        return std::make_unique<AppState>(std::move(services));
    }

    test::FakeService service;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    AsyncRuntime runtime;
    int spawnErrors = 0;
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateSignInTest, CodeThenPasswordThenASignedInAndRefreshedState)
{
    service.enqueue("POST", u"/api/auth/email/send-code/"_s, ScriptedResponse::json(200, "{}"));
    service.enqueue("POST", u"/api/auth/email/confirm/"_s, ScriptedResponse::json(200, R"({"password_required":true})"));
    service.enqueue("POST", u"/api/auth/email/confirm/"_s,
                    ScriptedResponse::json(200, R"({"result":{"token":")" + kJwt.toLatin1()
                                                    + R"("},"refresh":"refresh-9","session":{"id":"sess-9"}})"));
    AppStateAuth& auth = state->auth();
    ASSERT_TRUE(blockingWait(auth.requestEmailCode(u"Ivan@Example.com"_s)));
    EXPECT_EQ(blockingWait(auth.confirmEmailCode(u"123456"_s, u"ivan@example.com"_s)),
              EmailAuthOutcome::passwordRequired);
    EXPECT_EQ(blockingWait(auth.confirmEmailCode(u"123456"_s, u"ivan@example.com"_s, u"correct horse"_s)),
              EmailAuthOutcome::signedIn);

    // Stored through the chain: the session keys, the scheme, the pending flag gone.
    EXPECT_EQ(secure->values.value(u"tolvane_token"_s), kJwt);
    EXPECT_EQ(secure->values.value(u"tolvane_refresh_token"_s), u"refresh-9"_s);
    EXPECT_EQ(secure->values.value(u"tolvane_session_id"_s), u"sess-9"_s);
    EXPECT_EQ(preferences->getString(u"tolvane_auth_scheme"_s), u"Bearer"_s);
    EXPECT_FALSE(preferences->getBool(u"vesk_session_logout_pending_v1"_s).value_or(false));
    // The state and its client run on the session; the refresh loaded the profile.
    EXPECT_EQ(state->token(), kJwt);
    EXPECT_EQ(state->authScheme(), u"Bearer"_s);
    EXPECT_EQ(state->sessionId(), u"sess-9"_s);
    EXPECT_EQ(state->api()->token(), kJwt);
    EXPECT_EQ(state->user().id(), u"42"_s);
    EXPECT_FALSE(state->awaitingInitialProfile());
    EXPECT_EQ(state->authMessage(), u"Вход выполнен."_s);
    const QList<test::RecordedRequest> profile = service.requestsTo(u"/api/profile/"_s);
    ASSERT_FALSE(profile.isEmpty());
    EXPECT_EQ(profile.last().header("authorization"), "Bearer " + kJwt.toLatin1());
}

TEST_F(AppStateSignInTest, ANewAccountSignsTheOtherOneOutFirst)
{
    blockingWait(state->auth().signInWithToken(u"first-token-0123"_s, std::nullopt, u"Token"_s, u"sid-1"_s));
    ASSERT_EQ(state->token(), u"first-token-0123"_s);
    blockingWait(state->auth().signInWithToken(u"second-token-0123"_s, std::nullopt, u"Token"_s, u"sid-2"_s));
    const QList<test::RecordedRequest> logouts = service.requestsTo(u"/api/auth/logout/"_s);
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts[0].header("authorization"), "Token first-token-0123");
    EXPECT_EQ(state->token(), u"second-token-0123"_s);
    EXPECT_EQ(secure->values.value(u"tolvane_session_id"_s), u"sid-2"_s);
}

TEST_F(AppStateSignInTest, TheForgottenPasscodeSignOutLeavesNoPasscodeForTheNextSignIn)
{
    blockingWait(state->auth().signInWithToken(u"token-with-pin-0"_s, std::nullopt, u"Token"_s, std::nullopt));
    ASSERT_TRUE(blockingWait(state->appPasscode().setAppPasscode(u"123456"_s)));
    state->appPasscode().lockApp();
    ASSERT_TRUE(state->appLocked());
    blockingWait(state->appPasscode().logoutForgettingPasscode());
    EXPECT_FALSE(state->isAuthenticated());
    EXPECT_FALSE(state->appLocked());
    EXPECT_FALSE(secure->values.contains(u"vesk_app_passcode_hash"_s));
    EXPECT_EQ(service.requestsTo(u"/api/auth/logout/"_s).size(), 1);

    // The next start and sign-in on this device open without a code.
    state->dispose();
    state = makeState();
    blockingWait(state->loadPasscodeConfiguration());
    EXPECT_FALSE(state->passcode().enabled);
    blockingWait(state->auth().signInWithToken(u"token-next-0000"_s, std::nullopt, u"Token"_s, std::nullopt));
    state->appPasscode().lockApp();
    EXPECT_FALSE(state->appLocked());
}

TEST_F(AppStateSignInTest, AForgottenPasscodeThatCouldNotBeDeletedGoesAtTheNextSignIn)
{
    blockingWait(state->auth().signInWithToken(u"token-with-pin-0"_s, std::nullopt, u"Token"_s, std::nullopt));
    ASSERT_TRUE(blockingWait(state->appPasscode().setAppPasscode(u"123456"_s)));
    secure->failWhen = [](SecureStoreOperation operation, const QString& key) {
        return operation == SecureStoreOperation::Remove && key == u"vesk_app_passcode_hash"_s;
    };
    blockingWait(state->appPasscode().logoutForgettingPasscode());
    EXPECT_FALSE(state->isAuthenticated());
    EXPECT_EQ(state->authMessage(), u"Не удалось удалить PIN из защищённого хранилища."_s);
    ASSERT_TRUE(secure->values.contains(u"vesk_app_passcode_hash"_s));

    // The store works again by the next sign-in, which deletes the code
    // before the new account can lock behind it.
    secure->failWhen = {};
    blockingWait(state->auth().signInWithToken(u"token-next-0000"_s, std::nullopt, u"Token"_s, std::nullopt));
    EXPECT_FALSE(secure->values.contains(u"vesk_app_passcode_hash"_s));
    EXPECT_FALSE(secure->values.contains(u"vesk_app_passcode_salt"_s));
    state->appPasscode().lockApp();
    EXPECT_FALSE(state->appLocked());

    // And the next start on this device opens without a code.
    state->dispose();
    state = makeState();
    blockingWait(state->loadPasscodeConfiguration());
    EXPECT_FALSE(state->passcode().enabled);
}

TEST_F(AppStateSignInTest, AnOrdinaryLogoutKeepsThePasscodeAndCancelsPrivacyEdits)
{
    blockingWait(state->auth().signInWithToken(u"token-privacy-0"_s, std::nullopt, u"Token"_s, std::nullopt));
    ASSERT_TRUE(blockingWait(state->appPasscode().setAppPasscode(u"654321"_s)));
    service.enqueue("PATCH", u"/api/auth/security/"_s, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const PrivacySettings edited =
        state->security().securitySnapshot().privacy().copyWith({.messagePrivacy = u"nobody"_s});
    QCoro::Task<bool> edit = state->security().privacy().updatePrivacy(edited);
    ASSERT_TRUE(service.waitForHeld(1));
    blockingWait(state->logout());
    EXPECT_FALSE(blockingWait(std::move(edit)));
    EXPECT_EQ(state->security().securitySnapshot(), AccountSecuritySnapshot());
    EXPECT_TRUE(secure->values.contains(u"vesk_app_passcode_hash"_s));
    EXPECT_TRUE(state->passcode().enabled);
}

} // namespace
} // namespace vesk
