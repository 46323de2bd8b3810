#include "core/state/auth/friendly_auth_error.h"

#include "core/api/user_facing_error.h"

#include <initializer_list>

namespace vesk {
namespace {

const char16_t* const kSessionExpired = u"Сессия устарела. Войдите заново.";

struct Row {
    std::initializer_list<const char16_t*> patterns;
    const char16_t* text;
    // Matches also when the whole text equals it.
    const char16_t* whole = nullptr;
};

// In the order the rows are tried. "verified_email_required" sits right
// above the "email_required" row that contains it, or it could never match.
const Row kRows[] = {
    {{u"network_timeout", u"timeout", u"timed out"}, u"Сервер отвечает слишком долго. Проверьте интернет и повторите."},
    {{u"network_error", u"socketexception", u"connection reset", u"connection closed", u"failed host lookup"},
     u"Нет соединения с Vesk. Проверьте интернет и повторите."},
    {{u"given token not valid", u"not valid for any token type", u"token_not_valid", u"invalid token"}, kSessionExpired},
    {{u"html_response", u"http 404", u"not found"}, u"Сервис авторизации на сервере недоступен. Проверьте деплой API."},
    {{u"http 502", u"http 503", u"http 504"}, u"Сервер Vesk временно недоступен. Попробуйте позже."},
    {{u"invalid_credentials"}, u"Пароль неверный. Проверьте его или восстановите пароль.", u"invalid password"},
    {{u"account_restore_required"}, u"Аккаунт ожидает удаления. Откройте восстановление удалённого аккаунта."},
    {{u"invalid_restore_request"}, u"Запрос восстановления недействителен или уже использован."},
    {{u"restore_period_expired"}, u"Период восстановления аккаунта истёк."},
    {{u"password_or_new_password_required"}, u"Введите прежний пароль или задайте новый пароль два раза."},
    {{u"verified_email_required"}, u"Сначала подтвердите основную почту аккаунта."},
    {{u"login_required", u"email_required"}, u"Введите email."},
    {{u"invalid_email", u"invalid email"}, u"Проверьте формат email."},
    {{u"email_taken"}, u"Этот email уже зарегистрирован."},
    {{u"name_required"}, u"Укажите имя."},
    {{u"password_confirm_required"}, u"Повторите пароль."},
    {{u"password_mismatch"}, u"Пароли не совпадают."},
    {{u"password_required"}, u"Введите пароль."},
    {{u"weak_password"}, u"Пароль слишком простой. Используйте длинную уникальную фразу."},
    {{u"too_many_requests"}, u"Слишком много попыток. Попробуйте позже."},
    {{u"email_send_failed"}, u"Не удалось отправить письмо. Попробуйте позже."},
    {{u"fresh_totp_required", u"invalid_mfa_code"}, u"Введите новый 6-значный код из приложения-аутентификатора."},
    {{u"mfa_service_unavailable"}, u"Проверка двухфакторного кода временно недоступна."},
    {{u"invalid_username"}, u"Этот username недоступен."},
    {{u"legal_acceptance_required"}, u"Примите условия использования и политику конфиденциальности."},
    {{u"invalid_registration_session"}, u"Сессия регистрации истекла. Запросите код еще раз."},
    {{u"mfa_required"}, u"Введите код из приложения-аутентификатора."},
    {{u"invalid_code", u"invalid code or email"},
     u"Проверьте код из последнего письма. Если он не подходит, запросите новый."},
    {{u"code_expired"}, u"Код устарел. Запросите новый."},
    {{u"code_not_found"}, u"Код не найден. Запросите новый."},
    {{u"failed to send email code"}, u"Не удалось отправить письмо. Попробуйте позже."},
    {{u"email_login_disabled", u"email_auth_disabled"}, u"Email-вход пока отключен на сервере."},
    {{u"email_registration_disabled"}, u"Регистрация по email пока отключена на сервере."},
};

} // namespace

QString friendlyAuthError(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString key = trimmed.toLower();
    for (const Row& row : kRows) {
        if (row.whole && key == QStringView(row.whole)) {
            return QString::fromUtf16(row.text);
        }
        for (const char16_t* pattern : row.patterns) {
            if (key.contains(QStringView(pattern))) {
                return QString::fromUtf16(row.text);
            }
        }
    }
    return userFacingErrorText(trimmed, QStringLiteral("Не удалось выполнить авторизацию."));
}

QString sessionExpiredMessage()
{
    return QString::fromUtf16(kSessionExpired);
}

} // namespace vesk
