#include "features/auth/auth_routes.h"
#include "tests/core/state/running_task.h"
#include "tests/features/auth/auth_flow_fixture.h"

#include <QLoggingCategory>
#include <QTest>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;
using Step = EmailAuthScreenState::Step;

TEST_F(AuthFlowTest, ContinueWithinTheCooldownOpensTheCodeStepWithoutSending)
{
    auto screen = makeScreen();
    atCode(*screen, u"  A@B.C "_s);
    EXPECT_EQ(bodyOf(kSendCode).value(u"email").toString(), u"a@b.c"_s);
    EXPECT_EQ(screen->codeResendSeconds(), 60);
    screen->goBack();
    ASSERT_EQ(screen->step(), Step::email);
    seconds(10);
    screen->sendCode();
    EXPECT_EQ(screen->step(), Step::code);
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(count(kSendCode), 1);
    EXPECT_EQ(screen->codeResendLabel(), u"Новый код через 50 с"_s);

    // Another address is sent at once.
    screen->goBack();
    screen->setEmailText(u"other@b.c"_s);
    EXPECT_EQ(screen->codeResendSeconds(), 0);
    service.enqueue("POST", kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
    screen->sendCode();
    ASSERT_TRUE(settled(*screen));
    EXPECT_EQ(count(kSendCode), 2);
    EXPECT_EQ(bodyOf(kSendCode, 1).value(u"email").toString(), u"other@b.c"_s);
    // Once the minute is over the first address may be sent again.
    seconds(60);
    screen->setEmailText(u"other@b.c"_s);
    EXPECT_EQ(screen->codeResendLabel(), u"Отправить код ещё раз"_s);
}

TEST_F(AuthFlowTest, LocalChecksRefuseBeforeAnyRequest)
{
    auto screen = makeScreen();
    screen->componentComplete();
    struct Case {
        QString email;
        bool sent;
    };
    const Case cases[] = {
        {u"a@b.c\nb@c.d"_s, false}, {u"name"_s, false}, {QString(10'000, u'a'), false}, {u" a@b.c\n"_s, true}};
    // Without the terms box nothing happens at all.
    screen->setEmailText(u"a@b.c"_s);
    screen->sendCode();
    screen->openExistingCode();
    EXPECT_EQ(screen->step(), Step::email);
    EXPECT_FALSE(screen->hasInputError());
    screen->setPreAuthLegalAccepted(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.left(20).toStdString());
        screen->setEmailText(c.email);
        if (c.sent) {
            service.enqueue("POST", kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
        }
        screen->sendCode();
        ASSERT_TRUE(settled(*screen));
        EXPECT_EQ(screen->step() == Step::code, c.sent);
        if (!c.sent) {
            EXPECT_EQ(screen->inputError(), u"Укажите адрес почты, например name@example.ru"_s);
        }
    }
    EXPECT_EQ(count(kSendCode), 1);
    EXPECT_EQ(bodyOf(kSendCode).value(u"email").toString(), u"a@b.c"_s);

    // Codes: six ASCII digits, the field keeps nothing else.
    screen->setCode(u"١٢٣٤٥٦"_s);
    EXPECT_EQ(screen->code(), QString());
    screen->confirmCode();
    EXPECT_EQ(screen->inputError(), u"Введите 6 цифр из письма"_s);
    // An edit clears the error and the status with it.
    screen->setCode(u"1"_s);
    EXPECT_FALSE(screen->hasInputError());
    EXPECT_EQ(count(kConfirm), 0);
}

TEST_F(AuthFlowTest, ACodeToAnotherAddressClearsTheProfileTheSameAddressKeepsIt)
{
    auto screen = makeScreen();
    atCode(*screen, u"a@b.c"_s);
    const auto fill = [&] {
        screen->setName(u"Имя"_s);
        screen->setUsername(u"nick"_s);
        screen->setBirthDate(QDate(2000, 1, 2));
        screen->setAcceptTerms(true);
        screen->setAcceptPersonalData(true);
    };
    fill();
    seconds(61);
    screen->goBack();
    service.enqueue("POST", kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
    screen->sendCode();
    ASSERT_TRUE(settled(*screen));
    EXPECT_EQ(screen->name(), u"Имя"_s);
    EXPECT_EQ(screen->username(), u"nick"_s);
    EXPECT_TRUE(screen->birthDate().isValid());
    EXPECT_TRUE(screen->acceptTerms() && screen->acceptPersonalData());

    screen->goBack();
    screen->setEmailText(u"c@d.e"_s);
    service.enqueue("POST", kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
    screen->sendCode();
    ASSERT_TRUE(settled(*screen));
    EXPECT_EQ(screen->name(), QString());
    EXPECT_EQ(screen->username(), QString());
    EXPECT_FALSE(screen->birthDate().isValid());
    EXPECT_FALSE(screen->acceptTerms() || screen->acceptPersonalData());
}

TEST_F(AuthFlowTest, BackFromTwoFactorAfterThePasswordReturnsToThePassword)
{
    auto screen = makeScreen();
    atCode(*screen, u"a@b.c"_s);
    screen->setCode(u"123456"_s);
    confirmAnswering(*screen, 200, R"({"password_required":true})", &EmailAuthScreenState::confirmCode);
    ASSERT_TRUE(screen->passwordRequired());
    EXPECT_EQ(screen->title(), u"Пароль аккаунта"_s);
    screen->confirmPassword();
    EXPECT_EQ(screen->inputError(), u"Введите пароль аккаунта"_s);
    screen->setPassword(u" my pass "_s);
    confirmAnswering(*screen, 200, R"({"mfa_required":true})", &EmailAuthScreenState::confirmPassword);
    ASSERT_TRUE(screen->mfaRequired());
    EXPECT_EQ(bodyOf(kConfirm, 1).value(u"password").toString(), u" my pass "_s);
    EXPECT_EQ(screen->displayStage(), AuthDisplayStage::mfaEntry);
    screen->goBack();
    EXPECT_EQ(screen->step(), Step::code);
    EXPECT_TRUE(screen->passwordRequired());
    EXPECT_FALSE(screen->mfaRequired());
    EXPECT_EQ(screen->displayStage(), AuthDisplayStage::passwordEntry);
    screen->goBack();
    EXPECT_FALSE(screen->passwordRequired());
    EXPECT_EQ(screen->displayStage(), AuthDisplayStage::emailCodeEntry);
    screen->goBack();
    EXPECT_EQ(screen->step(), Step::email);
}

TEST_F(AuthFlowTest, ARestoreDemandFromThePasswordFormPrefillsThePassword)
{
    auto screen = makeScreen();
    atCode(*screen, u"a@b.c"_s);
    screen->setCode(u"123456"_s);
    confirmAnswering(*screen, 200, R"({"password_required":true})", &EmailAuthScreenState::confirmCode);
    screen->setPassword(u"typed secret"_s);
    confirmAnswering(*screen, 403,
                     R"({"detail":"account_restore_required","restore_available":true,"restore_until":"2031-07-09T12:00:00"})",
                     &EmailAuthScreenState::confirmPassword);
    ASSERT_EQ(screen->step(), Step::restore);
    EXPECT_EQ(screen->restorePassword(), u"typed secret"_s);
    // The flags outlive the step: the password title stays.
    EXPECT_EQ(screen->title(), u"Пароль аккаунта"_s);
    EXPECT_EQ(screen->displayStage(), std::nullopt);
    EXPECT_EQ(screen->restoreInfoText(),
              u"Аккаунт можно восстановить до 09.07.2031. Для подтверждения мы отправим новый код на почту."_s);
    EXPECT_FALSE(screen->restoreCodeSent());

    // The code first, then the confirmation with the current password.
    service.enqueue("POST", kRestoreCode, ScriptedResponse::json(200, R"({})"));
    screen->submitRestore();
    ASSERT_TRUE(settled(*screen));
    ASSERT_TRUE(screen->restoreCodeSent());
    EXPECT_EQ(screen->restoreResendLabel(), u"Новый код через 60 с"_s);
    // Within the minute the code is not asked for again.
    screen->sendAccountRestoreCode();
    EXPECT_EQ(count(kRestoreCode), 1);
    screen->setRestoreCode(u"654321"_s);
    service.enqueue("POST", kRestore, ScriptedResponse::json(200, R"({"mfa_required":true})"));
    screen->submitRestore();
    ASSERT_TRUE(settled(*screen));
    EXPECT_TRUE(screen->restoreMfaRequired());
    EXPECT_EQ(bodyOf(kRestore).value(u"current_password").toString(), u"typed secret"_s);
    EXPECT_EQ(screen->restoreSubmitLabel(), u"Подтвердить и восстановить"_s);
    // A failed two-factor attempt returns to the code and password fields.
    screen->setRestoreMfa(u"000000"_s);
    service.enqueue("POST", kRestore, ScriptedResponse::json(400, R"({"detail":"invalid_mfa_code"})"));
    screen->submitRestore();
    ASSERT_TRUE(settled(*screen));
    EXPECT_FALSE(screen->restoreMfaRequired());
    EXPECT_TRUE(screen->statusIsError());
    EXPECT_EQ(screen->statusMessage(), u"Введите новый 6-значный код из приложения-аутентификатора."_s);

    // A restore that signs in pops every route above the first.
    host.push(RouteRequest{.url = {}, .properties = {}, .name = u"above"_s});
    service.enqueue("POST", kRestore, ScriptedResponse::json(200, R"({"token":"restored-token-0123"})"));
    screen->submitRestore();
    ASSERT_TRUE(waitUntil([&] { return state->isAuthenticated(); }));
    EXPECT_TRUE(waitUntil([&] { return host.countOf(u"popToFirst"_s) == 1; }));
    EXPECT_TRUE(screen->authenticated());
}

TEST_F(AuthFlowTest, OnlyPublishedRequiredDocumentsReachTheProfileForm)
{
    service.on("GET", kDocuments,
               ScriptedResponse::json(200, requiredDocumentsJson(
                                               R"({"slug":"terms-of-use","version":"9","status":"archived"},)"
                                               R"({"slug":"privacy-policy","version":"8","status":"draft"},)"
                                               R"({"slug":"content-policy","version":"","status":"published"},)"
                                               R"({"slug":"cookie-policy","version":"1","status":"published"})")));
    auto screen = makeScreen();
    atCode(*screen, u"new@b.c"_s);
    screen->setCode(u"123456"_s);
    confirmAnswering(*screen, 200, R"({"registration_required":true,"registration_session":"reg-1"})",
                     &EmailAuthScreenState::confirmCode);
    ASSERT_EQ(screen->step(), Step::profile);
    ASSERT_TRUE(waitUntil([&] { return !screen->loadingRegistrationDocuments(); }));
    QStringList slugs;
    for (const LegalDocumentItem& document : screen->registrationDocuments()) {
        slugs.append(document.slug() + u':' + document.version());
    }
    EXPECT_EQ(slugs, (QStringList{u"terms-of-use:1"_s, u"personal-data-consent:2"_s, u"privacy-policy:3"_s,
                                  u"community-rules:4"_s, u"content-policy:5"_s, u"copyright-policy:6"_s,
                                  u"prohibited-content:7"_s}));
    EXPECT_TRUE(screen->documentsReady());
    EXPECT_TRUE(screen->hasRegistrationSession());
    EXPECT_FALSE(screen->canCompleteProfile());
    screen->setAcceptTerms(true);
    screen->setAcceptPersonalData(true);
    screen->setBirthDate(QDate(2000, 2, 29));
    EXPECT_TRUE(screen->canCompleteProfile());
    EXPECT_EQ(screen->birthDateLabel(), u"29.02.2000"_s);
}

TEST_F(AuthFlowTest, AChangedLegalDocumentReloadsTheDocumentsAndClearsTheConsents)
{
    service.on("GET", kDocuments, ScriptedResponse::json(200, requiredDocumentsJson()));
    auto screen = makeScreen();
    atCode(*screen, u"new@b.c"_s);
    screen->setCode(u"123456"_s);
    confirmAnswering(*screen, 200, R"({"registration_required":true,"registration_session":"reg-1"})",
                     &EmailAuthScreenState::confirmCode);
    ASSERT_TRUE(waitUntil([&] { return screen->documentsReady(); }));
    screen->setName(u"Новый"_s);
    screen->setUsername(u"newbie"_s);
    screen->setBirthDate(QDate(2001, 2, 3));
    screen->setAcceptTerms(true);
    screen->setAcceptPersonalData(true);
    service.enqueue("POST", kComplete,
                    ScriptedResponse::json(409, R"({"error":"legal_document_version_mismatch","detail":"changed"})"));
    screen->completeProfile();
    ASSERT_TRUE(waitUntil([&] { return count(kDocuments) == 2 && !screen->loadingRegistrationDocuments(); }));
    EXPECT_FALSE(screen->acceptTerms());
    EXPECT_FALSE(screen->acceptPersonalData());
    EXPECT_TRUE(screen->statusIsError());
    EXPECT_TRUE(screen->statusVisible());
    EXPECT_EQ(bodyOf(kComplete).value(u"legal_document_versions").toObject().value(u"prohibited-content").toString(),
              u"7"_s);
    EXPECT_EQ(bodyOf(kComplete).value(u"birth_date").toString(), u"2001-02-03"_s);

    // Accepted again, the registration signs in and the screen goes blank.
    screen->setAcceptTerms(true);
    screen->setAcceptPersonalData(true);
    service.enqueue("POST", kComplete, ScriptedResponse::json(201, R"({"token":"registered-token-0123"})"));
    screen->completeProfile();
    ASSERT_TRUE(waitUntil([&] { return state->isAuthenticated(); }));
    EXPECT_TRUE(screen->authenticated());
    EXPECT_EQ(screen->displayStage(), std::nullopt);
    // Only a restore pops the routes itself.
    EXPECT_EQ(host.countOf(u"popToFirst"_s), 0);
}

TEST_F(AuthFlowTest, ARecoveryEndingInAnUnfinishedRegistrationOpensTheProfile)
{
    service.on("GET", kDocuments, ScriptedResponse::json(200, requiredDocumentsJson()));
    host.scriptAnswer(u"password-recovery"_s,
                      RecoveryResult{.email = u"Typed@B.C"_s, .registration = true, .password = u"new secret 12"_s}
                          .toVariant());
    auto screen = makeScreen();
    atEmail(*screen, u"typed@b.c "_s);
    screen->openRecovery();
    ASSERT_TRUE(waitUntil([&] { return screen->step() == Step::profile; }));
    const RouteRequest& pushed = host.calls().last().request;
    EXPECT_EQ(pushed.kind, RouteKind::FullScreenDialog);
    // The field's raw text goes to the recovery screen.
    EXPECT_EQ(pushed.properties.value(u"initialEmail"_s).toString(), u"typed@b.c "_s);
    EXPECT_EQ(screen->emailText(), u"Typed@B.C"_s);
    EXPECT_EQ(screen->registrationPassword(), u"new secret 12"_s);
    EXPECT_TRUE(screen->openedForRegistration());
    ASSERT_TRUE(waitUntil([&] { return screen->documentsReady(); }));
    EXPECT_EQ(count(kDocuments), 1);
    // Back from a profile opened this way goes to the e-mail step.
    screen->goBack();
    EXPECT_EQ(screen->step(), Step::email);
    EXPECT_EQ(screen->registrationPassword(), QString());

    // A recovery left by back changes nothing.
    host.scriptAnswer(u"password-recovery"_s, QVariant());
    screen->setEmailText(u"kept@b.c"_s);
    screen->openRecovery();
    ASSERT_TRUE(waitUntil([&] { return host.countOf(u"push"_s) == 3; }));
    QTest::qWait(20);
    EXPECT_EQ(screen->emailText(), u"kept@b.c"_s);
}

TEST_F(AuthFlowTest, ASignInBlanksTheScreenAtOnceAndTheBackGuardFollowsTheStep)
{
    auto screen = makeScreen();
    atCode(*screen, u"a@b.c"_s);
    // The system back is refused off the e-mail step and goes back a step.
    EXPECT_FALSE(screen->handleSystemBack());
    EXPECT_EQ(screen->step(), Step::email);
    EXPECT_TRUE(screen->handleSystemBack());
    screen->openExistingCode();
    screen->setCode(u"123456"_s);
    service.enqueue("POST", kConfirm,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"token":"signed-token-0123"})")));
    screen->confirmCode();
    ASSERT_TRUE(service.waitForHeld(1));
    // Busy: back neither leaves nor moves.
    EXPECT_FALSE(screen->handleSystemBack());
    EXPECT_EQ(screen->step(), Step::code);
    screen->confirmCode();
    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return state->isAuthenticated(); }));
    EXPECT_TRUE(screen->authenticated());
    EXPECT_EQ(count(kConfirm), 1);
    EXPECT_EQ(host.countOf(u"popToFirst"_s), 0);
}

TEST_F(AuthFlowTest, TheAuthSheetIsAnOpaqueFullScreenDialogWithDefaultParameters)
{
    showAuthSheet(host);
    const RouteRequest& sheet = host.calls().last().request;
    EXPECT_EQ(sheet.url, emailAuthScreenUrl());
    EXPECT_EQ(sheet.kind, RouteKind::FullScreenDialog);
    EXPECT_TRUE(sheet.opaque);
    EXPECT_TRUE(sheet.properties.isEmpty());
}

QStringList g_logged;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_logged.append(message);
}

TEST_F(AuthFlowTest, AWholeSignInLogsNoPasswordOrCode)
{
    g_logged.clear();
    QLoggingCategory::setFilterRules(u"*.debug=true"_s);
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    auto screen = makeScreen();
    atCode(*screen, u"a@b.c"_s);
    screen->setCode(u"918273"_s);
    confirmAnswering(*screen, 200, R"({"password_required":true})", &EmailAuthScreenState::confirmCode);
    screen->setPassword(u"Pa55-phrase-xyz"_s);
    confirmAnswering(*screen, 401, R"({"detail":"invalid_credentials"})", &EmailAuthScreenState::confirmPassword);
    confirmAnswering(*screen, 200, R"({"mfa_required":true})", &EmailAuthScreenState::confirmPassword);
    screen->setMfa(u"564738"_s);
    confirmAnswering(*screen, 200, R"({"token":"tok-abcdef-0123"})", &EmailAuthScreenState::confirmMfa);
    ASSERT_TRUE(waitUntil([&] { return state->isAuthenticated(); }));
    QTest::qWait(50);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(bodyOf(kConfirm, 3).value(u"mfa_code").toString(), u"564738"_s);
    for (const QString& line : g_logged) {
        EXPECT_FALSE(line.contains(u"918273"_s)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"Pa55-phrase-xyz"_s)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"564738"_s)) << line.toStdString();
    }
}

// The start-up refresh meets a session the service has ended: the sign-in
// screen says so, whether it was built before the state's message came or
// after it.
TEST_F(AuthFlowTest, ASessionEndedByTheRefreshIsShownOnTheSignInScreen)
{
    const QString ended = u"Сессия устарела. Войдите заново."_s;
    for (const bool screenFirst : {true, false}) {
        SCOPED_TRACE(screenFirst ? "screen built first" : "screen built after");
        state.signIn(u"tok"_s, u"sid"_s);
        service.on("GET", u"/api/profile/"_s, ScriptedResponse::json(401, R"({"detail":"Invalid token."})"));
        std::unique_ptr<EmailAuthScreenState> screen;
        if (screenFirst) {
            screen = makeScreen();
            screen->componentComplete();
            EXPECT_FALSE(screen->statusVisible());
        }
        ASSERT_TRUE(Running<void>(state->refreshRemote()).finish());
        ASSERT_FALSE(state->isAuthenticated());
        if (!screenFirst) {
            screen = makeScreen();
            screen->componentComplete();
        }
        EXPECT_TRUE(screen->statusVisible());
        EXPECT_EQ(screen->statusMessage(), ended);
        EXPECT_TRUE(screen->statusIsError());

        // The next action's own message takes the box over.
        atEmail(*screen, screenFirst ? u"a@b.c"_s : u"c@d.e"_s);
        service.enqueue("POST", kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
        screen->sendCode();
        ASSERT_TRUE(settled(*screen));
        EXPECT_EQ(screen->step(), Step::code);
        EXPECT_FALSE(screen->statusIsError());
        EXPECT_NE(screen->statusMessage(), ended);
    }
}

// The same text answering the screen's own code shows under the field only.
TEST_F(AuthFlowTest, AnInvalidTokenAnswerToTheCodeShowsOnlyUnderTheField)
{
    auto screen = makeScreen();
    atCode(*screen, u"a@b.c"_s);
    screen->setCode(u"918273"_s);
    confirmAnswering(*screen, 400, R"({"detail":"token_not_valid"})", &EmailAuthScreenState::confirmCode);
    EXPECT_EQ(screen->inputError(), u"Сессия устарела. Войдите заново."_s);
    EXPECT_FALSE(screen->statusVisible());
}

} // namespace
} // namespace vesk::test
