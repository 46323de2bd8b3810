#pragma once

#include "core/state/account_reset_step.h"

namespace vesk {

// A part of AppState owned by it for its whole life (content, chat, vesks,
// community). The state calls it on the event loop only.
class AppStateFacet {
public:
    AppStateFacet() = default;
    AppStateFacet(const AppStateFacet&) = delete;
    AppStateFacet& operator=(const AppStateFacet&) = delete;
    virtual ~AppStateFacet();

    // Clears what this facet keeps for the account at `step`; no notification.
    virtual void resetAccountStep(AccountResetStep step) = 0;
};

} // namespace vesk
