#include "core/state/app_state.h"

#include "core/state/content/content_part.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/parts/account_parts.h"
#include "core/state/people/contact_book.h"
#include "core/state/security/app_state_security.h"
#include "core/state/vesks/catalog_recents.h"
#include "core/state/vesks/saved_vesks.h"

// The account parts of the state that are built elsewhere (friends and
// aliases, catalog recents, saved vesks, the security snapshot, the privacy
// queue, moderation, feed images) hook in here; until then they hold
// nothing for an account and load nothing.

namespace vesk {

QCoro::Task<void> AppState::loadContactPrefs(std::shared_ptr<PreferencesStore> preferences)
{
    return m_accountParts->contacts().loadContactPrefs(std::move(preferences));
}

QCoro::Task<void> AppState::loadCatalogRecentVeskPrefs(std::shared_ptr<PreferencesStore> preferences)
{
    return m_accountParts->catalogRecents().loadCatalogRecentVeskPrefs(std::move(preferences));
}

QCoro::Task<void> AppState::loadSavedVeskPrefs(std::shared_ptr<PreferencesStore> preferences)
{
    return m_accountParts->savedVesks().loadSavedVeskPrefs(std::move(preferences));
}

QCoro::Task<void> AppState::loadSavedVesks()
{
    return m_accountParts->savedVesks().loadSavedVesks();
}

QCoro::Task<void> AppState::loadSecuritySnapshot()
{
    return m_security->loadSecuritySnapshot();
}

void AppState::cancelPendingPrivacyChanges()
{
    m_security->privacy().cancelPrivacyChanges();
}

void AppState::cancelCommentRestrictionTimer()
{
    if (auto* part = dynamic_cast<ContentPart*>(m_content.get())) {
        part->cancelCommentRestrictionTimer();
    }
}

void AppState::clearFeedImages()
{
    m_accountParts->feedImages().clearFeedImages();
}

} // namespace vesk
