#pragma once

#include "app/root/root_parts.h"

namespace vesk {

// The direct-call overlay until the call screens exist: a placeholder page
// named "DirectCallOverlay" with the chat and the call, pushed on the
// navigator it is asked to open on.
class PlaceholderCallOverlays final : public RootCallOverlays {
public:
    bool openChatCallOverlay(UiHost& navigator, const ChatCallOverlayRequest& request) override;
    // No overlay outlives its account here: the page goes with the
    // navigation reset of an account change.
    void closeInvalidChatCallOverlays(AppState&) override {}
};

} // namespace vesk
