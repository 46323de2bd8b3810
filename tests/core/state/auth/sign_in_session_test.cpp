#include "tests/core/state/auth/auth_service_fixture.h"

#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_network_route.h"
#include "tests/support/wait_until.h"

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedResponse;

const QString kConfirm = u"/auth/email/confirm/"_s;

class SignInSessionTest : public test::AuthServiceTest {};

TEST_F(SignInSessionTest, CodeThenPasswordThenASessionStoredThroughTheChain)
{
    service.enqueue("POST", u"/api"_s + kConfirm, ScriptedResponse::json(200, R"({"password_required":true})"));
    service.enqueue("POST", u"/api"_s + kConfirm,
                    ScriptedResponse::json(200, R"({"user":{"id":7},"data":{"token":"  session-token-0123  "},
                                                    "refresh":"refresh-1","session":{"id":"sess-7"}})"));
    host->flow.accountRestoreUntil = Instant::fromSeconds(1);
    EXPECT_EQ(blockingWait(auth->confirmEmailCode(u"123456"_s, u"a@b.c"_s)), EmailAuthOutcome::passwordRequired);
    EXPECT_EQ(host->authMessage, u"Введите пароль аккаунта."_s);
    EXPECT_EQ(blockingWait(auth->confirmEmailCode(u"123456"_s, u"a@b.c"_s, u"my password"_s)),
              EmailAuthOutcome::signedIn);

    EXPECT_EQ(bodyOf(kConfirm, 1).value(u"password").toString(), u"my password"_s);
    ASSERT_EQ(host->persisted.size(), 1);
    EXPECT_EQ(host->persisted[0].token, u"session-token-0123"_s);
    EXPECT_EQ(host->persisted[0].refreshToken, u"refresh-1"_s);
    EXPECT_EQ(host->persisted[0].sessionId, u"sess-7"_s);
    EXPECT_EQ(host->persisted[0].authScheme, u"Token"_s);
    EXPECT_EQ(host->persisted[0].generation, 1);
    EXPECT_EQ(host->secureStore->values.value(u"tolvane_token"_s), u"session-token-0123"_s);
    EXPECT_EQ(host->secureStore->values.value(u"tolvane_refresh_token"_s), u"refresh-1"_s);
    // State and client carry the session; the per-account parts were reset
    // and the refresh ran with its defaults.
    EXPECT_EQ(host->sessionToken, u"session-token-0123"_s);
    EXPECT_EQ(host->sessionId, u"sess-7"_s);
    EXPECT_EQ(api->token(), u"session-token-0123"_s);
    EXPECT_EQ(api->sessionId(), u"sess-7"_s);
    EXPECT_EQ(host->resets, 1);
    EXPECT_EQ(host->refreshes, (QList<bool>{false}));
    EXPECT_EQ(host->logouts, 0);
    EXPECT_EQ(host->authMessage, u"Вход выполнен."_s);
    EXPECT_EQ(host->flow.accountRestoreUntil, std::nullopt);
}

TEST_F(SignInSessionTest, SchemesOfTheStoredSession)
{
    struct Case {
        const char* name;
        QString token;
        QString scheme;
        const char16_t* stored;
    };
    const Case cases[] = {
        {"access is bearer", u"access-token"_s, u"Bearer"_s, u"Bearer"},
        {"plain token", u"plain-token-0123456789"_s, u"Token"_s, u"Token"},
        {"jwt becomes bearer", u"eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl"_s, u"Token"_s, u"Bearer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        blockingWait(auth->signInWithToken(c.token, std::nullopt, c.scheme, std::nullopt));
        EXPECT_EQ(host->authScheme, QString::fromUtf16(c.stored));
        EXPECT_EQ(api->authScheme(), QString::fromUtf16(c.stored));
        EXPECT_EQ(host->persisted.last().authScheme, QString::fromUtf16(c.stored));
    }
    // Each new token signed the previous account out first.
    EXPECT_EQ(host->logouts, 2);
    // An empty token does nothing at all.
    const qint64 generation = host->generation;
    blockingWait(auth->signInWithToken(u"   "_s, std::nullopt, u"Token"_s, std::nullopt));
    EXPECT_EQ(host->generation, generation);
}

TEST_F(SignInSessionTest, TheLaterOfTwoSignInsWins)
{
    host->persistGate = std::make_shared<OneShot<void>>();
    QCoro::Task<void> first = auth->signInWithToken(u"first-token-0123"_s, std::nullopt, u"Token"_s, std::nullopt);
    QCoro::Task<void> second = auth->signInWithToken(u"second-token-0123"_s, std::nullopt, u"Token"_s, std::nullopt);
    host->persistGate->complete();
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    ASSERT_EQ(host->persisted.size(), 1);
    EXPECT_EQ(host->persisted[0].token, u"second-token-0123"_s);
    EXPECT_EQ(host->sessionToken, u"second-token-0123"_s);
    EXPECT_EQ(host->resets, 1);
    EXPECT_EQ(host->refreshes.size(), 1);
}

TEST_F(SignInSessionTest, ASessionThatCannotBeStoredIsNotUsed)
{
    host->failPersist = true;
    service.enqueue("POST", u"/api"_s + kConfirm, ScriptedResponse::json(200, R"({"token":"stored-never-0123"})"));
    EXPECT_EQ(blockingWait(auth->confirmEmailCode(u"123456"_s, u"a@b.c"_s)), EmailAuthOutcome::failed);
    EXPECT_EQ(host->authMessage,
              u"Не удалось сохранить вход на этом устройстве. Перезапустите Vesk и запросите новый код."_s);
    EXPECT_EQ(host->error(), u"Bad state: Session persistence unavailable"_s);
    EXPECT_EQ(host->sessionToken, std::nullopt);
    EXPECT_EQ(api->token(), std::nullopt);
    EXPECT_EQ(host->resets, 0);
    EXPECT_TRUE(host->refreshes.isEmpty());
}

TEST_F(SignInSessionTest, ALateAnswerAfterAnAccountChangeIsDropped)
{
    ScriptedResponse held = ScriptedResponse::held(ScriptedResponse::json(200, R"({"token":"late-token-0123"})"));
    service.enqueue("POST", u"/api"_s + kConfirm, held);
    QCoro::Task<EmailAuthOutcome> confirm = auth->confirmEmailCode(u"123456"_s, u"a@b.c"_s);
    ASSERT_TRUE(service.waitForHeld(1));
    // Meanwhile another account signed in.
    blockingWait(auth->signInWithToken(u"other-token-0123"_s, std::nullopt, u"Token"_s, std::nullopt));
    const QString message = host->authMessage;
    service.releaseHeld();
    EXPECT_EQ(blockingWait(std::move(confirm)), EmailAuthOutcome::failed);
    EXPECT_EQ(host->sessionToken, u"other-token-0123"_s);
    EXPECT_EQ(host->persisted.size(), 1);
    EXPECT_EQ(host->authMessage, message);
}

TEST_F(SignInSessionTest, DisplayStagesAreReportedOncePerSignInAfterAFrame)
{
    service.on("POST", u"/api/auth/flow-stage/"_s, [](const test::RecordedRequest&) {
        return ScriptedResponse::json(200, R"({})");
    });
    // No backend binding yet: nothing is scheduled.
    auth->recordAuthDisplayStage(AuthDisplayStage::emailEntry, [] { return true; });
    EXPECT_EQ(frames.pendingCount(), 0);

    VerifiedBackendBinding binding;
    binding.routes = {VeskNetworkRoute::primary(u"https://api.vesk.test/api"_s)};
    api->installBackendBinding(binding);
    bool shown = false;
    auth->recordAuthDisplayStage(AuthDisplayStage::mfaEntry, [&shown] { return shown; });
    frames.endFrame();
    EXPECT_TRUE(auth->reportedAuthStages().empty());

    shown = true;
    for (int frame = 0; frame < 3; ++frame) {
        auth->recordAuthDisplayStage(AuthDisplayStage::mfaEntry, [&shown] { return shown; });
        auth->recordAuthDisplayStage(AuthDisplayStage::emailEntry, [] { return true; });
        frames.endFrame();
    }
    ASSERT_TRUE(test::waitUntil([this] { return service.requests().size() >= 2; }));
    EXPECT_EQ(auth->reportedAuthStages(), (std::set{AuthDisplayStage::emailEntry, AuthDisplayStage::mfaEntry}));
    QStringList sent;
    for (const test::RecordedRequest& request : service.requests()) {
        sent.append(parseJson(request.body).toObject().value(u"stage").toString());
    }
    sent.sort();
    EXPECT_EQ(sent, (QStringList{u"email_entry"_s, u"mfa_entry"_s}));

    // A new sign-in starts a new set: the stage goes out again.
    blockingWait(auth->signInWithToken(u"new-token-0123"_s, std::nullopt, u"Token"_s, std::nullopt));
    EXPECT_TRUE(auth->reportedAuthStages().empty());
    auth->recordAuthDisplayStage(AuthDisplayStage::emailEntry, [] { return true; });
    frames.endFrame();
    ASSERT_TRUE(test::waitUntil([this] { return service.requests().size() >= 3; }));
    // A disposed state reports nothing.
    host->disposed = true;
    auth->recordAuthDisplayStage(AuthDisplayStage::feedReady, [] { return true; });
    EXPECT_EQ(frames.pendingCount(), 0);
}

TEST_F(SignInSessionTest, LegalAcceptanceRefreshesSilentlyOnlyWhileSignedIn)
{
    blockingWait(auth->refreshAfterLegalAcceptance());
    EXPECT_TRUE(host->refreshes.isEmpty());
    blockingWait(auth->signInWithToken(u"legal-token-0123"_s, std::nullopt, u"Token"_s, std::nullopt));
    host->refreshes.clear();
    host->setError(u"legal_acceptance_required"_s);
    host->refreshRunning = true;
    blockingWait(auth->refreshAfterLegalAcceptance());
    // The running refresh was joined, then a silent one followed.
    EXPECT_EQ(host->refreshes, (QList<bool>{true, true}));
    EXPECT_EQ(host->error(), std::nullopt);
}

} // namespace
} // namespace vesk
