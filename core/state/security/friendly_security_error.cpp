#include "core/state/security/friendly_security_error.h"

#include "core/state/auth/auth_failure.h"
#include "core/state/host/state_host.h"

#include <initializer_list>

namespace vesk {
namespace {

struct Row {
    std::initializer_list<const char16_t*> patterns;
    const char16_t* text;
};

// "current_password_required" comes before "password_required", which it contains.
const Row kRows[] = {
    {{u"invalid_current_password"}, u"Текущий пароль указан неверно."},
    {{u"current_password_required"}, u"Введите текущий пароль."},
    {{u"password_required"}, u"Введите пароль."},
    {{u"password_confirm_required"}, u"Повторите новый пароль."},
    {{u"password_mismatch"}, u"Пароли не совпадают."},
    {{u"weak_password"}, u"Пароль слишком простой. Используйте длинную уникальную фразу."},
    {{u"verified_email_required"}, u"Сначала подтвердите основную почту аккаунта."},
    {{u"too_many_requests"}, u"Слишком много попыток. Попробуйте позже."},
    {{u"email_send_failed"}, u"Не удалось отправить письмо. Попробуйте позже."},
    {{u"fresh_totp_required", u"invalid_mfa_code"}, u"Введите новый 6-значный код из приложения-аутентификатора."},
    {{u"mfa_service_unavailable"}, u"Проверка двухфакторного кода временно недоступна."},
    {{u"invalid_password"}, u"Пароль не подходит."},
    {{u"invalid_email"}, u"Проверьте формат почты."},
    {{u"recovery_email_same_as_primary"}, u"Укажите другую почту, отличную от основной."},
    {{u"recovery_email_taken"}, u"Эта почта уже используется другим аккаунтом."},
    {{u"invalid_code"}, u"Код из письма неверный."},
    {{u"code_expired"}, u"Код из письма устарел."},
    {{u"deletion_confirmation_required"}, u"Введите слово УДАЛИТЬ для подтверждения."},
    {{u"restore_period_expired"}, u"Период восстановления истёк."},
    {{u"restore_vesk_first"}, u"Сначала восстановите родительский веск."},
    {{u"restore_permission_denied"}, u"Недостаточно прав для восстановления."},
    {{u"account_balance_not_empty"}, u"Сначала выведите или используйте остаток на балансе."},
    {{u"pending_financial_operations"}, u"Дождитесь завершения заявок на вывод и других финансовых операций."},
    {{u"close_or_transfer_business_cabinets_first"},
     u"Сначала закройте или передайте принадлежащие вам кабинеты организаций."},
    {{u"privileged_account_deletion_forbidden"},
     u"Административный аккаунт удаляется только через защищённую процедуру передачи полномочий."},
    {{u"vesk_not_found"}, u"Веск не найден."},
    {{u"cannot_block_self_vesk"}, u"Нельзя заблокировать свой веск."},
};

} // namespace

QString friendlySecurityError(const QString& text)
{
    const QString key = text.toLower();
    for (const Row& row : kRows) {
        for (const char16_t* pattern : row.patterns) {
            if (key.contains(QStringView(pattern))) {
                return QString::fromUtf16(row.text);
            }
        }
    }
    return QStringLiteral("Не удалось сохранить настройки безопасности.");
}

void reportSecurityFailure(StateHost& host, const std::exception_ptr& failure)
{
    const QString text = authFailureText(failure);
    host.setSecurityMessage(friendlySecurityError(text));
    host.setError(text);
    host.emit();
}

} // namespace vesk
