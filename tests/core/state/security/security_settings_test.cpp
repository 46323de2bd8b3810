#include "core/state/security/friendly_security_error.h"
#include "tests/core/state/security/security_service_fixture.h"
#include "tests/support/wait_until.h"

namespace vesk {
namespace {

using namespace Qt::StringLiterals;
using test::ScriptedResponse;

const QString kSecurity = u"/auth/security/"_s;
const QString kPassword = u"/auth/security/password/"_s;
const QString kDeletion = u"/auth/account/deletion/"_s;
const QString kFriends = u"/social/close-friends/"_s;

class SecuritySettingsTest : public test::SecurityServiceTest {};

TEST_F(SecuritySettingsTest, ASnapshotThatRacedAPrivacyEditKeepsTheEdit)
{
    service.enqueue("GET", u"/api"_s + kSecurity,
                    ScriptedResponse::held(ScriptedResponse::json(
                        200, R"({"password_enabled":true,"sessions":[{"id":"s1"}],
                                 "blocked":{"users":[{"id":"9","username":"x"}]},
                                 "privacy":{"message_privacy":"everyone"}})")));
    service.enqueue("PATCH", u"/api"_s + kSecurity,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"privacy":{"message_privacy":"nobody"}})")));
    QCoro::Task<void> load = security->loadSecuritySnapshot();
    ASSERT_TRUE(service.waitForHeld(1));
    const PrivacySettings edited = security->securitySnapshot().privacy().copyWith({.messagePrivacy = u"nobody"_s});
    QCoro::Task<bool> edit = security->privacy().updatePrivacy(edited);
    ASSERT_TRUE(service.waitForHeld(2));
    service.releaseHeld();
    blockingWait(std::move(load));
    const AccountSecuritySnapshot& snapshot = security->securitySnapshot();
    EXPECT_EQ(snapshot.privacy().messagePrivacy(), u"nobody"_s);
    EXPECT_TRUE(snapshot.passwordEnabled());
    EXPECT_EQ(snapshot.sessions().size(), 1u);
    EXPECT_EQ(snapshot.blockedUsers().size(), 1u);
    EXPECT_TRUE(blockingWait(std::move(edit)));

    // With no edit in between, the answer's privacy is taken.
    service.enqueue("GET", u"/api"_s + kSecurity,
                    ScriptedResponse::json(200, R"({"privacy":{"message_privacy":"followers"}})"));
    host->message = u"Не удалось загрузить настройки безопасности."_s;
    blockingWait(security->loadSecuritySnapshot());
    EXPECT_EQ(security->securitySnapshot().privacy().messagePrivacy(), u"followers"_s);
    EXPECT_EQ(host->message, QString());
}

TEST_F(SecuritySettingsTest, NothingIsSentWithoutASignedInUser)
{
    host->sessionToken.reset();
    EXPECT_FALSE(blockingWait(security->revokeSession(u"s1"_s)));
    EXPECT_FALSE(blockingWait(security->updateRecoveryEmail(u"r@b.c"_s)));
    EXPECT_FALSE(blockingWait(security->password().updateAccountPassword(u"p"_s, {}, {.newPassword = u"x"_s})));
    EXPECT_FALSE(blockingWait(security->deletion().requestAccountDeletion(u"УДАЛИТЬ"_s, {}, u"123456"_s, {}, {})));
    EXPECT_FALSE(blockingWait(security->closeFriends().addCloseFriend(u"a"_s)));
    EXPECT_FALSE(blockingWait(security->privacy().updatePrivacy(PrivacySettings())));
    blockingWait(security->loadSecurity());
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_EQ(host->emits, 0);
}

TEST_F(SecuritySettingsTest, SessionsAreEndedByAnEncodedPath)
{
    service.on("DELETE", u"/api/auth/security/sessions/*"_s,
               [](const test::RecordedRequest&) { return ScriptedResponse::json(200, R"({})"); });
    service.on("GET", u"/api"_s + kSecurity, [](const test::RecordedRequest&) {
        return ScriptedResponse::json(200, R"({"sessions":[]})");
    });
    EXPECT_TRUE(blockingWait(security->revokeSession(u"a/b?c"_s)));
    EXPECT_EQ(host->message, u"Сессия завершена."_s);
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].rawPath, QByteArray("/api/auth/security/sessions/a%2Fb%3Fc/"));
    // Blank, "." and ".." never reach a request.
    for (const QString& id : {u"  "_s, u"."_s, u".."_s}) {
        EXPECT_FALSE(blockingWait(security->revokeSession(id)));
    }
    EXPECT_EQ(service.requests().size(), 2);
}

TEST_F(SecuritySettingsTest, RecoveryEmail)
{
    service.enqueue("PATCH", u"/api"_s + kSecurity, ScriptedResponse::json(200, R"({"recovery_email":""})"));
    EXPECT_TRUE(blockingWait(security->updateRecoveryEmail(u"  "_s)));
    EXPECT_EQ(host->message, u"Резервная почта удалена."_s);
    EXPECT_EQ(bodyOf(requestsTo(u"PATCH"_s, kSecurity)[0]), (JsonObject{{u"recovery_email"_s, u""_s}}));

    service.enqueue("PATCH", u"/api"_s + kSecurity,
                    ScriptedResponse::json(200, R"({"recovery_email":"r@b.c","recovery_email_verified":false})"));
    EXPECT_TRUE(blockingWait(security->updateRecoveryEmail(u" R@B.C "_s)));
    EXPECT_EQ(host->message, u"Резервная почта сохранена. Отправьте код подтверждения."_s);
    EXPECT_EQ(bodyOf(requestsTo(u"PATCH"_s, kSecurity)[1]).value(u"recovery_email").toString(), u"r@b.c"_s);

    service.enqueue("POST", u"/api/auth/security/recovery-email/send-code/"_s,
                    ScriptedResponse::json(200, R"({"security":{"recovery_email":"r@b.c","mfa_enabled":true}})"));
    EXPECT_TRUE(blockingWait(security->sendRecoveryEmailCode()));
    EXPECT_EQ(host->message, u"Код отправлен на резервную почту."_s);
    EXPECT_TRUE(security->securitySnapshot().mfaEnabled());

    EXPECT_FALSE(blockingWait(security->verifyRecoveryEmailCode(u"12 345"_s)));
    EXPECT_EQ(host->message, u"Введите 6 цифр из письма."_s);
    service.enqueue("POST", u"/api/auth/security/recovery-email/verify/"_s,
                    ScriptedResponse::json(400, R"({"error":"invalid_code"})"));
    EXPECT_FALSE(blockingWait(security->verifyRecoveryEmailCode(u"123-456"_s)));
    EXPECT_EQ(host->message, u"Код из письма неверный."_s);
    EXPECT_EQ(host->error(), u"TolvaneApiException(400): invalid_code"_s);
    EXPECT_EQ(security->securitySnapshot().recoveryEmail(), u"r@b.c"_s);

    security->setSecuritySnapshot(AccountSecuritySnapshot());
    EXPECT_FALSE(blockingWait(security->sendRecoveryEmailCode()));
    EXPECT_EQ(host->message, u"Сначала сохраните резервную почту."_s);
}

TEST_F(SecuritySettingsTest, PasswordRules)
{
    const QString twelve = u"twelve chars"_s;
    EXPECT_FALSE(blockingWait(security->password().updateAccountPassword({}, {}, {.newPassword = u"eleven char"_s})));
    EXPECT_EQ(host->message, u"Пароль должен быть не короче 12 символов."_s);
    EXPECT_FALSE(blockingWait(security->password().updateAccountPassword({}, {}, {.newPassword = twelve})));
    EXPECT_EQ(host->message, u"Повторите новый пароль."_s);
    EXPECT_FALSE(blockingWait(
        security->password().updateAccountPassword({}, {}, {.newPassword = twelve, .newPasswordConfirm = u"x"_s})));
    EXPECT_EQ(host->message, u"Пароли не совпадают."_s);

    // A first password carries the e-mailed code.
    service.on("POST", u"/api"_s + kPassword,
               [](const test::RecordedRequest&) { return ScriptedResponse::json(200, R"({"password_enabled":true})"); });
    service.on("DELETE", u"/api"_s + kPassword,
               [](const test::RecordedRequest&) { return ScriptedResponse::json(200, R"({"password_enabled":false})"); });
    EXPECT_TRUE(blockingWait(security->password().updateAccountPassword(
        {}, u" 123456 "_s, {.emailCode = u"777000"_s, .newPassword = twelve, .newPasswordConfirm = twelve})));
    EXPECT_EQ(host->message, u"Пароль аккаунта включен."_s);
    EXPECT_EQ(bodyOf(requestsTo(u"POST"_s, kPassword)[0]).keys(),
              (QStringList{u"new_password"_s, u"password_confirm"_s, u"email_code"_s, u"mfa_code"_s}));
    EXPECT_EQ(bodyOf(requestsTo(u"POST"_s, kPassword)[0]).value(u"mfa_code").toString(), u"123456"_s);
    EXPECT_TRUE(security->securitySnapshot().passwordEnabled());

    // Changing it needs the current one and sends no code.
    EXPECT_FALSE(blockingWait(security->password().updateAccountPassword(
        {}, {}, {.emailCode = u"1"_s, .newPassword = twelve, .newPasswordConfirm = twelve})));
    EXPECT_EQ(host->message, u"Введите текущий пароль."_s);
    EXPECT_FALSE(blockingWait(security->password().sendPasswordSetupCode()));
    EXPECT_TRUE(blockingWait(security->password().updateAccountPassword(
        u"old one"_s, {}, {.emailCode = u"1"_s, .newPassword = twelve, .newPasswordConfirm = twelve})));
    EXPECT_EQ(bodyOf(requestsTo(u"POST"_s, kPassword)[1]).keys(),
              (QStringList{u"current_password"_s, u"new_password"_s, u"password_confirm"_s}));

    // Removing sends the current password even when it is empty.
    security->setSecuritySnapshot(AccountSecuritySnapshot());
    EXPECT_TRUE(blockingWait(security->password().updateAccountPassword({}, {}, {.remove = true})));
    EXPECT_EQ(host->message, u"Пароль аккаунта отключен."_s);
    EXPECT_EQ(bodyOf(requestsTo(u"DELETE"_s, kPassword)[0]), (JsonObject{{u"current_password"_s, u""_s}}));
}

TEST_F(SecuritySettingsTest, DeletionIsCheckedLocallyAndSignsOut)
{
    security->setSecuritySnapshot(AccountSecuritySnapshot::fromJson(
        parseJson(R"({"password_enabled":true,"mfa_enabled":true})").toObject()));
    struct Case {
        QString word, password, code, mfa;
        const char16_t* message;
    };
    const Case refusals[] = {
        {u"удалить?"_s, u"p"_s, u"123456"_s, u"123456"_s, u"Введите слово УДАЛИТЬ для подтверждения."},
        {u"УДАЛИТЬ"_s, u"p"_s, u"12345"_s, u"123456"_s, u"Введите 6 цифр из письма."},
        {u"УДАЛИТЬ"_s, u""_s, u"123456"_s, u"123456"_s, u"Введите текущий пароль."},
        {u"УДАЛИТЬ"_s, u"p"_s, u"123456"_s, u" 12345 "_s, u"Введите свежий код из приложения-аутентификатора."},
    };
    for (const Case& c : refusals) {
        EXPECT_FALSE(blockingWait(security->deletion().requestAccountDeletion(c.word, c.password, c.code, c.mfa, {})));
        EXPECT_EQ(host->message, QString::fromUtf16(c.message));
    }
    EXPECT_TRUE(service.requests().isEmpty());

    service.enqueue("POST", u"/api"_s + kDeletion, ScriptedResponse::json(200, R"({"scheduled":true})"));
    EXPECT_TRUE(blockingWait(security->deletion().requestAccountDeletion(u" удалить "_s, u"p"_s, u"12 34 56"_s,
                                                                         u"654321"_s, u"  "_s)));
    const JsonObject body = bodyOf(requestsTo(u"POST"_s, kDeletion)[0]);
    EXPECT_EQ(body.keys(), (QStringList{u"confirmation"_s, u"current_password"_s, u"email_code"_s, u"mfa_code"_s}));
    EXPECT_EQ(body.value(u"confirmation").toString(), u"удалить"_s);
    EXPECT_EQ(body.value(u"email_code").toString(), u"123456"_s);
    EXPECT_EQ(host->logouts, 1);
    EXPECT_EQ(host->authMessage, u"Аккаунт отправлен на удаление. Его можно восстановить в течение 30 дней."_s);

    host->sessionToken = u"token-a"_s;
    host->setUserId(u"42"_s);
    security->setSecuritySnapshot(AccountSecuritySnapshot());
    service.enqueue("POST", u"/api"_s + kDeletion,
                    ScriptedResponse::json(200, R"({"restore_until":"2030-01-31T10:00:00"})"));
    EXPECT_TRUE(
        blockingWait(security->deletion().requestAccountDeletion(u"УДАЛИТЬ"_s, {}, u"123456"_s, {}, u" тест "_s)));
    EXPECT_EQ(bodyOf(requestsTo(u"POST"_s, kDeletion)[1]).value(u"reason").toString(), u"тест"_s);
    EXPECT_EQ(bodyOf(requestsTo(u"POST"_s, kDeletion)[1]).value(u"current_password").toString(), u""_s);
    EXPECT_EQ(host->authMessage, u"Аккаунт отправлен на удаление. Восстановление доступно до 31.01.2030."_s);
}

TEST_F(SecuritySettingsTest, CloseFriends)
{
    service.enqueue("GET", u"/api"_s + kFriends,
                    ScriptedResponse::json(200, R"({"results":[{"id":1,"username":"one"},{"id":0,"username":"zero"},
                                                             {"id":2,"username":""},{"id":3,"username":"three"}, 5]})"));
    blockingWait(security->closeFriends().loadCloseFriends());
    ASSERT_EQ(security->closeFriends().entries().size(), 2);
    EXPECT_EQ(security->closeFriends().entries()[0].username(), u"one"_s);
    EXPECT_EQ(security->closeFriends().entries()[1].username(), u"three"_s);

    service.enqueue("POST", u"/api"_s + kFriends, ScriptedResponse::json(201, R"({"item":{"id":3,"username":"three"}})"));
    EXPECT_TRUE(blockingWait(security->closeFriends().addCloseFriend(u" three "_s)));
    ASSERT_EQ(security->closeFriends().entries().size(), 2);
    EXPECT_EQ(security->closeFriends().entries()[0].id(), 3);
    EXPECT_EQ(bodyOf(requestsTo(u"POST"_s, kFriends)[0]), (JsonObject{{u"username"_s, u"three"_s}}));

    service.enqueue("DELETE", u"/api/social/close-friends/1/"_s, ScriptedResponse::json(204, ""));
    EXPECT_TRUE(blockingWait(security->closeFriends().removeCloseFriend(security->closeFriends().entries()[1])));
    ASSERT_EQ(security->closeFriends().entries().size(), 1);
    EXPECT_FALSE(blockingWait(security->closeFriends().removeCloseFriend(CloseFriendInfo())));

    service.enqueue("POST", u"/api"_s + kFriends, ScriptedResponse::json(404, R"({"detail":"user_not_found"})"));
    const QString message = host->message;
    EXPECT_FALSE(blockingWait(security->closeFriends().addCloseFriend(u"ghost"_s)));
    EXPECT_EQ(host->error(), u"TolvaneApiException(404): user_not_found"_s);
    EXPECT_EQ(host->message, message);
}

TEST_F(SecuritySettingsTest, ResultsAfterAnAccountChangeAreDropped)
{
    service.enqueue("PATCH", u"/api"_s + kSecurity,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"recovery_email":"late@b.c"})")));
    QCoro::Task<bool> update = security->updateRecoveryEmail(u"late@b.c"_s);
    ASSERT_TRUE(service.waitForHeld(1));
    host->sessionToken = u"token-b"_s;
    const int emits = host->emits;
    service.releaseHeld();
    EXPECT_FALSE(blockingWait(std::move(update)));
    EXPECT_EQ(security->securitySnapshot().recoveryEmail(), QString());
    EXPECT_EQ(host->emits, emits);
}

TEST(FriendlySecurityError, RowsInOrder)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"invalid_current_password", u"Текущий пароль указан неверно."},
        {u"CURRENT_PASSWORD_REQUIRED", u"Введите текущий пароль."},
        {u"password_required", u"Введите пароль."},
        {u"password_confirm_required", u"Повторите новый пароль."},
        {u"invalid_mfa_code", u"Введите новый 6-значный код из приложения-аутентификатора."},
        {u"invalid_password", u"Пароль не подходит."},
        {u"recovery_email_same_as_primary", u"Укажите другую почту, отличную от основной."},
        {u"TolvaneApiException(400): code_expired", u"Код из письма устарел."},
        {u"account_balance_not_empty", u"Сначала выведите или используйте остаток на балансе."},
        {u"cannot_block_self_vesk", u"Нельзя заблокировать свой веск."},
        {u"TolvaneApiException(500): boom", u"Не удалось сохранить настройки безопасности."},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(friendlySecurityError(QString::fromUtf16(text)), QString::fromUtf16(expected));
    }
}

} // namespace
} // namespace vesk
