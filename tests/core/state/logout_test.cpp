#include "core/json/json_parser.h"
#include "core/util/async/blocking_wait.h"
#include "tests/core/state/network_state_test.h"
#include "tests/core/state/running_task.h"

namespace vesk {
namespace {

using test::NetworkStateTest;
using test::Running;
using test::ScriptedResponse;
using test::StateHarness;

const QStringList kSessionKeys{QStringLiteral("tolvane_token"), QStringLiteral("tolvane_refresh_token"),
                               QStringLiteral("tolvane_session_id"), QStringLiteral("vesk_session_identity_v1")};

QCoro::Task<bool> keepSession()
{
    co_return true;
}

void storeSession(StateHarness& h)
{
    for (const QString& key : kSessionKeys) {
        h.secure->values.insert(key, QStringLiteral("stored ") + key);
    }
    h.preferences->setString(QStringLiteral("tolvane_auth_scheme"), QStringLiteral("Token"));
    h.preferences->setString(QStringLiteral("vesk_chat_inbox_v3"), QStringLiteral("{}"));
}

JsonObject bodyOf(const test::RecordedRequest& request)
{
    return parseJson(request.body).toObject();
}

TEST_F(NetworkStateTest, TwoLogoutsSendOneRequestWithTheCapturedCredentials)
{
    StateHarness h;
    storeSession(h);
    h.signIn(QStringLiteral(" tok "), QStringLiteral("sid"), QStringLiteral("42"));
    h->setDirectCallDeviceId(QStringLiteral(" device-0123456789 "));
    service.on("POST", QStringLiteral("/api/auth/logout/"), ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const qint64 generation = h->sessionGeneration();
    Running<void> first(h->logout());
    // Signed out at once, before the service answers.
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_TRUE(h->user().id().isEmpty());
    EXPECT_FALSE(h->api()->token().has_value());
    Running<void> second(h->logout());
    EXPECT_EQ(h->sessionGeneration(), generation + 2);
    ASSERT_TRUE(service.waitForHeld(1));
    service.releaseHeld();
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    EXPECT_FALSE(first.failed()) << first.failure().toStdString();
    ASSERT_EQ(logoutRequests().size(), 1);
    const test::RecordedRequest request = logoutRequests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.header("authorization"), QByteArray("Token tok"));
    EXPECT_EQ(request.header("x-vesk-session"), QByteArray("sid"));
    EXPECT_EQ(bodyOf(request), (JsonObject{{QStringLiteral("device_id"), JsonValue(QStringLiteral("device-0123456789"))}}));
    for (const QString& key : kSessionKeys) {
        EXPECT_FALSE(h.secure->values.contains(key)) << key.toStdString();
    }
    EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_session_logout_pending_v1")), true);
    EXPECT_FALSE(h.preferences->contains(QStringLiteral("tolvane_auth_scheme")));
    EXPECT_FALSE(h.preferences->contains(QStringLiteral("vesk_chat_inbox_v3")));
    EXPECT_TRUE(h->authMessage().isEmpty());
    EXPECT_FALSE(h->error().has_value());
    // What survives: the device identifier.
    EXPECT_EQ(h->directCallDeviceId(), QStringLiteral(" device-0123456789 "));
}

TEST_F(NetworkStateTest, LogoutForgetsTheAccountInItsOrder)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    h->setDirectCallDeviceId(QStringLiteral("device-0123456789"));
    h->passcode().locked = true;
    h->passcode().failures = 2;
    h->signInFlow().registrationEmail = QStringLiteral("a@b.c");
    h.recorder->calls.clear();
    ASSERT_TRUE(Running<void>(h->logout()).finish());
    const QStringList& calls = h.recorder->calls;
    const QStringList ordered{
        QStringLiteral("chat.closeRestrictedCallSession"),
        QStringLiteral("chat.clearNativeCallBootstrap"),
        QStringLiteral("chat.clearTemporaryChatPlaintext"),
        QStringLiteral("media.clearPostImageAccount:42"),
        QStringLiteral("chat.clearAttachmentCacheAccount:42"),
        QStringLiteral("chat.clearUploadSourcesAccount:42"),
        QStringLiteral("chat.stopAllLiveLocations"),
        QStringLiteral("content.stopNotificationPulse"),
        QStringLiteral("chat.clearDirectMessageEncryptionSetup"),
        QStringLiteral("content.reset:0"),
        QStringLiteral("content.reset:21"),
        QStringLiteral("content.resetShortFeedModes"),
        QStringLiteral("media.resetSession"),
    };
    qsizetype at = -1;
    for (const QString& call : ordered) {
        const qsizetype next = calls.indexOf(call);
        EXPECT_GT(next, at) << call.toStdString();
        at = next;
    }
    EXPECT_FALSE(h->appLocked());
    EXPECT_EQ(h->passcode().failures, 0);
    EXPECT_FALSE(h->signInFlow().registrationEmail.has_value());
    EXPECT_EQ(h->authScheme(), QStringLiteral("Token"));
    EXPECT_FALSE(h->sessionId().has_value());
    EXPECT_FALSE(h->api()->sessionId().has_value());
    EXPECT_FALSE(h->loading());
    EXPECT_FALSE(h->remoteStatus().remoteSynced);
}

TEST_F(NetworkStateTest, AFailedStorageStepStillRevokesTheServerSession)
{
    struct Row {
        const char* name;
        bool preferencesFail;
        bool secureFails;
        const char* message;
        bool logoutFails;
    };
    const Row rows[] = {
        {"preferences cannot be written", true, false, "", true},
        {"nothing could be recorded", true, true,
         "Не удалось сохранить выход на устройстве. Повторите выход перед закрытием приложения.", true},
        {"the keys stay but the flag is saved", false, true, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = int(logoutRequests().size());
        StateHarness h;
        storeSession(h);
        h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
        h->setDirectCallDeviceId(QStringLiteral("device-0123456789"));
        h.preferences->failWrites = row.preferencesFail;
        h.secure->failWrites = row.secureFails;
        Running<void> logout(h->logout());
        ASSERT_TRUE(logout.finish());
        EXPECT_EQ(logout.failed(), row.logoutFails);
        if (row.logoutFails) {
            EXPECT_EQ(logout.failure(), QStringLiteral("Bad state: Session persistence unavailable"));
        }
        ASSERT_EQ(logoutRequests().size(), before + 1);
        EXPECT_EQ(logoutRequests().last().header("authorization"), QByteArray("Token tok"));
        EXPECT_EQ(logoutRequests().last().header("x-vesk-session"), QByteArray("sid"));
        EXPECT_EQ(h.recorder->count(QStringLiteral("media.resetSession")), 1);
        EXPECT_FALSE(h->isAuthenticated());
        EXPECT_EQ(h->authMessage(), QString::fromUtf8(row.message));
        EXPECT_EQ(h->errorText(), QString::fromUtf8(row.message));
        if (!row.preferencesFail) {
            // The next start does not believe the keys left behind.
            StateHarness next(StateHarness::Options{.secureStore = h.secure, .preferencesStore = h.preferences});
            next->setUpdateRequired(true);
            blockingWait(next->load());
            EXPECT_FALSE(next->isAuthenticated());
        }
    }
}

TEST_F(NetworkStateTest, LogoutWithoutATokenSendsNothingAndStillClears)
{
    StateHarness h;
    storeSession(h);
    ASSERT_TRUE(Running<void>(h->logout()).finish());
    EXPECT_TRUE(logoutRequests().isEmpty());
    for (const QString& key : kSessionKeys) {
        EXPECT_FALSE(h.secure->values.contains(key)) << key.toStdString();
    }
    EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_session_logout_pending_v1")), true);
    EXPECT_EQ(h.recorder->count(QStringLiteral("chat.ensureDirectCallDeviceId")), 0);
}

TEST_F(NetworkStateTest, WithoutADeviceIdentifierTheLogoutMakesOne)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    ASSERT_TRUE(Running<void>(h->logout()).finish());
    ASSERT_EQ(logoutRequests().size(), 1);
    const QString made = h.preferences->getString(QStringLiteral("vesk_direct_call_device_id_v1")).value_or(QString());
    EXPECT_EQ(made.size(), 36);
    EXPECT_EQ(bodyOf(logoutRequests().first()), (JsonObject{{QStringLiteral("device_id"), JsonValue(made)}}));
}

TEST_F(NetworkStateTest, AFailingLogoutRequestNeverKeepsTheUserSignedIn)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    h->setDirectCallDeviceId(QStringLiteral("device-0123456789"));
    service.on("POST", QStringLiteral("/api/auth/logout/"), ScriptedResponse::json(500, R"({"detail":"down"})"));
    Running<void> logout(h->logout());
    ASSERT_TRUE(logout.finish());
    EXPECT_FALSE(logout.failed()) << logout.failure().toStdString();
    EXPECT_FALSE(h->isAuthenticated());
}

TEST_F(NetworkStateTest, TheRootsRecoveryCallbackCanKeepARejectedSession)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    h->sessionRecoveryCallback = [] { return keepSession(); };
    service.on("GET", QStringLiteral("/api/profile/"), ScriptedResponse::json(401, R"({"detail":"Invalid token."})"));
    ASSERT_TRUE(Running<void>(h->refreshRemote()).finish());
    EXPECT_TRUE(h->isAuthenticated());
    EXPECT_TRUE(h->authMessage().isEmpty());
    EXPECT_TRUE(logoutRequests().isEmpty());
}

TEST_F(NetworkStateTest, TwoExpiriesShareOneLogout)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    h->setDirectCallDeviceId(QStringLiteral("device-0123456789"));
    service.on("POST", QStringLiteral("/api/auth/logout/"), ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const qint64 generation = h->sessionGeneration();
    Running<void> first(h->expireAuthSession());
    Running<void> second(h->expireAuthSession());
    ASSERT_TRUE(service.waitForHeld(1));
    service.releaseHeld();
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(logoutRequests().size(), 1);
    EXPECT_EQ(h->sessionGeneration(), generation + 1);
    EXPECT_EQ(h->authMessage(), QStringLiteral("Сессия устарела. Войдите заново."));
}

} // namespace
} // namespace vesk
