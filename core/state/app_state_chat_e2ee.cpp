#include "core/crypto/chat_e2ee_v4_boundary.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/state/app_state.h"

#include <QPointer>

namespace vesk {

ChatE2EEV4Service& AppState::chatE2EEV4()
{
    if (!m_chatE2EEV4) {
        m_chatE2EEV4 = std::make_unique<ChatE2EEV4Service>(std::make_shared<TolvaneChatE2EEV4Transport>(m_api),
                                                           m_services.secureStore, random(), clock());
    }
    return *m_chatE2EEV4;
}

ChatE2EEV4Boundary AppState::captureChatE2EEV4Boundary() const
{
    const AppAccountBoundary captured = captureAccountBoundary();
    bool numeric = false;
    const qint64 userId = captured.userId.toLongLong(&numeric);
    return ChatE2EEV4Boundary{
        .userId = numeric ? userId : 0,
        .sessionId = captured.sessionId,
        .isCurrent = [self = QPointer<const AppState>(this), captured] {
            return self && !self->isDisposed() && self->isCurrentAccountBoundary(captured);
        },
    };
}

} // namespace vesk
