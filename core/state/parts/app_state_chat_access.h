#pragma once

#include "core/state/host/neutral_chat_access.h"

namespace vesk {

class AppStateChat;

// The chat parts as the account facets see them: live streams load through
// the state's chat part; threads, histories and notifications are held here
// neutrally until that part offers them.
class AppStateChatAccess final : public NeutralChatAccess {
public:
    explicit AppStateChatAccess(AppStateChat& chat);

    [[nodiscard]] QCoro::Task<void> loadLiveStreams() override;

private:
    AppStateChat& m_chat;
};

} // namespace vesk
