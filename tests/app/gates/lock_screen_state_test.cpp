#include "app/gates/app_passcode_lock_screen_state.h"
#include "core/api/user_facing_error.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/app/gates/gate_fixture.h"
#include "tests/core/state/network_state_test.h"
#include "tests/core/state/running_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::StateHarness;

const QString kHashKey = QStringLiteral("vesk_app_passcode_hash");
const QString kSaltKey = QStringLiteral("vesk_app_passcode_salt");
const QString kFailuresKey = QStringLiteral("vesk_app_passcode_failures");
const QString kStoreUnavailable = QStringLiteral("Защищённое хранилище недоступно. Повторите попытку.");

int hashReads(const StateHarness& h)
{
    int reads = 0;
    for (const InMemorySecureStore::Call& call : h.secure->calls) {
        reads += call.operation == SecureStoreOperation::Read && call.key == kHashKey ? 1 : 0;
    }
    return reads;
}

class LockScreenStateTest : public ::testing::Test {
protected:
    LockScreenStateTest() : h(test::fakeClockOptions()) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test::signInLocked(h));
        ASSERT_TRUE(h->appLocked());
        screen = std::make_unique<AppPasscodeLockScreenState>();
        screen->setAppState(h.state.get());
        screen->setUiHost(&host);
        cleared = std::make_unique<QSignalSpy>(screen.get(), &AppPasscodeLockScreenState::entryCleared);
    }

    StateHarness h;
    FakeUiHost host;
    std::unique_ptr<AppPasscodeLockScreenState> screen;
    std::unique_ptr<QSignalSpy> cleared;
};

TEST_F(LockScreenStateTest, StartsIdleWithOpenAndNoMessage)
{
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(screen->message().isEmpty());
    EXPECT_EQ(screen->mainButtonLabel(), QStringLiteral("Открыть"));
    EXPECT_EQ(screen->maximumLength(), 6);
}

TEST_F(LockScreenStateTest, AnEntryThatIsNotSixDigitsAsksForAllSixAndMakesNoAttempt)
{
    const QString entries[] = {QString(), QStringLiteral("48291"), QStringLiteral("4829150"), QStringLiteral("48a915"),
                               QStringLiteral("      "), QString::fromUtf16(u"٤٨٢٩١٥")};
    for (const QString& entry : entries) {
        const qsizetype callsBefore = h.secure->calls.size();
        blockingWait(screen->unlock(entry));
        EXPECT_EQ(screen->localMessage(), QStringLiteral("Введите все 6 цифр кода.")) << entry.toStdString();
        EXPECT_EQ(screen->message(), QStringLiteral("Введите все 6 цифр кода."));
        EXPECT_EQ(h.secure->calls.size(), callsBefore) << "an attempt was made for " << entry.toStdString();
        EXPECT_TRUE(h->appLocked());
        EXPECT_FALSE(screen->busy());
    }
    EXPECT_EQ(cleared->count(), 0);
    EXPECT_EQ(h->passcode().failures, 0);
}

TEST_F(LockScreenStateTest, TheNextSixDigitAttemptEmptiesTheLocalMessage)
{
    blockingWait(screen->unlock(QStringLiteral("48291")));
    ASSERT_FALSE(screen->localMessage().isEmpty());
    blockingWait(screen->unlock(QStringLiteral("000000")));
    EXPECT_TRUE(screen->localMessage().isEmpty());
    // What shows now is the state's own message.
    EXPECT_EQ(screen->message(), QStringLiteral("Неверный PIN. Повторите через 2 сек."));
}

TEST_F(LockScreenStateTest, TheStateMessageShowsAsAUserSeesItAndTheLocalOneComesFirst)
{
    const struct {
        const char16_t* stored;
        QString shown;
    } rows[] = {
        {u"TolvaneApiException(403): permission_denied",
         QStringLiteral("Доступ не разрешён. Проверьте разрешения приложения в настройках устройства.")},
        {u"TolvaneApiException(500): Неверный PIN. Повторите через 4 сек.", QStringLiteral("Неверный PIN. Повторите через 4 сек.")},
    };
    for (const auto& row : rows) {
        h->setSecurityMessage(QString::fromUtf16(row.stored));
        h->emit();
        EXPECT_EQ(screen->message(), row.shown) << QString::fromUtf16(row.stored).toStdString();
    }
    h->setSecurityMessage(QStringLiteral("Неверный PIN. Повторите через 2 сек."));
    blockingWait(screen->unlock(QStringLiteral("48")));
    EXPECT_EQ(screen->message(), QStringLiteral("Введите все 6 цифр кода."));
}

TEST_F(LockScreenStateTest, AWrongPasscodeEmptiesTheFieldAndShowsTheBlock)
{
    blockingWait(screen->unlock(QStringLiteral("000000")));
    EXPECT_TRUE(h->appLocked());
    EXPECT_EQ(cleared->count(), 1);
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(h->securityMessage(), QStringLiteral("Неверный PIN. Повторите через 2 сек."));
    EXPECT_EQ(screen->message(), userFacingErrorText(h->securityMessage()));
    EXPECT_EQ(screen->message(), QStringLiteral("Неверный PIN. Повторите через 2 сек."));
    EXPECT_EQ(h.secure->values.value(kFailuresKey), QStringLiteral("1"));

    EXPECT_EQ(h.secure->values.value(QStringLiteral("vesk_app_passcode_blocked_until")),
              h.clock.now().plusMicros(2'000'000).toIso8601Utc());
    // Within the block even the right passcode is not checked.
    h.advance(1'000'000);
    blockingWait(screen->unlock(test::kPasscode));
    EXPECT_TRUE(h->appLocked());
    EXPECT_EQ(cleared->count(), 2);
    EXPECT_EQ(screen->message(), QStringLiteral("Слишком много попыток. Повторите через 2 сек."));

    // Once the 2 seconds have passed on the state's clock, it opens.
    h.advance(1'000'001);
    blockingWait(screen->unlock(test::kPasscode));
    EXPECT_FALSE(h->appLocked()) << h->securityMessage().toStdString();
    EXPECT_EQ(cleared->count(), 2);
    EXPECT_TRUE(screen->message().isEmpty());
    EXPECT_FALSE(screen->busy());
}

TEST_F(LockScreenStateTest, TheRightPasscodeUnlocks)
{
    blockingWait(screen->unlock(QStringLiteral(" ") + test::kPasscode + QStringLiteral(" ")));
    EXPECT_FALSE(h->appLocked());
    EXPECT_EQ(cleared->count(), 0);
    EXPECT_FALSE(screen->busy());
}

TEST_F(LockScreenStateTest, OneAttemptAtATime)
{
    h.secure->gate = std::make_shared<OneShot<void>>();
    test::Running<void> attempt(screen->unlock(test::kPasscode));
    ASSERT_FALSE(attempt.done());
    EXPECT_TRUE(screen->busy());
    EXPECT_EQ(screen->mainButtonLabel(), QStringLiteral("Проверяем..."));
    const qsizetype callsBefore = h.secure->calls.size();

    // A second submit and "Не помню код" do nothing while it runs.
    blockingWait(screen->unlock(QStringLiteral("000000")));
    blockingWait(screen->unlock(QStringLiteral("1")));
    blockingWait(screen->recoverAccess());
    EXPECT_EQ(h.secure->calls.size(), callsBefore);
    EXPECT_TRUE(screen->localMessage().isEmpty());
    EXPECT_EQ(host.countOf(QStringLiteral("push")), 0);

    h.secure->gate->complete();
    ASSERT_TRUE(attempt.finish());
    EXPECT_FALSE(attempt.failed()) << attempt.failure().toStdString();
    EXPECT_FALSE(h->appLocked());
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(h->passcode().failures, 0);
}

TEST_F(LockScreenStateTest, AnUnreadableStoreIsReadAgainInsteadOfUnlocking)
{
    h.secure->failReads = true;
    blockingWait(h->appPasscode().retryAppPasscodeStorage());
    ASSERT_TRUE(h->passcode().storageUnavailable);
    ASSERT_TRUE(h->appLocked());
    EXPECT_EQ(screen->mainButtonLabel(), QStringLiteral("Повторить чтение"));
    EXPECT_EQ(screen->message(), kStoreUnavailable);

    // Still unreadable: the entry is not used and the button stays.
    const int readsBefore = hashReads(h);
    blockingWait(screen->unlock(test::kPasscode));
    EXPECT_EQ(hashReads(h), readsBefore + 1);
    EXPECT_TRUE(h->appLocked());
    EXPECT_EQ(screen->mainButtonLabel(), QStringLiteral("Повторить чтение"));
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(cleared->count(), 0);

    // Readable again, a passcode exists: the screen stays, the message goes.
    h.secure->failReads = false;
    blockingWait(screen->unlock(QString()));
    EXPECT_EQ(hashReads(h), readsBefore + 2);
    EXPECT_FALSE(h->passcode().storageUnavailable);
    EXPECT_TRUE(h->appLocked());
    EXPECT_EQ(screen->mainButtonLabel(), QStringLiteral("Открыть"));
    EXPECT_TRUE(screen->message().isEmpty());
    EXPECT_TRUE(screen->localMessage().isEmpty());
}

TEST_F(LockScreenStateTest, TheRecoveryDialogAnsweredOtherwiseChangesNothing)
{
    // "Отмена" answers false; a tap outside or back answers nothing.
    const QVariant answers[] = {QVariant(false), QVariant(), QStringLiteral("true")};
    for (const QVariant& answer : answers) {
        FakeUiHost dialogHost;
        dialogHost.scriptAnswer(AppPasscodeLockScreenState::recoveryDialogRouteName(), answer);
        screen->setUiHost(&dialogHost);
        blockingWait(screen->recoverAccess());
        ASSERT_EQ(dialogHost.countOf(QStringLiteral("push")), 1);
        const RouteRequest& request = dialogHost.calls().first().request;
        EXPECT_EQ(request.kind, RouteKind::Dialog);
        EXPECT_EQ(request.url, QUrl(QStringLiteral("qrc:/Vesk/App/PasscodeRecoveryDialog.qml")));
        EXPECT_TRUE(h->isAuthenticated());
        EXPECT_TRUE(h->appLocked());
        EXPECT_FALSE(screen->busy());
        EXPECT_TRUE(h.secure->values.contains(kHashKey));
    }
}

TEST_F(LockScreenStateTest, ARecoveryAnswerAfterTheScreenWentSignsNobodyOut)
{
    test::Running<void> recovering(screen->recoverAccess());
    ASSERT_EQ(host.openRoutes().size(), 1);
    const RouteId dialog = host.top();
    screen.reset();
    host.answer(dialog, true);
    ASSERT_TRUE(recovering.finish());
    EXPECT_FALSE(recovering.failed()) << recovering.failure().toStdString();
    EXPECT_TRUE(h->isAuthenticated());
    EXPECT_TRUE(h->appLocked());
}

TEST(LockScreenEntry, TheFieldTakesAtMostSixDecimalDigits)
{
    const struct {
        const char16_t* text;
        bool accepted;
    } rows[] = {
        {u"", true},         {u"4", true},       {u"482915", true},  {u"4829150", false},
        {u"48a9", false},    {u"48 9", false},   {u"٤٨", false},     {u"-1", false},
    };
    const QRegularExpression pattern = AppPasscodeLockScreenState().entryPattern();
    for (const auto& row : rows) {
        const QString text = QString::fromUtf16(row.text);
        EXPECT_EQ(AppPasscodeLockScreenState::acceptsEntry(text), row.accepted) << text.toStdString();
        EXPECT_EQ(pattern.match(text).hasMatch(), row.accepted) << text.toStdString();
    }
}

// Signing out reaches the service, so these run against the fake one.
class LockScreenSignOutTest : public test::NetworkStateTest {};

TEST_F(LockScreenSignOutTest, ForgettingTheCodeSignsOutAndForgetsThePasscode)
{
    StateHarness h;
    ASSERT_NO_FATAL_FAILURE(test::signInLocked(h));
    FakeUiHost host;
    AppPasscodeLockScreenState screen;
    screen.setAppState(h.state.get());
    screen.setUiHost(&host);
    host.scriptAnswer(AppPasscodeLockScreenState::recoveryDialogRouteName(), true);

    blockingWait(screen.recoverAccess());
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_FALSE(h->appLocked());
    EXPECT_FALSE(h->passcode().enabled);
    EXPECT_FALSE(h.secure->values.contains(kHashKey));
    EXPECT_FALSE(h.secure->values.contains(kSaltKey));
    EXPECT_EQ(logoutRequests().size(), 1);
    // Busy stays: the screen goes with the lock.
    EXPECT_TRUE(screen.busy());

    // The next sign-in is not locked behind the forgotten code.
    h.signIn(QStringLiteral("tok-2"), QStringLiteral("sid-2"), QStringLiteral("42"));
    h->appPasscode().lockApp();
    EXPECT_FALSE(h->appLocked());
}

} // namespace
} // namespace vesk
