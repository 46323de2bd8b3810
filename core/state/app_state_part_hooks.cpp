#include "core/state/app_state.h"

#include "core/state/security/app_state_security.h"

// The account parts of the state that are built elsewhere (friends and
// aliases, catalog recents, saved vesks, the security snapshot, the privacy
// queue, moderation, feed images) hook in here; until then they hold
// nothing for an account and load nothing.

namespace vesk {

QCoro::Task<void> AppState::loadContactPrefs(std::shared_ptr<PreferencesStore>)
{
    co_return;
}

QCoro::Task<void> AppState::loadCatalogRecentVeskPrefs(std::shared_ptr<PreferencesStore>)
{
    co_return;
}

QCoro::Task<void> AppState::loadSavedVeskPrefs(std::shared_ptr<PreferencesStore>)
{
    co_return;
}

QCoro::Task<void> AppState::loadSavedVesks()
{
    co_return;
}

QCoro::Task<void> AppState::loadSecuritySnapshot()
{
    return m_security->loadSecuritySnapshot();
}

void AppState::cancelPendingPrivacyChanges()
{
    m_security->privacy().cancelPrivacyChanges();
}

void AppState::cancelCommentRestrictionTimer() {}

void AppState::clearFeedImages() {}

} // namespace vesk
