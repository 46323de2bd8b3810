#include "core/api/tolvane_api_exception.h"
#include "core/util/async/completed_task.h"
#include "core/state/session_auth.h"
#include "core/state/session_identity.h"
#include "core/state/session_profile.h"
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

constexpr qint64 kSecond = 1'000'000;

QCoro::Task<void> throwing(TolvaneApiException error)
{
    throw error;
    co_return;
}

const QStringList kSecondWave{QStringLiteral("content.loadProfileContent"), QStringLiteral("chat.loadLiveStreams"),
                              QStringLiteral("content.loadStories"), QStringLiteral("content.loadStoryHighlights"),
                              QStringLiteral("content.loadChannelPosts")};

TEST(RemoteRefreshProfile, ValidationTable)
{
    struct Row {
        const char* answer;
        const char* knownUser;
        const char* id; // "" when refused
    };
    const Row rows[] = {
        {R"({"id":"42","username":"ivan"})", "", "42"},
        {R"({"id":42,"username":"ivan"})", "", "42"},
        {R"({"account":{"id":"7","username":"a"}})", "", "7"},
        {R"({"user":{"id":"5","username":"u"},"account":{"id":"6","username":"a"}})", "", "5"},
        {R"({"user":"x","profile":{"id":"8","username":"p"}})", "", "8"},
        {R"({"id":"42","username":"ivan"})", "42", "42"},
        {R"({"id":"43","username":"petr"})", "42", ""},
        {R"({"id":0,"username":"ivan"})", "", ""},
        {R"({"id":-1,"username":"ivan"})", "", ""},
        {R"({"id":true,"username":"ivan"})", "", ""},
        {R"({"id":4.0,"username":"ivan"})", "", ""},
        {R"({"id":"0","username":"ivan"})", "", ""},
        {R"({"id":" ","username":"ivan"})", "", ""},
        {R"({"id":"42","username":" "})", "", ""},
        {R"({"id":"42","username":7})", "", ""},
        {R"({"id":"42"})", "", ""},
        {R"({})", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.answer) + " known " + row.knownUser);
        const JsonObject answer = parseJson(QByteArray(row.answer)).toObject();
        if (*row.id) {
            EXPECT_EQ(validatedSessionProfile(answer, QString::fromUtf8(row.knownUser)).id(), QString::fromUtf8(row.id));
        } else {
            try {
                (void)validatedSessionProfile(answer, QString::fromUtf8(row.knownUser));
                ADD_FAILURE() << "accepted";
            } catch (const TolvaneApiException& error) {
                EXPECT_EQ(error.toString(), QStringLiteral("TolvaneApiException(0): invalid_profile_response"));
            }
        }
    }
}

TEST(RemoteRefreshProfile, InvalidAuthTable)
{
    struct Row {
        int status;
        const char* body;
        bool invalidAuth;
    };
    const Row rows[] = {
        {401, R"({"detail":"Invalid token."})", true},
        {401, R"({"detail":"unsupported_app_version"})", false},
        {401, R"({"code":" Update_Required "})", false},
        {403, R"({"detail":"Invalid token."})", false},
        {426, R"({})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        const JsonObject body = parseJson(QByteArray(row.body)).toObject();
        EXPECT_EQ(AppState::isInvalidAuthError(TolvaneApiException(row.status, QStringLiteral("m"), body)), row.invalidAuth);
    }
}

TEST_F(NetworkStateTest, RefreshAppliesTheProfileThenTheWavesThenTheEnrichment)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    answerProfile();
    service.on("GET", QStringLiteral("/api/wallet/"), ScriptedResponse::json(200, R"({"wallet":{"available_to_spend":5}})"));
    Running<void> refresh(h->refreshRemote());
    EXPECT_TRUE(h->refreshingRemote());
    ASSERT_TRUE(refresh.finish());
    EXPECT_EQ(h->user().id(), QStringLiteral("42"));
    EXPECT_FALSE(h->awaitingInitialProfile());
    EXPECT_TRUE(h->remoteStatus().remoteSynced);
    EXPECT_FALSE(h->refreshingRemote());
    EXPECT_FALSE(h->remoteStatus().homeFeedLoading);
    EXPECT_EQ(h->remoteStatus().homeFeedRevision, 1);
    EXPECT_FALSE(h->error().has_value());
    ASSERT_TRUE(h.content->wallet.has_value());
    // The clip feed waited for the channel load.
    EXPECT_EQ(h.content->shortsSawVesksReady, true);
    for (const QString& load : kSecondWave) {
        EXPECT_EQ(h.recorder->count(load), 1) << load.toStdString();
    }
    ASSERT_TRUE(test::waitUntil([&] { return h.recorder->count(QStringLiteral("content.loadCreatorStudio")) == 1; }));
    const QStringList& calls = h.recorder->calls;
    EXPECT_LT(calls.indexOf(QStringLiteral("chat.loadChatFolders")), calls.indexOf(QStringLiteral("vesks.loadVesks")));
    EXPECT_LT(calls.indexOf(QStringLiteral("content.loadFeed")), calls.indexOf(QStringLiteral("content.loadStories")));
    EXPECT_LT(calls.indexOf(QStringLiteral("content.startNotificationPulse")), calls.indexOf(QStringLiteral("chat.loadChats")));
    EXPECT_LT(calls.indexOf(QStringLiteral("content.loadWalletTransactions")), calls.indexOf(QStringLiteral("content.loadInsights")));
    // Through the form that clears the list when the account has signed out.
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.loadNotificationsGuarded")), 1);
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.loadNotifications")), 0);
    // The identity is kept for the next start.
    ASSERT_TRUE(test::waitUntil([&] { return h.secure->values.contains(QStringLiteral("vesk_session_identity_v1")); }));
    EXPECT_TRUE(sessionIdentityUser(h.secure->values.value(QStringLiteral("vesk_session_identity_v1")),
                                    h->sessionIdentityBinding()).has_value());
    EXPECT_EQ(service.requestsTo(QStringLiteral("/api/profile/")).value(0).header("authorization"), QByteArray("Token tok"));
}

TEST_F(NetworkStateTest, AStalledLoadStillLetsTheOthersApplyAndBecomesTheError)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    answerProfile();
    service.on("GET", QStringLiteral("/api/wallet/"), ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    Running<void> refresh(h->refreshRemote(true));
    ASSERT_TRUE(test::waitUntil([&] { return service.heldCount() == 1 && h->remoteStatus().homeFeedRevision == 1; }));
    // The home feed is applied while the wallet still waits.
    EXPECT_FALSE(h->remoteStatus().homeFeedLoading);
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.loadFeed")), 1);
    EXPECT_FALSE(refresh.done());
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.loadStories")), 0);
    h.advance(15 * kSecond);
    ASSERT_TRUE(refresh.finish());
    EXPECT_EQ(h->error(), QStringLiteral("TimeoutException after 0:00:15.000000"));
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.loadStories")), 1);
    EXPECT_TRUE(h->remoteStatus().remoteSynced);
    EXPECT_FALSE(h.content->wallet.has_value());
}

TEST_F(NetworkStateTest, AFailingLoadDoesNotHoldUpItsWave)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    answerProfile();
    h.recorder->load = [](QString call) -> QCoro::Task<void> {
        if (call == u"content.loadHomeCompanionClips") {
            return throwing(TolvaneApiException(500, QStringLiteral("companion down")));
        }
        if (call == u"content.loadStories") {
            return throwing(TolvaneApiException(503, QStringLiteral("stories down")));
        }
        return completedTask();
    };
    ASSERT_TRUE(Running<void>(h->refreshRemote()).finish());
    // The first failure in time is the one shown.
    EXPECT_EQ(h->error(), QStringLiteral("TolvaneApiException(500): companion down"));
    EXPECT_EQ(h->remoteStatus().homeFeedRevision, 1);
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.loadChannelPosts")), 1);
}

TEST_F(NetworkStateTest, AnotherAccountsProfileIsRejected)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    answerProfile(R"({"id":"43","username":"petr"})");
    ASSERT_TRUE(Running<void>(h->refreshRemote()).finish());
    EXPECT_EQ(h->user().id(), QStringLiteral("42"));
    EXPECT_EQ(h->error(), QStringLiteral("TolvaneApiException(0): invalid_profile_response"));
    EXPECT_FALSE(h->remoteStatus().remoteSynced);
    EXPECT_FALSE(h->refreshingRemote());
    EXPECT_EQ(h.recorder->count(QStringLiteral("vesks.loadVesks")), 0);
    EXPECT_TRUE(h->isAuthenticated());
    EXPECT_TRUE(logoutRequests().isEmpty());
}

TEST_F(NetworkStateTest, TwoCallersShareOneRefresh)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    service.on("GET", QStringLiteral("/api/profile/"),
               ScriptedResponse::held(ScriptedResponse::json(200, R"({"id":"42","username":"ivan"})")));
    Running<void> first(h->refreshRemote());
    Running<void> second(h->refreshRemote(true));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_FALSE(first.done());
    EXPECT_FALSE(second.done());
    service.releaseHeld();
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(service.requestsTo(QStringLiteral("/api/profile/")).size(), 1);
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.loadFeed")), 1);
    // Once it ended, the next call starts a new one.
    answerProfile();
    ASSERT_TRUE(Running<void>(h->refreshRemote()).finish());
    EXPECT_EQ(service.requestsTo(QStringLiteral("/api/profile/")).size(), 2);
}

TEST_F(NetworkStateTest, ALegalAcceptanceRefusalBlocksAndSkipsTheSecondWave)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    answerProfile();
    service.on("GET", QStringLiteral("/api/wallet/"), ScriptedResponse::json(403, R"({"detail":"legal_acceptance_required"})"));
    ASSERT_TRUE(Running<void>(h->refreshRemote()).finish());
    EXPECT_TRUE(h->legalAccessBlocked());
    for (const QString& load : kSecondWave) {
        EXPECT_EQ(h.recorder->count(load), 0) << load.toStdString();
    }
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.stopNotificationPulse")), 1);
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.startNotificationPulse")), 0);
    EXPECT_EQ(h.recorder->count(QStringLiteral("chat.loadChats")), 0);
    EXPECT_FALSE(h->refreshingRemote());
    // After the documents are accepted, the next profile clears the block.
    service.on("GET", QStringLiteral("/api/wallet/"), ScriptedResponse::json(200, "{}"));
    ASSERT_TRUE(Running<void>(h->refreshRemote()).finish());
    EXPECT_FALSE(h->legalAccessBlocked());
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.loadStories")), 1);
}

TEST_F(NetworkStateTest, AnInvalidAuthAnswerExpiresTheSessionUnlessItAsksForAnUpdate)
{
    struct Row {
        const char* name;
        const char* body;
        bool expires;
    };
    const Row rows[] = {
        {"invalid token", R"({"detail":"Invalid token."})", true},
        {"update required", R"({"detail":"unsupported_app_version"})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int logoutsBefore = int(logoutRequests().size());
        StateHarness h;
        h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
        service.on("GET", QStringLiteral("/api/profile/"), ScriptedResponse::json(401, row.body));
        ASSERT_TRUE(Running<void>(h->refreshRemote()).finish());
        EXPECT_EQ(h->isAuthenticated(), !row.expires);
        if (row.expires) {
            EXPECT_EQ(h->authMessage(), QStringLiteral("Сессия устарела. Войдите заново."));
            EXPECT_EQ(h->error(), h->authMessage());
            ASSERT_TRUE(test::waitUntil([&] { return logoutRequests().size() == logoutsBefore + 1; }));
            EXPECT_EQ(logoutRequests().last().header("authorization"), QByteArray("Token tok"));
        } else {
            EXPECT_EQ(h->error(), QStringLiteral("TolvaneApiException(401): unsupported_app_version"));
            EXPECT_EQ(logoutRequests().size(), logoutsBefore);
        }
    }
}

TEST_F(NetworkStateTest, AnInvalidAuthFailureOfAWaveLoadExpiresTheSession)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    answerProfile();
    h.recorder->load = [](QString call) -> QCoro::Task<void> {
        if (call == u"content.loadFeed") {
            return throwing(TolvaneApiException(401, QStringLiteral("Invalid token.")));
        }
        return completedTask();
    };
    ASSERT_TRUE(Running<void>(h->refreshRemote()).finish());
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_EQ(h->authMessage(), QStringLiteral("Сессия устарела. Войдите заново."));
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.loadStories")), 0);
}

TEST_F(NetworkStateTest, ABlockedStateRequestsNothing)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    h->setUpdateRequired(true);
    Running<void> refresh(h->refreshRemote());
    EXPECT_TRUE(refresh.done());
    EXPECT_FALSE(h->refreshingRemote());
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(NetworkStateTest, AProfileThatArrivesAfterTheAccountChangedIsDropped)
{
    enum class Change { Token, Scheme, Session, User, Logout, Dispose };
    struct Row {
        const char* name;
        Change change;
    };
    const Row rows[] = {
        {"token", Change::Token},   {"scheme", Change::Scheme}, {"session", Change::Session},
        {"user", Change::User},     {"logout", Change::Logout}, {"dispose", Change::Dispose},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service.on("GET", QStringLiteral("/api/profile/"),
                   ScriptedResponse::held(ScriptedResponse::json(200, R"({"id":"42","username":"ivan"})")));
        StateHarness h;
        h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), row.change == Change::User ? QStringLiteral("42") : QString());
        const int held = service.holdsReached();
        Running<void> refresh(h->refreshRemote());
        ASSERT_TRUE(test::waitUntil([&] { return service.holdsReached() == held + 1; }));
        switch (row.change) {
        case Change::Token:
            h->setSessionCredentials(QStringLiteral("tok2"), QStringLiteral("Token"), QStringLiteral("sid"));
            break;
        case Change::Scheme:
            h->setSessionCredentials(QStringLiteral("tok"), QStringLiteral("Bearer"), QStringLiteral("sid"));
            break;
        case Change::Session:
            h->setSessionCredentials(QStringLiteral("tok"), QStringLiteral("Token"), QStringLiteral("sid2"));
            break;
        case Change::User:
            h->setUser(test::userNamed(QStringLiteral("43"), QStringLiteral("petr")));
            break;
        case Change::Logout:
            ASSERT_TRUE(Running<void>(h->logout()).finish());
            break;
        case Change::Dispose:
            h->dispose();
            break;
        }
        const QString userBefore = h->user().id();
        const bool refreshingBefore = h->refreshingRemote();
        service.releaseHeld();
        ASSERT_TRUE(refresh.finish());
        EXPECT_EQ(h->user().id(), userBefore);
        EXPECT_NE(h->user().id(), QStringLiteral("42"));
        EXPECT_EQ(h->refreshingRemote(), refreshingBefore);
        EXPECT_FALSE(h->remoteStatus().remoteSynced);
        EXPECT_FALSE(h->error().has_value());
        EXPECT_EQ(h.recorder->count(QStringLiteral("vesks.loadVesks")), 0);
        EXPECT_FALSE(h.secure->values.contains(QStringLiteral("vesk_session_identity_v1")));
    }
}

TEST_F(NetworkStateTest, AStateDestroyedMidRefreshOrLogoutIsLeftAlone)
{
    for (const bool duringLogout : {false, true}) {
        SCOPED_TRACE(duringLogout ? "logout" : "refresh");
        StateHarness h;
        h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
        h->setDirectCallDeviceId(QStringLiteral("device-0123456789"));
        const QString path = duringLogout ? QStringLiteral("/api/auth/logout/") : QStringLiteral("/api/profile/");
        service.on(duringLogout ? "POST" : "GET", path, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
        const int held = service.holdsReached();
        Running<void> running(duringLogout ? h->logout() : h->refreshRemote());
        ASSERT_TRUE(test::waitUntil([&] { return service.holdsReached() == held + 1; }));
        h.state.reset();
        service.releaseHeld();
        ASSERT_TRUE(running.finish());
    }
}

TEST_F(NetworkStateTest, TheFirstRefreshAtStartIsWaitedForTwelveSeconds)
{
    StateHarness h;
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    service.on("GET", QStringLiteral("/api/profile/"),
               ScriptedResponse::held(ScriptedResponse::json(200, R"({"id":"42","username":"ivan"})")));
    Running<void> load(h->load());
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_TRUE(h->loading());
    EXPECT_TRUE(h->awaitingInitialProfile());
    h.advance(12 * kSecond);
    ASSERT_TRUE(load.finish());
    EXPECT_FALSE(h->loading());
    EXPECT_FALSE(h->remoteStatus().remoteSynced);
    EXPECT_EQ(h->error(), QStringLiteral("Не удалось быстро обновить данные. Показана сохранённая версия."));
    EXPECT_EQ(h.recorder->count(QStringLiteral("content.startNotificationPulse")), 1);
    // The refresh goes on and applies its profile.
    service.releaseHeld();
    ASSERT_TRUE(test::waitUntil([&] { return h->user().id() == u"42" && !h->refreshingRemote(); }));
    EXPECT_FALSE(h->error().has_value());
    EXPECT_FALSE(h->awaitingInitialProfile());
}

TEST_F(NetworkStateTest, CachedConversationsEndTheSplashBeforeTheRefresh)
{
    StateHarness h;
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    h.secure->values.insert(QStringLiteral("vesk_session_identity_v1"),
                            sessionIdentityDocument(sessionIdentityBindingFor(QStringLiteral("tok"), QStringLiteral("Token"),
                                                                              std::nullopt),
                                                    test::userNamed(QStringLiteral("42"), QStringLiteral("ivan"))));
    h.chat->cachedConversations = 1;
    service.on("GET", QStringLiteral("/api/profile/"),
               ScriptedResponse::held(ScriptedResponse::json(200, R"({"id":"42","username":"ivan"})")));
    Running<void> load(h->load());
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_FALSE(h->loading());
    EXPECT_FALSE(h->awaitingInitialProfile());
    service.releaseHeld();
    ASSERT_TRUE(load.finish());
    EXPECT_TRUE(h->remoteStatus().remoteSynced);
}

} // namespace
} // namespace vesk
