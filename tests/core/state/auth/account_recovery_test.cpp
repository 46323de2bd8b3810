#include "tests/core/state/auth/auth_service_fixture.h"

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedResponse;

const QString kRestoreCode = u"/auth/account/restore/send-code/"_s;
const QString kRestore = u"/auth/account/restore/confirm/"_s;
const QString kResetCode = u"/auth/password-reset/send-code/"_s;
const QString kReset = u"/auth/password-reset/confirm/"_s;
const QString kTwelve = u"twelve chars"_s;

class AccountRecoveryTest : public test::AuthServiceTest {
protected:
    AccountRecovery& recovery() { return auth->recovery(); }
};

TEST_F(AccountRecoveryTest, LocalChecksRefuseBeforeAnyRequest)
{
    struct Case {
        const char* name;
        QString current, email, code, mfa, newPassword, confirm;
        const char16_t* message;
    };
    const Case restore[] = {
        {"no email", u"p"_s, u" "_s, u"123456"_s, {}, {}, {}, u"Введите почту и 6 цифр из письма."},
        {"five digits", u"p"_s, u"a@b.c"_s, u"12 345"_s, {}, {}, {}, u"Введите почту и 6 цифр из письма."},
        {"no password", {}, u"a@b.c"_s, u"123456"_s, {}, {}, {}, u"Введите прежний пароль или задайте новый пароль два раза."},
        {"eleven", {}, u"a@b.c"_s, u"123456"_s, {}, u"eleven char"_s, u"eleven char"_s, u"Пароль должен быть не короче 12 символов."},
        {"mismatch", {}, u"a@b.c"_s, u"123456"_s, {}, kTwelve, u"twelve charz"_s, u"Новые пароли не совпадают."},
    };
    for (const Case& c : restore) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blockingWait(recovery().confirmAccountRestore(c.current, c.email, c.code, c.mfa, c.newPassword, c.confirm)),
                  EmailAuthOutcome::failed);
        EXPECT_EQ(host->authMessage, QString::fromUtf16(c.message));
    }
    const Case reset[] = {
        {"no email", {}, u""_s, u"123456"_s, {}, kTwelve, kTwelve, u"Введите почту и 6 цифр из письма."},
        {"seven digits", {}, u"a@b.c"_s, u"1234567"_s, {}, kTwelve, kTwelve, u"Введите почту и 6 цифр из письма."},
        {"no repetition", {}, u"a@b.c"_s, u"123456"_s, {}, kTwelve, {}, u"Введите новый пароль два раза."},
        {"eleven", {}, u"a@b.c"_s, u"123456"_s, {}, u"eleven char"_s, u"eleven char"_s, u"Пароль должен быть не короче 12 символов."},
        {"mismatch", {}, u"a@b.c"_s, u"123456"_s, {}, kTwelve, u"twelve charz"_s, u"Пароли не совпадают."},
    };
    for (const Case& c : reset) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blockingWait(recovery().confirmPasswordReset(c.code, c.email, c.mfa, c.newPassword, c.confirm)),
                  EmailAuthOutcome::failed);
        EXPECT_EQ(host->authMessage, QString::fromUtf16(c.message));
    }
    EXPECT_FALSE(blockingWait(recovery().requestAccountRestoreCode(u" "_s)));
    EXPECT_EQ(host->authMessage, u"Введите основную или подтвержденную резервную почту."_s);
    EXPECT_FALSE(blockingWait(recovery().requestPasswordResetCode(QString())));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(AccountRecoveryTest, RestoreSendsOnlyThePasswordsGivenAndSignsIn)
{
    service.enqueue("POST", u"/api"_s + kRestore, ScriptedResponse::json(200, R"({"detail":"mfa_required"})"));
    EXPECT_EQ(blockingWait(recovery().confirmAccountRestore(u" old pass "_s, u" A@B.C "_s, u"12-34 56"_s, QString(),
                                                            QString(), QString())),
              EmailAuthOutcome::mfaRequired);
    EXPECT_EQ(host->authMessage, u"Введите код из приложения-аутентификатора или резервный код."_s);
    EXPECT_EQ(bodyOf(kRestore).keys(),
              (QStringList{u"email"_s, u"email_code"_s, u"current_password"_s, u"platform"_s, u"device_label"_s}));
    EXPECT_EQ(bodyOf(kRestore).value(u"email_code").toString(), u"123456"_s);
    EXPECT_EQ(bodyOf(kRestore).value(u"current_password").toString(), u" old pass "_s);

    service.enqueue("POST", u"/api"_s + kRestore, ScriptedResponse::json(200, R"({"token":"restored-token-0123"})"));
    EXPECT_EQ(blockingWait(recovery().confirmAccountRestore(QString(), u"a@b.c"_s, u"123456"_s, u" 000111 "_s, kTwelve,
                                                            kTwelve)),
              EmailAuthOutcome::signedIn);
    EXPECT_EQ(bodyOf(kRestore, 1).keys(), (QStringList{u"email"_s, u"email_code"_s, u"new_password"_s,
                                                       u"new_password_confirm"_s, u"mfa_code"_s, u"platform"_s,
                                                       u"device_label"_s}));
    EXPECT_EQ(bodyOf(kRestore, 1).value(u"mfa_code").toString(), u"000111"_s);
    EXPECT_EQ(host->authMessage, u"Аккаунт и доступный контент восстановлены."_s);
    EXPECT_EQ(host->sessionToken, u"restored-token-0123"_s);
}

TEST_F(AccountRecoveryTest, RestoreFailuresAllGoThroughTheAuthTexts)
{
    service.enqueue("POST", u"/api"_s + kRestore, ScriptedResponse::json(400, R"({"detail":"MFA_REQUIRED now"})"));
    EXPECT_EQ(blockingWait(recovery().confirmAccountRestore(u"p"_s, u"a@b.c"_s, u"123456"_s, {}, {}, {})),
              EmailAuthOutcome::mfaRequired);
    service.enqueue("POST", u"/api"_s + kRestore, ScriptedResponse::json(410, R"({"detail":"restore_period_expired"})"));
    EXPECT_EQ(blockingWait(recovery().confirmAccountRestore(u"p"_s, u"a@b.c"_s, u"123456"_s, {}, {}, {})),
              EmailAuthOutcome::failed);
    EXPECT_EQ(host->authMessage, u"Период восстановления аккаунта истёк."_s);
    EXPECT_EQ(host->error(), u"TolvaneApiException(410): restore_period_expired"_s);

    service.enqueue("POST", u"/api"_s + kRestoreCode, ScriptedResponse::cutMidBody(R"({"ok":true})", 1));
    EXPECT_FALSE(blockingWait(recovery().requestAccountRestoreCode(u"a@b.c"_s)));
    EXPECT_EQ(host->authMessage, u"Нет соединения с Vesk. Проверьте интернет и повторите."_s);
    service.enqueue("POST", u"/api"_s + kRestoreCode, ScriptedResponse::json(200, R"({})"));
    EXPECT_TRUE(blockingWait(recovery().requestAccountRestoreCode(u" A@B.C"_s)));
    EXPECT_EQ(host->authMessage, u"Если восстановление доступно, код отправлен на почту."_s);
    // A step that went through clears the failure text of the one before.
    EXPECT_EQ(host->error(), std::nullopt);
    EXPECT_EQ(bodyOf(kRestoreCode, 1), (JsonObject{{u"email"_s, u"a@b.c"_s}}));
}

TEST_F(AccountRecoveryTest, PasswordResetAnswers)
{
    struct Case {
        const char* name;
        int status;
        QByteArray answer;
        EmailAuthOutcome outcome;
        const char16_t* message;
    };
    const Case cases[] = {
        {"registration", 200, R"({"registration_required":true,"registration_session":" reg-5 "})",
         EmailAuthOutcome::registrationRequired, u""},
        {"registration without session", 200, R"({"registration_required":true,"registration_session":""})",
         EmailAuthOutcome::failed, u"Не удалось продолжить регистрацию. Запросите новый код."},
        {"mfa", 200, R"({"mfa_required":true})", EmailAuthOutcome::mfaRequired,
         u"Введите код из приложения-аутентификатора или резервный код."},
        {"error field wins", 400, R"({"error":"code_expired","detail":"Something else"})", EmailAuthOutcome::failed,
         u"Код устарел. Запросите новый."},
        {"signed in", 200, R"({"access":"reset-access-token"})", EmailAuthOutcome::signedIn,
         u"Пароль изменен. Остальные сессии завершены."},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.enqueue("POST", u"/api"_s + kReset, ScriptedResponse::json(c.status, c.answer));
        EXPECT_EQ(blockingWait(recovery().confirmPasswordReset(u"123 456"_s, u" A@B.C"_s, QString(), kTwelve, kTwelve)),
                  c.outcome);
        EXPECT_EQ(host->authMessage, QString::fromUtf16(c.message));
        const JsonObject body = bodyOf(kReset, sent++);
        EXPECT_EQ(body.value(u"resume_registration"), JsonValue(true));
        EXPECT_EQ(body.value(u"code").toString(), u"123456"_s);
        EXPECT_FALSE(body.contains(u"mfa_code"));
        if (c.outcome == EmailAuthOutcome::registrationRequired) {
            EXPECT_EQ(host->flow.registrationSession, u"reg-5"_s);
            EXPECT_EQ(host->flow.registrationEmail, u"a@b.c"_s);
        }
    }
    EXPECT_EQ(host->authScheme, u"Bearer"_s);
    // The sign-in ended the registration the reset had started.
    EXPECT_EQ(host->flow.registrationEmail, std::nullopt);

    service.enqueue("POST", u"/api"_s + kResetCode, ScriptedResponse::json(404, R"({"detail":"Not found."})"));
    EXPECT_FALSE(blockingWait(recovery().requestPasswordResetCode(u"a@b.c"_s)));
    EXPECT_EQ(host->authMessage, u"Сервис авторизации на сервере недоступен. Проверьте деплой API."_s);
    service.enqueue("POST", u"/api"_s + kResetCode, ScriptedResponse::json(200, R"({})"));
    EXPECT_TRUE(blockingWait(recovery().requestPasswordResetCode(u"a@b.c"_s)));
    EXPECT_EQ(host->authMessage, u"Если аккаунт найден, код отправлен. Проверьте почту и папку «Спам»."_s);
}

} // namespace
} // namespace vesk
