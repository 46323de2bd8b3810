#include "core/state/restricted_call_session.h"

#include "core/api/tolvane_api.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

QString textOf(const JsonValue& value)
{
    if (value.isString()) {
        return value.toString().trimmed();
    }
    if (value.isInt()) {
        return QString::number(value.toInt());
    }
    return {};
}

} // namespace

RestrictedCallSession::RestrictedCallSession(std::shared_ptr<TolvaneApi> api, CurrentUserId currentUserId,
                                             JsonObject claimReply)
    : m_api(std::move(api)), m_currentUserId(std::move(currentUserId)), m_claimReply(std::move(claimReply))
{
    const JsonObject& scope = m_claimReply.value(u"scope").toObject();
    m_callId = textOf(scope.value(u"call_id"));
    m_recipientId = textOf(scope.value(u"recipient_id"));
    m_deviceId = textOf(scope.value(u"device_id"));
    m_threadId = textOf(m_claimReply.value(u"call").toObject().value(u"thread_id"));
    if (m_callId.isEmpty() || m_recipientId.isEmpty() || m_threadId.isEmpty()) {
        throw FormatError(QStringLiteral("invalid_restricted_call"));
    }
}

RestrictedCallSession::~RestrictedCallSession()
{
    if (m_api && !m_closed) {
        m_api->close();
    }
}

bool RestrictedCallSession::canHandOver() const
{
    if (m_closed || !m_currentUserId) {
        return false;
    }
    const std::optional<QString> current = m_currentUserId();
    return current && *current == m_recipientId;
}

QCoro::Task<void> RestrictedCallSession::close()
{
    if (!m_closed) {
        m_closed = true;
        if (m_api) {
            m_api->close();
        }
    }
    co_return;
}

} // namespace vesk
