#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class TolvaneApi;

// A call leased before a full sign-in (answer or decline from the system's
// call screen). It owns its unauthenticated client and closes it once.
class RestrictedCallSession {
public:
    using CurrentUserId = std::function<std::optional<QString>()>;

    // Throws FormatError "invalid_restricted_call" when the claim reply lacks
    // the call's scope (call, recipient) or thread.
    RestrictedCallSession(std::shared_ptr<TolvaneApi> api, CurrentUserId currentUserId, JsonObject claimReply);
    RestrictedCallSession(const RestrictedCallSession&) = delete;
    RestrictedCallSession& operator=(const RestrictedCallSession&) = delete;
    ~RestrictedCallSession();

    [[nodiscard]] const QString& callId() const noexcept { return m_callId; }
    [[nodiscard]] const QString& threadId() const noexcept { return m_threadId; }
    [[nodiscard]] const QString& recipientId() const noexcept { return m_recipientId; }
    [[nodiscard]] const QString& deviceId() const noexcept { return m_deviceId; }
    [[nodiscard]] const JsonObject& claimReply() const noexcept { return m_claimReply; }
    [[nodiscard]] bool closed() const noexcept { return m_closed; }
    // Open and the signed-in user is the recipient.
    [[nodiscard]] bool canHandOver() const;
    // Marks the session closed and closes its client; later calls do nothing.
    [[nodiscard]] QCoro::Task<void> close();

private:
    std::shared_ptr<TolvaneApi> m_api;
    CurrentUserId m_currentUserId;
    JsonObject m_claimReply;
    QString m_callId;
    QString m_threadId;
    QString m_recipientId;
    QString m_deviceId;
    bool m_closed = false;
};

} // namespace vesk
