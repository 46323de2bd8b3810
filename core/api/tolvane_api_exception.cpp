#include "core/api/tolvane_api_exception.h"

namespace vesk {

TolvaneApiException::TolvaneApiException(int statusCode, QString message, JsonObject data)
    : VeskError(std::move(message)), m_statusCode(statusCode), m_data(std::move(data))
{
}

QString TolvaneApiException::toString() const
{
    return QStringLiteral("TolvaneApiException(") + QString::number(m_statusCode) + QStringLiteral("): ")
        + message();
}

bool TolvaneApiException::isLegalAcceptanceRequired() const
{
    if (m_statusCode != 403) {
        return false;
    }
    const JsonValue& detail = m_data.value(u"detail");
    if (!detail.isNull()) {
        return detail.isString() && detail.toString() == u"legal_acceptance_required";
    }
    return message() == u"legal_acceptance_required";
}

bool TolvaneApiException::isBackendBindingDenial() const
{
    const QString& code = message();
    return code == u"backend_binding_not_available" || code == u"backend_release_not_available"
        || code == u"client_contract_mismatch" || code == u"backend_contract_not_supported";
}

bool TolvaneApiException::isUpdateRequired() const
{
    if (m_statusCode == 426) {
        return true;
    }
    const auto isUpdateCode = [](const QString& text) {
        const QString code = text.trimmed().toLower();
        return code == u"app_update_required" || code == u"update_required" || code == u"upgrade_required"
            || code == u"unsupported_app_version" || code == u"client_version_unsupported";
    };
    for (const char16_t* key : {u"code", u"error", u"detail"}) {
        const JsonValue& value = m_data.value(QStringView(key));
        if (value.isString() && isUpdateCode(value.toString())) {
            return true;
        }
    }
    return isUpdateCode(message());
}

TolvaneApiException TolvaneApiException::staleAuthContext()
{
    return TolvaneApiException(0, QStringLiteral("stale_auth_context"));
}

TolvaneApiException TolvaneApiException::clientClosed()
{
    return TolvaneApiException(0, QStringLiteral("API client is closed"));
}

} // namespace vesk
