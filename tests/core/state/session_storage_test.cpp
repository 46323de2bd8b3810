#include "core/models/tolvane_user.h"
#include "core/state/session_auth.h"
#include "core/state/session_identity.h"
#include "core/storage/secure_store_error.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/errors.h"
#include "tests/core/state/running_task.h"
#include "tests/core/state/state_harness.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::Running;
using test::StateHarness;

QCoro::Task<int> appendAfter(std::shared_ptr<QStringList> log, QString entry, OneShot<void> gate, bool fail)
{
    co_await gate.wait();
    log->append(entry);
    if (fail) {
        throw StateError(QStringLiteral("failed ") + entry);
    }
    co_return int(log->size());
}

TEST(SessionStorage, ChainRunsActionsInOrderAndSurvivesFailures)
{
    StateHarness h;
    auto log = std::make_shared<QStringList>();
    OneShot<void> firstGate;
    OneShot<void> open;
    open.complete();
    auto first = [log, firstGate] { return appendAfter(log, QStringLiteral("first"), firstGate, true); };
    auto second = [log, open] { return appendAfter(log, QStringLiteral("second"), open, false); };
    Running<int> a(h->serializeSessionPersistence(first));
    Running<int> b(h->serializeSessionPersistence(second));
    // The second waits for the first, however long it takes.
    EXPECT_FALSE(b.done());
    EXPECT_TRUE(log->isEmpty());
    firstGate.complete();
    ASSERT_TRUE(a.finish());
    ASSERT_TRUE(b.finish());
    EXPECT_EQ(a.failure(), QStringLiteral("Bad state: failed first"));
    EXPECT_FALSE(b.failed());
    EXPECT_EQ(*log, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(SessionStorage, LegacyPreferencesMigrateAndTheSecureValueWins)
{
    StateHarness h;
    h.preferences->setString(QStringLiteral("tolvane_token"), QStringLiteral("  legacy-token "));
    h.preferences->setString(QStringLiteral("tolvane_refresh_token"), QStringLiteral("legacy-refresh"));
    h.preferences->setString(QStringLiteral("tolvane_session_id"), QStringLiteral("   "));
    h.secure->values.insert(QStringLiteral("tolvane_refresh_token"), QStringLiteral(" secure-refresh "));
    const QMap<QString, QString> session = blockingWait(h->loadSecureSession(h.preferences));
    EXPECT_EQ(session, (QMap<QString, QString>{{QStringLiteral("tolvane_token"), QStringLiteral("legacy-token")},
                                                {QStringLiteral("tolvane_refresh_token"), QStringLiteral("secure-refresh")}}));
    EXPECT_EQ(h.secure->values.value(QStringLiteral("tolvane_token")), QStringLiteral("legacy-token"));
    EXPECT_EQ(h.secure->values.value(QStringLiteral("tolvane_refresh_token")), QStringLiteral(" secure-refresh "));
    EXPECT_FALSE(h.secure->values.contains(QStringLiteral("tolvane_session_id")));
    for (const char* name : {"tolvane_token", "tolvane_refresh_token", "tolvane_session_id"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(h.preferences->contains(QString::fromUtf8(name)));
    }
    EXPECT_FALSE(h->secureStorageUnavailable());
}

TEST(SessionStorage, AFailedReadMigratesAndRemovesNothing)
{
    StateHarness h;
    h.preferences->setString(QStringLiteral("tolvane_token"), QStringLiteral("legacy"));
    h.secure->failWhen = [](SecureStoreOperation operation, const QString& name) {
        return operation == SecureStoreOperation::Read && name == u"tolvane_session_id";
    };
    EXPECT_TRUE(blockingWait(h->loadSecureSession(h.preferences)).isEmpty());
    EXPECT_TRUE(h->secureStorageUnavailable());
    EXPECT_EQ(h.preferences->getString(QStringLiteral("tolvane_token")), QStringLiteral("legacy"));
    EXPECT_FALSE(h.secure->values.contains(QStringLiteral("tolvane_token")));
    // The next read that works clears the flag.
    h.secure->failWhen = nullptr;
    EXPECT_EQ(blockingWait(h->loadSecureSession(h.preferences)).value(QStringLiteral("tolvane_token")),
              QStringLiteral("legacy"));
    EXPECT_FALSE(h->secureStorageUnavailable());
}

TEST(SessionStorage, AFailedMigrationWriteKeepsTheRemainingLegacyCopies)
{
    StateHarness h;
    h.preferences->setString(QStringLiteral("tolvane_token"), QStringLiteral("legacy-token"));
    h.preferences->setString(QStringLiteral("tolvane_refresh_token"), QStringLiteral("legacy-refresh"));
    h.preferences->setString(QStringLiteral("tolvane_session_id"), QStringLiteral("legacy-session"));
    h.secure->failWhen = [](SecureStoreOperation operation, const QString& name) {
        return operation == SecureStoreOperation::Write && name == u"tolvane_refresh_token";
    };
    EXPECT_TRUE(blockingWait(h->loadSecureSession(h.preferences)).isEmpty());
    EXPECT_TRUE(h->secureStorageUnavailable());
    EXPECT_EQ(h.secure->values.value(QStringLiteral("tolvane_token")), QStringLiteral("legacy-token"));
    EXPECT_FALSE(h.preferences->contains(QStringLiteral("tolvane_token")));
    EXPECT_TRUE(h.preferences->contains(QStringLiteral("tolvane_refresh_token")));
    EXPECT_TRUE(h.preferences->contains(QStringLiteral("tolvane_session_id")));
}

TEST(SessionStorage, ReadSecureSwallowsFailures)
{
    StateHarness h;
    h.secure->values.insert(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(blockingWait(h->readSecure(QStringLiteral("k"))), QStringLiteral("v"));
    EXPECT_EQ(blockingWait(h->readSecure(QStringLiteral("missing"))), std::nullopt);
    h.secure->failReads = true;
    EXPECT_EQ(blockingWait(h->readSecure(QStringLiteral("k"))), std::nullopt);
}

TEST(SessionStorage, IdentityRoundTripsForItsSessionOnly)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    blockingWait(h->saveSessionIdentity(h->captureAccountBoundary()));
    const QString stored = h.secure->values.value(QStringLiteral("vesk_session_identity_v1"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_TRUE(stored.startsWith(QStringLiteral("{\"binding\":\"")));

    struct Row {
        const char* name;
        QString token;
        QString scheme;
        QString session;
        bool restored;
    };
    const Row rows[] = {
        {"same session", QStringLiteral("tok"), QStringLiteral("Token"), QStringLiteral("sid"), true},
        {"another token", QStringLiteral("tok2"), QStringLiteral("Token"), QStringLiteral("sid"), false},
        {"another scheme", QStringLiteral("tok"), QStringLiteral("Bearer"), QStringLiteral("sid"), false},
        {"another session", QStringLiteral("tok"), QStringLiteral("Token"), QStringLiteral("sid2"), false},
        {"no session", QStringLiteral("tok"), QStringLiteral("Token"), QString(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        h.signIn(row.token, row.session, QString(), row.scheme);
        blockingWait(h->restoreSessionIdentity());
        EXPECT_EQ(h->user().id(), row.restored ? QStringLiteral("42") : QString());
    }
}

TEST(SessionStorage, IdentityOfUserZeroOrWithoutAUserIsNotKept)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    // No user known: nothing is written.
    blockingWait(h->saveSessionIdentity(h->captureAccountBoundary()));
    EXPECT_FALSE(h.secure->values.contains(QStringLiteral("vesk_session_identity_v1")));
    h.secure->values.insert(QStringLiteral("vesk_session_identity_v1"),
                            sessionIdentityDocument(h->sessionIdentityBinding(), test::userNamed(QStringLiteral("0"), QStringLiteral("x"))));
    blockingWait(h->restoreSessionIdentity());
    EXPECT_TRUE(h->user().id().isEmpty());
    h.secure->values.insert(QStringLiteral("vesk_session_identity_v1"), QStringLiteral("not json"));
    blockingWait(h->restoreSessionIdentity());
    EXPECT_TRUE(h->user().id().isEmpty());
    h.secure->failReads = true;
    blockingWait(h->restoreSessionIdentity());
    EXPECT_TRUE(h->user().id().isEmpty());
}

TEST(SessionStorage, IdentitySavedForAStaleBoundaryIsNotWritten)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    const AppAccountBoundary boundary = h->captureAccountBoundary();
    // Queued behind a slow action; the account changes meanwhile.
    OneShot<void> gate;
    auto slow = [gate] { return gate.wait(); };
    Running<void> blocker(h->serializeSessionPersistence(slow));
    Running<void> save(h->saveSessionIdentity(boundary));
    h.signIn(QStringLiteral("other"), QStringLiteral("sid"), QStringLiteral("42"));
    gate.complete();
    ASSERT_TRUE(save.finish());
    EXPECT_FALSE(save.failed());
    EXPECT_FALSE(h.secure->values.contains(QStringLiteral("vesk_session_identity_v1")));
    // A failing store never fails the caller.
    h.secure->failWrites = true;
    EXPECT_NO_THROW(blockingWait(h->saveSessionIdentity(h->captureAccountBoundary())));
}

TEST(SessionStorage, IdentityReadAfterATokenChangeIsDropped)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    blockingWait(h->saveSessionIdentity(h->captureAccountBoundary()));
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"));
    h.secure->gate = std::make_shared<OneShot<void>>();
    Running<void> restore(h->restoreSessionIdentity());
    // The read is waiting: another token comes in.
    h.signIn(QStringLiteral("tok2"), QStringLiteral("sid"));
    h.secure->gate->complete();
    ASSERT_TRUE(restore.finish());
    EXPECT_TRUE(h->user().id().isEmpty());
}

TEST(SessionStorage, SignInPersistenceWritesInOrderAndClearsTheFlagLast)
{
    StateHarness h;
    h.preferences->setString(QStringLiteral("tolvane_token"), QStringLiteral("old legacy"));
    h.secure->values.insert(QStringLiteral("tolvane_refresh_token"), QStringLiteral("stale"));
    bool flagSetDuringWrites = false;
    h.secure->failWhen = [&](SecureStoreOperation, const QString&) {
        flagSetDuringWrites = h.preferences->getBool(QStringLiteral("vesk_session_logout_pending_v1")) == true;
        return false;
    };
    blockingWait(h->persistSignInSession(SignInSession{.token = QStringLiteral(" tok "),
                                                       .refreshToken = QStringLiteral("  "),
                                                       .sessionId = QStringLiteral(" sid "),
                                                       .authScheme = QStringLiteral("Bearer"),
                                                       .generation = h->sessionGeneration()}));
    EXPECT_TRUE(flagSetDuringWrites);
    QStringList calls;
    for (const auto& call : h.secure->calls) {
        calls.append((call.operation == SecureStoreOperation::Write ? QStringLiteral("write ") : QStringLiteral("remove ")) + call.key);
    }
    EXPECT_EQ(calls, (QStringList{QStringLiteral("write tolvane_token"), QStringLiteral("remove tolvane_refresh_token"),
                                  QStringLiteral("write tolvane_session_id")}));
    EXPECT_EQ(h.secure->values.value(QStringLiteral("tolvane_token")), QStringLiteral("tok"));
    EXPECT_EQ(h.secure->values.value(QStringLiteral("tolvane_session_id")), QStringLiteral("sid"));
    EXPECT_EQ(h.preferences->getString(QStringLiteral("tolvane_auth_scheme")), QStringLiteral("Bearer"));
    EXPECT_FALSE(h.preferences->contains(QStringLiteral("tolvane_token")));
    EXPECT_FALSE(h.preferences->contains(QStringLiteral("vesk_session_logout_pending_v1")));
}

TEST(SessionStorage, SignInPersistenceFailuresAndNewerSessions)
{
    {
        SCOPED_TRACE("the generation moved before the step ran");
        StateHarness h;
        const qint64 generation = h->sessionGeneration();
        h->bumpSessionGeneration();
        blockingWait(h->persistSignInSession(SignInSession{.token = QStringLiteral("tok"), .generation = generation}));
        EXPECT_TRUE(h.secure->calls.isEmpty());
        EXPECT_TRUE(h.preferences->values.isEmpty());
    }
    {
        SCOPED_TRACE("the generation moved during the writes: the flag stays");
        StateHarness h;
        h.secure->gate = std::make_shared<OneShot<void>>();
        Running<void> step(h->persistSignInSession(
            SignInSession{.token = QStringLiteral("tok"), .authScheme = QStringLiteral("Token"), .generation = h->sessionGeneration()}));
        h->bumpSessionGeneration();
        h.secure->gate->complete();
        ASSERT_TRUE(step.finish());
        EXPECT_FALSE(step.failed());
        EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_session_logout_pending_v1")), true);
    }
    {
        SCOPED_TRACE("the flag cannot be saved");
        StateHarness h;
        h.preferences->failWrites = true;
        Running<void> step(h->persistSignInSession(SignInSession{.token = QStringLiteral("tok"), .generation = 0}));
        ASSERT_TRUE(step.finish());
        EXPECT_EQ(step.failure(), QStringLiteral("Bad state: Session persistence unavailable"));
        EXPECT_TRUE(h.secure->calls.isEmpty());
    }
    {
        SCOPED_TRACE("the secure store fails");
        StateHarness h;
        h.secure->failWrites = true;
        Running<void> step(h->persistSignInSession(SignInSession{.token = QStringLiteral("tok"), .generation = 0}));
        ASSERT_TRUE(step.finish());
        EXPECT_TRUE(step.failed());
        EXPECT_NE(step.failure(), QStringLiteral("Bad state: Session persistence unavailable"));
        EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_session_logout_pending_v1")), true);
    }
}

TEST(SessionStorage, RecoveryAfterUnlockRunsOneLoadOnlyWhenTheReadFailed)
{
    StateHarness h;
    // Nothing failed: nothing to recover.
    blockingWait(h->recoverSecureSessionAfterUnlock());
    EXPECT_TRUE(h.secure->calls.isEmpty());

    h.secure->failReads = true;
    blockingWait(h->load());
    ASSERT_TRUE(h->secureStorageUnavailable());
    h.secure->failReads = false;
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    h->setUpdateRequired(true); // no refresh: this test is about the load
    h.secure->gate = std::make_shared<OneShot<void>>();
    Running<void> first(h->recoverSecureSessionAfterUnlock());
    Running<void> second(h->recoverSecureSessionAfterUnlock());
    h.secure->gate->complete();
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(h->token(), QStringLiteral("tok"));
    EXPECT_FALSE(h->secureStorageUnavailable());
    int tokenReads = 0;
    for (const auto& call : h.secure->calls) {
        tokenReads += call.operation == SecureStoreOperation::Read && call.key == u"tolvane_token";
    }
    EXPECT_EQ(tokenReads, 2); // the failed start and one recovery
    // Signed in now: nothing more.
    blockingWait(h->recoverSecureSessionAfterUnlock());
}

} // namespace
} // namespace vesk
