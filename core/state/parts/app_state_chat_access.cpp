#include "core/state/parts/app_state_chat_access.h"

#include "core/state/app_state_chat.h"

namespace vesk {

AppStateChatAccess::AppStateChatAccess(AppStateChat& chat) : m_chat(chat) {}

QCoro::Task<void> AppStateChatAccess::loadLiveStreams()
{
    return m_chat.loadLiveStreams();
}

} // namespace vesk
