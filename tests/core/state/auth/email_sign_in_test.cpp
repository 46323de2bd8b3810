#include "tests/core/state/auth/auth_service_fixture.h"

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedResponse;

const QString kSendCode = u"/auth/email/send-code/"_s;
const QString kConfirm = u"/auth/email/confirm/"_s;
const QString kComplete = u"/auth/email/complete-registration/"_s;

JsonObject allDocuments(const QString& except = {})
{
    JsonObject versions;
    for (const QString& slug : AppStateAuth::legalDocumentSlugs()) {
        if (slug != except) {
            versions.insert(slug, u"2024-1"_s);
        }
    }
    return versions;
}

class EmailSignInTest : public test::AuthServiceTest {};

TEST_F(EmailSignInTest, CodeRequestSendsTheNormalisedAddressAndMapsFailures)
{
    service.enqueue("POST", u"/api"_s + kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
    host->flow.registrationSession = u"old"_s;
    EXPECT_TRUE(blockingWait(auth->requestEmailCode(u"  Mixed@Example.COM "_s)));
    EXPECT_EQ(bodyOf(kSendCode), (JsonObject{{u"email"_s, u"mixed@example.com"_s}}));
    EXPECT_EQ(host->authMessage, u"Код отправлен."_s);
    EXPECT_EQ(host->flow.registrationSession, std::nullopt);
    EXPECT_EQ(host->flow.registrationEmail, u"mixed@example.com"_s);

    service.enqueue("POST", u"/api"_s + kSendCode, ScriptedResponse::json(429, R"({"error":"too_many_requests"})"));
    EXPECT_FALSE(blockingWait(auth->requestEmailCode(u"a@b.c"_s)));
    EXPECT_EQ(host->authMessage, u"Слишком много попыток. Попробуйте позже."_s);
    EXPECT_EQ(host->error(), u"TolvaneApiException(429): too_many_requests"_s);

    // A connection cut mid-answer reaches the mapping as the client's network code.
    service.enqueue("POST", u"/api"_s + kSendCode, ScriptedResponse::cutMidBody(R"({"ok":true})", 2));
    EXPECT_FALSE(blockingWait(auth->requestEmailCode(u"a@b.c"_s)));
    EXPECT_EQ(host->authMessage, u"Нет соединения с Vesk. Проверьте интернет и повторите."_s);
    EXPECT_EQ(host->error(), u"TolvaneApiException(0): network_error"_s);

    const int before = int(service.requests().size());
    EXPECT_FALSE(blockingWait(auth->requestEmailCode(u"   "_s)));
    EXPECT_EQ(host->authMessage, u"Введите email."_s);
    EXPECT_EQ(service.requests().size(), before);
}

TEST_F(EmailSignInTest, ConfirmationAnswersLeadToTheirSteps)
{
    struct Case {
        const char* name;
        QByteArray answer;
        EmailAuthOutcome outcome;
        const char16_t* message;
    };
    const Case cases[] = {
        {"password", R"({"password_required":true})", EmailAuthOutcome::passwordRequired, u"Введите пароль аккаунта."},
        {"mfa", R"({"mfa_required":true})", EmailAuthOutcome::mfaRequired,
         u"Введите код из приложения-аутентификатора."},
        {"registration", R"({"registration_required":true,"registration_session":" reg-1 "})",
         EmailAuthOutcome::registrationRequired, u"Почта подтверждена. Заполните профиль."},
        {"registration without session", R"({"registration_required":true,"registration_session":""})",
         EmailAuthOutcome::failed, u"Не удалось продолжить регистрацию. Запросите новый код."},
        {"no token", R"({"ok":true})", EmailAuthOutcome::failed, u"Не удалось завершить вход. Попробуйте ещё раз."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.enqueue("POST", u"/api"_s + kConfirm, ScriptedResponse::json(200, c.answer));
        const EmailAuthOutcome outcome = blockingWait(auth->confirmEmailCode(u" 123456 "_s, u" A@B.C "_s));
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(host->authMessage, QString::fromUtf16(c.message));
    }
    EXPECT_EQ(host->flow.registrationEmail, u"a@b.c"_s);
    EXPECT_EQ(host->persisted.size(), 0);
    const JsonObject body = bodyOf(kConfirm);
    EXPECT_EQ(body.keys(), (QStringList{u"email"_s, u"code"_s, u"platform"_s, u"device_label"_s}));
    EXPECT_EQ(body.value(u"code").toString(), u"123456"_s);

    // A password as typed (spaces kept) and a trimmed two-factor code.
    service.enqueue("POST", u"/api"_s + kConfirm, ScriptedResponse::json(200, R"({"mfa_required":true})"));
    (void)blockingWait(auth->confirmEmailCode(u"1"_s, u"a@b.c"_s, u" pass word "_s, u" 654321 "_s));
    const JsonObject withSecrets = bodyOf(kConfirm, 5);
    EXPECT_EQ(withSecrets.keys(),
              (QStringList{u"email"_s, u"code"_s, u"platform"_s, u"device_label"_s, u"password"_s, u"mfa_code"_s}));
    EXPECT_EQ(withSecrets.value(u"password").toString(), u" pass word "_s);
    EXPECT_EQ(withSecrets.value(u"mfa_code").toString(), u"654321"_s);

    const int before = int(service.requests().size());
    EXPECT_EQ(blockingWait(auth->confirmEmailCode(u" "_s, u"a@b.c"_s)), EmailAuthOutcome::failed);
    EXPECT_EQ(host->authMessage, u"Введите код из письма."_s);
    EXPECT_EQ(blockingWait(auth->confirmEmailCode(u"1"_s, u""_s)), EmailAuthOutcome::failed);
    EXPECT_EQ(host->authMessage, u"Введите email."_s);
    EXPECT_EQ(service.requests().size(), before);
}

TEST_F(EmailSignInTest, ADeletedAccountOffersItsRestore)
{
    struct Case {
        const char* name;
        QByteArray body;
        EmailAuthOutcome outcome;
        const char16_t* message;
        bool hasDate;
    };
    const Case cases[] = {
        {"restorable without date", R"({"detail":"account_restore_required","restore_available":true})",
         EmailAuthOutcome::accountRestoreRequired, u"Аккаунт был удалён, но его ещё можно восстановить.", false},
        {"restorable with date",
         R"({"detail":"Account_Restore_Required","restore_available":true,"restore_until":"2031-07-09T12:00:00"})",
         EmailAuthOutcome::accountRestoreRequired, u"Аккаунт был удалён. Восстановление доступно до 09.07.2031.", true},
        {"truthy text is not true", R"({"detail":"account_restore_required","restore_available":"true"})",
         EmailAuthOutcome::failed, u"Срок восстановления удалённого аккаунта истёк.", false},
        {"expired", R"({"detail":"account_restore_required","restore_available":false})", EmailAuthOutcome::failed,
         u"Срок восстановления удалённого аккаунта истёк.", false},
        {"other code", R"({"error":"invalid_code","detail":"Wrong"})", EmailAuthOutcome::failed,
         u"Проверьте код из последнего письма. Если он не подходит, запросите новый.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.enqueue("POST", u"/api"_s + kConfirm, ScriptedResponse::json(403, c.body));
        EXPECT_EQ(blockingWait(auth->confirmEmailCode(u"111111"_s, u"a@b.c"_s)), c.outcome);
        EXPECT_EQ(host->authMessage, QString::fromUtf16(c.message));
        EXPECT_TRUE(host->error() && host->error()->startsWith(u"TolvaneApiException(403)"_s));
        if (QByteArrayView(c.name).startsWith("restorable") || QByteArrayView(c.name) == "expired") {
            EXPECT_EQ(host->flow.accountRestoreUntil.has_value(), c.hasDate);
        }
    }
}

TEST_F(EmailSignInTest, ProfileCompletionChecksLocallyBeforeAnyRequest)
{
    host->flow.registrationSession = u"reg-1"_s;
    host->flow.registrationEmail = u"a@b.c"_s;
    struct Case {
        const char* name;
        QString email;
        JsonObject versions;
        bool terms;
        bool consent;
        QString name_;
        QString username;
        const char16_t* message;
    };
    const Case cases[] = {
        {"terms", u"a@b.c"_s, allDocuments(), false, true, u"N"_s, u"u"_s, u"Примите правила и условия."},
        {"consent", u"a@b.c"_s, allDocuments(), true, false, u"N"_s, u"u"_s,
         u"Подтвердите согласие на обработку персональных данных."},
        {"documents", u"a@b.c"_s, allDocuments(u"prohibited-content"_s), true, true, u"N"_s, u"u"_s,
         u"Не удалось загрузить действующие документы. Обновите список."},
        {"email", u" "_s, allDocuments(), true, true, u"N"_s, u"u"_s, u"Введите email."},
        {"name", u"A@B.C"_s, allDocuments(), true, true, u"  "_s, u"u"_s, u"Укажите имя."},
        {"username", u"a@b.c"_s, allDocuments(), true, true, u"N"_s, u" "_s, u"Укажите username."},
        {"other email", u"x@b.c"_s, allDocuments(), true, true, u"N"_s, u"u"_s,
         u"Сессия регистрации истекла. Запросите код еще раз."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(blockingWait(auth->completeEmailProfile(QDate(2000, 1, 2), c.email, c.versions, c.terms, c.name_,
                                                             QString(), c.consent, c.username)));
        EXPECT_EQ(host->authMessage, QString::fromUtf16(c.message));
    }
    // The mismatching address dropped the session.
    EXPECT_EQ(host->flow.registrationSession, std::nullopt);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(EmailSignInTest, ProfileCompletionFailuresOfTheService)
{
    struct Case {
        QByteArray error;
        bool sessionDropped;
        bool outdated;
        const char16_t* message;
    };
    const Case cases[] = {
        {"legal_document_version_mismatch", false, true,
         u"Редакции документов обновились. Прочитайте их и подтвердите снова."},
        {"invalid_registration_session", true, false, u"Сессия регистрации истекла. Запросите код еще раз."},
        {"email_taken", true, false, u"Этот email уже зарегистрирован."},
        {"invalid_username", false, false, u"Этот username недоступен."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        host->flow.registrationSession = u"reg-1"_s;
        host->flow.registrationEmail = u"a@b.c"_s;
        service.enqueue("POST", u"/api"_s + kComplete,
                        ScriptedResponse::json(400, R"({"error":")" + c.error + R"(","detail":"Bad request"})"));
        EXPECT_FALSE(blockingWait(auth->completeEmailProfile(QDate(2000, 1, 2), u"a@b.c"_s, allDocuments(), true,
                                                             u"Name"_s, QString(), true, u"user"_s)));
        EXPECT_EQ(host->authMessage, QString::fromUtf16(c.message));
        EXPECT_EQ(!host->flow.registrationSession.has_value(), c.sessionDropped);
        EXPECT_EQ(auth->legalDocumentsOutdated(), c.outdated);
    }
}

TEST_F(EmailSignInTest, RegistrationEndsInASignedInAccount)
{
    host->flow.registrationSession = u"reg-1"_s;
    host->flow.registrationEmail = u"new@b.c"_s;
    service.enqueue("POST", u"/api"_s + kComplete,
                    ScriptedResponse::json(201, R"({"data":{"token":"registered-token-0123"},"session_id":"s-9"})"));
    EXPECT_TRUE(blockingWait(auth->completeEmailProfile(QDate(1999, 9, 8), u" New@B.C"_s, allDocuments(), true,
                                                        u" Новый "_s, u"Secret phrase 1"_s, true, u" newbie "_s)));
    const JsonObject body = bodyOf(kComplete);
    EXPECT_EQ(body.keys(), (QStringList{u"name"_s, u"username"_s, u"birth_date"_s, u"registration_session"_s,
                                        u"password"_s, u"password_confirm"_s, u"email"_s, u"accept_terms"_s,
                                        u"accept_documents"_s, u"accept_personal_data"_s,
                                        u"legal_acceptance_ui_version"_s, u"legal_document_versions"_s,
                                        u"legal_source"_s, u"platform"_s, u"device_label"_s}));
    EXPECT_EQ(body.value(u"name").toString(), u"Новый"_s);
    EXPECT_EQ(body.value(u"birth_date").toString(), u"1999-09-08"_s);
    EXPECT_EQ(body.value(u"password_confirm").toString(), u"Secret phrase 1"_s);
    EXPECT_EQ(body.value(u"legal_acceptance_ui_version").toInt(), 2);
    EXPECT_EQ(body.value(u"legal_document_versions").toObject(), allDocuments());
    EXPECT_EQ(body.value(u"legal_source").toString(), u"registration"_s);
    EXPECT_EQ(host->sessionToken, u"registered-token-0123"_s);
    EXPECT_EQ(host->authScheme, u"Token"_s);
    EXPECT_EQ(host->sessionId, u"s-9"_s);
    EXPECT_EQ(host->authMessage, u"Аккаунт создан."_s);
    EXPECT_EQ(host->flow.registrationSession, std::nullopt);
    EXPECT_EQ(host->flow.registrationEmail, std::nullopt);

    // Without a password neither password key is sent.
    host->flow.registrationSession = u"reg-2"_s;
    host->flow.registrationEmail = u"new@b.c"_s;
    service.enqueue("POST", u"/api"_s + kComplete, ScriptedResponse::json(201, R"({"token":"registered-token-0123"})"));
    EXPECT_TRUE(blockingWait(auth->completeEmailProfile(QDate(1999, 9, 8), u"new@b.c"_s, allDocuments(), true, u"N"_s,
                                                        QString(), true, u"u"_s)));
    EXPECT_FALSE(bodyOf(kComplete, 1).contains(u"password"));
    EXPECT_FALSE(bodyOf(kComplete, 1).contains(u"password_confirm"));
}

} // namespace
} // namespace vesk
