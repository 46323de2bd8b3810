#pragma once

#include "core/json/json_value.h"
#include "core/util/errors.h"

namespace vesk {

// Everything from the service or the network: the HTTP status (0 for a
// failure the client found itself), the server's message or a fixed code of
// the client, and the decoded error body.
class TolvaneApiException : public VeskError {
public:
    TolvaneApiException(int statusCode, QString message, JsonObject data = {});

    [[nodiscard]] int statusCode() const noexcept { return m_statusCode; }
    [[nodiscard]] const JsonObject& data() const noexcept { return m_data; }

    // "TolvaneApiException(<status>): <message>"
    [[nodiscard]] QString toString() const override;

    [[nodiscard]] bool isLegalAcceptanceRequired() const;
    [[nodiscard]] bool isBackendBindingDenial() const;
    [[nodiscard]] bool isUpdateRequired() const;

    // Status 0, "stale_auth_context".
    [[nodiscard]] static TolvaneApiException staleAuthContext();
    // Status 0, "API client is closed".
    [[nodiscard]] static TolvaneApiException clientClosed();

private:
    int m_statusCode;
    JsonObject m_data;
};

} // namespace vesk
