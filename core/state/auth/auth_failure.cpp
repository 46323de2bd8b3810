#include "core/state/auth/auth_failure.h"

#include "core/api/tolvane_api_exception.h"
#include "core/api/user_facing_error.h"
#include "core/state/auth/sign_in_answer.h"

namespace vesk {

QString authErrorCode(const TolvaneApiException& error)
{
    if (std::optional<QString> code = authStringValue(error.data().value(u"error"))) {
        return *code;
    }
    return error.message();
}

QString authFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& caught) {
        return errorTextForm(caught);
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

} // namespace vesk
