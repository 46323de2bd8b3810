#include "features/challenges/challenge_error.h"

#include "core/api/tolvane_api_exception.h"
#include "core/util/white_space.h"

#include <array>
#include <utility>

namespace vesk {

namespace {

struct CodeText {
    const char16_t* code;
    const char16_t* text;
};

constexpr auto kGeneric = u"Не удалось выполнить запрос. Попробуйте ещё раз.";
constexpr auto kMaterial = u"Проверьте ссылку на конкретный опубликованный материал.";
constexpr auto kRights = u"Недостаточно прав для подачи заявки от этого веска.";
constexpr auto kUnavailable = u"Челлендж уже недоступен.";

constexpr std::array kCodes{
    CodeText{u"too_many_attempts", u"Слишком много попыток. Попробуйте позже."},
    CodeText{u"challenge_not_found", u"Челлендж уже завершён."},
    CodeText{u"challenge_not_active", kUnavailable},
    CodeText{u"challenges_disabled", kUnavailable},
    CodeText{u"invalid_challenge_id", u"Не удалось определить челлендж."},
    CodeText{u"invalid_url", kMaterial},
    CodeText{u"invalid_material_url", kMaterial},
    CodeText{u"invalid_platform_material_url", kMaterial},
    CodeText{u"concrete_material_url_required", kMaterial},
    CodeText{u"vesk_permission_denied", kRights},
    CodeText{u"vesk_not_managed", kRights},
    CodeText{u"vesk_not_manageable", kRights},
    CodeText{u"active_submission_exists", u"Для этого веска уже есть заявка на проверке."},
    CodeText{u"idempotency_key_conflict", u"Данные заявки изменились. Проверьте поля и отправьте снова."},
    CodeText{u"challenge_badge_not_configured", u"Плашка VESK ещё готовится. Выберите другую площадку."},
};

} // namespace

QString challengeErrorForCode(QStringView code)
{
    const QString normalized = trimWhiteSpace(code).toLower();
    for (const CodeText& entry : kCodes) {
        if (normalized == QStringView(entry.code)) {
            return QString::fromUtf16(entry.text);
        }
    }
    return QString::fromUtf16(kGeneric);
}

QString challengeError(const std::exception_ptr& failure)
{
    if (!failure) {
        return QString::fromUtf16(kGeneric);
    }
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& api) {
        return challengeErrorForCode(api.message());
    } catch (...) {
    }
    return QString::fromUtf16(kGeneric);
}

} // namespace vesk
