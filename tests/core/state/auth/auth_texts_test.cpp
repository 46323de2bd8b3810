#include "core/state/auth/account_recovery.h"
#include "core/state/auth/app_state_auth.h"
#include "core/state/auth/auth_device_metadata.h"
#include "core/state/auth/auth_display_stage.h"
#include "core/state/auth/friendly_auth_error.h"
#include "core/state/auth/restore_date_text.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

TEST(FriendlyAuthError, RowsMatchInOrderAndTheFallbackHidesTechnicalText)
{
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"network_timeout", u"Сервер отвечает слишком долго. Проверьте интернет и повторите."},
        {u"Request TIMED OUT", u"Сервер отвечает слишком долго. Проверьте интернет и повторите."},
        {u"SocketException: refused", u"Нет соединения с Vesk. Проверьте интернет и повторите."},
        {u"connection reset by peer", u"Нет соединения с Vesk. Проверьте интернет и повторите."},
        {u"Given token not valid for any token type", u"Сессия устарела. Войдите заново."},
        {u"token_not_valid", u"Сессия устарела. Войдите заново."},
        {u"HTTP 404", u"Сервис авторизации на сервере недоступен. Проверьте деплой API."},
        {u"html_response", u"Сервис авторизации на сервере недоступен. Проверьте деплой API."},
        {u"http 503", u"Сервер Vesk временно недоступен. Попробуйте позже."},
        {u"invalid_credentials", u"Пароль неверный. Проверьте его или восстановите пароль."},
        {u"  Invalid Password  ", u"Пароль неверный. Проверьте его или восстановите пароль."},
        {u"account_restore_required", u"Аккаунт ожидает удаления. Откройте восстановление удалённого аккаунта."},
        {u"invalid_restore_request", u"Запрос восстановления недействителен или уже использован."},
        {u"restore_period_expired", u"Период восстановления аккаунта истёк."},
        {u"password_or_new_password_required", u"Введите прежний пароль или задайте новый пароль два раза."},
        // Moved above the row whose pattern it contains.
        {u"verified_email_required", u"Сначала подтвердите основную почту аккаунта."},
        {u"email_required", u"Введите email."},
        {u"login_required", u"Введите email."},
        {u"invalid email", u"Проверьте формат email."},
        {u"email_taken", u"Этот email уже зарегистрирован."},
        {u"name_required", u"Укажите имя."},
        {u"password_confirm_required", u"Повторите пароль."},
        {u"password_mismatch", u"Пароли не совпадают."},
        {u"password_required", u"Введите пароль."},
        {u"weak_password", u"Пароль слишком простой. Используйте длинную уникальную фразу."},
        {u"too_many_requests", u"Слишком много попыток. Попробуйте позже."},
        {u"email_send_failed", u"Не удалось отправить письмо. Попробуйте позже."},
        {u"fresh_totp_required", u"Введите новый 6-значный код из приложения-аутентификатора."},
        {u"invalid_mfa_code", u"Введите новый 6-значный код из приложения-аутентификатора."},
        {u"mfa_service_unavailable", u"Проверка двухфакторного кода временно недоступна."},
        {u"invalid_username", u"Этот username недоступен."},
        {u"legal_acceptance_required", u"Примите условия использования и политику конфиденциальности."},
        {u"invalid_registration_session", u"Сессия регистрации истекла. Запросите код еще раз."},
        {u"mfa_required", u"Введите код из приложения-аутентификатора."},
        {u"Invalid code or email", u"Проверьте код из последнего письма. Если он не подходит, запросите новый."},
        {u"invalid_code", u"Проверьте код из последнего письма. Если он не подходит, запросите новый."},
        {u"code_expired", u"Код устарел. Запросите новый."},
        {u"code_not_found", u"Код не найден. Запросите новый."},
        {u"Failed to send email code", u"Не удалось отправить письмо. Попробуйте позже."},
        {u"email_auth_disabled", u"Email-вход пока отключен на сервере."},
        {u"email_registration_disabled", u"Регистрация по email пока отключена на сервере."},
        // The fallback: a plain sentence stays, technical text does not.
        {u"  Аккаунт заблокирован.  ", u"Аккаунт заблокирован."},
        {u"", u"Не удалось выполнить авторизацию."},
        {u"TolvaneApiException(500): some_internal_code", u"Не удалось выполнить авторизацию."},
        {u"{\"error\":\"boom\"}", u"Не удалось выполнить авторизацию."},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(friendlyAuthError(text), QString::fromUtf16(c.expected));
    }
}

TEST(AuthTexts, StageNamesDeviceLabelsAndDates)
{
    QStringList names;
    for (const AuthDisplayStage stage : kAuthDisplayStages) {
        names.append(authDisplayStageName(stage));
    }
    EXPECT_EQ(names, (QStringList{
                         u"email_entry"_s, u"email_code_entry"_s, u"password_entry"_s, u"mfa_entry"_s,
                         u"registration_form"_s, u"registration_documents_unavailable"_s, u"legal_confirmation"_s,
                         u"password_recovery"_s, u"password_recovery_code"_s, u"password_recovery_mfa"_s,
                         u"profile_unavailable"_s, u"feed_ready"_s, u"feed_unavailable"_s,
                     }));

    const std::pair<const char16_t*, const char16_t*> labels[] = {
        {u"android", u"Vesk для Android"}, {u"ios", u"Vesk для iPhone"},   {u" Windows ", u"Vesk для Windows"},
        {u"macos", u"Vesk для macOS"},     {u"linux", u"Vesk для Linux"}, {u"fuchsia", u"Vesk"},
    };
    for (const auto& [platform, label] : labels) {
        EXPECT_EQ(authDeviceLabelFor(QStringView(platform)), QString::fromUtf16(label));
    }
    const JsonObject metadata = authDeviceMetadata();
    EXPECT_EQ(metadata.keys(), (QStringList{u"platform"_s, u"device_label"_s}));
    EXPECT_EQ(metadata.value(u"platform").toString(), u"windows"_s);
    EXPECT_EQ(metadata.value(u"device_label").toString(), u"Vesk для Windows"_s);

    EXPECT_EQ(AppStateAuth::birthDateText(QDate(987, 3, 4)), u"0987-03-04"_s);
    EXPECT_EQ(AppStateAuth::birthDateText(QDate(2001, 12, 31)), u"2001-12-31"_s);
    EXPECT_EQ(AppStateAuth::legalDocumentSlugs().size(), 7);

    const std::optional<Instant> local = readRestoreUntil(JsonValue(u"2025-03-05T10:00:00"_s));
    ASSERT_TRUE(local);
    EXPECT_EQ(restoreDateText(*local), u"05.03.2025."_s);
    EXPECT_FALSE(readRestoreUntil(JsonValue(u"soon"_s)));
    EXPECT_FALSE(readRestoreUntil(JsonValue()));

    EXPECT_EQ(AccountRecovery::codeDigits(u" 12-34 5 6 "), u"123456"_s);
    EXPECT_EQ(AccountRecovery::codeDigits(u"١٢٣"), QString());
}

} // namespace
} // namespace vesk
