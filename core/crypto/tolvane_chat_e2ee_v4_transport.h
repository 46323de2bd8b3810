#pragma once

#include "core/crypto/chat_e2ee_v4_boundary.h"
#include "core/json/json_value.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace vesk {

class TolvaneApi;

// The encryption service's way to the API. Every request goes through a
// view of the client bound to the caller's boundary, so it is refused before
// it is sent, and its answer dropped, once the account changed: a
// registration, revocation or reset never leaves under another account's
// token. No headers, retries or error mapping of its own; failures arrive as
// TolvaneApiException ("stale_auth_context" for a boundary that no longer
// holds).
class TolvaneChatE2EEV4Transport {
public:
    explicit TolvaneChatE2EEV4Transport(std::shared_ptr<TolvaneApi> api);

    [[nodiscard]] QCoro::Task<JsonObject> getJson(QString path, ChatE2EEV4Boundary boundary);
    [[nodiscard]] QCoro::Task<JsonObject> postJson(QString path, JsonObject body, ChatE2EEV4Boundary boundary);

private:
    std::shared_ptr<TolvaneApi> m_api;
};

} // namespace vesk
