#include "core/state/app_state.h"

#include "core/state/chat/app_state_chat.h"
#include "core/state/community/app_state_community.h"
#include "core/state/content/app_state_content.h"
#include "core/api/recommendations/recommendation_client.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/state/parts/account_parts.h"
#include "core/state/security/app_state_security.h"
#include "core/state/security/moderation_rights.h"

namespace vesk {

void AppState::enterRealMode()
{
    for (const AccountResetStep step : kAccountResetSteps) {
        resetOwnAccountStep(step);
        m_content->resetAccountStep(step);
        m_chat->resetAccountStep(step);
        m_vesks->resetAccountStep(step);
        m_community->resetAccountStep(step);
        m_accountParts->resetAccountStep(step);
    }
}

void AppState::resetOwnAccountStep(AccountResetStep step)
{
    switch (step) {
    case AccountResetStep::AccessFlags:
        m_remote.legalAccessDenied = false;
        m_remote.initialProfilePending = isAuthenticated();
        break;
    case AccountResetStep::RecommendationEvents:
        if (m_recommendations) {
            m_recommendations->discardPending();
        }
        break;
    case AccountResetStep::ErrorText:
        m_error.reset();
        break;
    case AccountResetStep::Moderation:
        m_moderation->reset();
        break;
    case AccountResetStep::PrivacySecurityAndNotifications:
        m_security->resetForAccount();
        break;
    case AccountResetStep::User:
        m_user = TolvaneUser();
        break;
    default:
        // The account parts built elsewhere reset their fields at their step.
        break;
    }
}

bool AppState::legalAccessBlocked() const
{
    return isAuthenticated() && m_remote.legalAccessDenied;
}

bool AppState::awaitingInitialProfile() const
{
    return isAuthenticated() && m_remote.initialProfilePending && m_user.id().isEmpty();
}

} // namespace vesk
