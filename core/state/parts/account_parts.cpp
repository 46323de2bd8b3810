#include "core/state/parts/account_parts.h"

#include "core/state/feeds/api_scoped_image_lease.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/feeds/feed_refresh.h"
#include "core/state/feeds/neutral_post_image_disk.h"
#include "core/state/feeds/scoped_image_registry.h"
#include "core/state/host/neutral_community_access.h"
#include "core/state/host/state_host.h"
#include "core/state/media_cache/app_state_music.h"
#include "core/state/media_cache/media_cache_clearing.h"
#include "core/state/media_cache/neutral_chat_attachment_storage.h"
#include "core/state/media_cache/neutral_public_media_cache.h"
#include "core/state/parts/app_state_chat_access.h"
#include "core/state/parts/app_state_content_access.h"
#include "core/state/parts/app_state_security_access.h"
#include "core/state/parts/app_state_vesk_access.h"
#include "core/state/people/block_list.h"
#include "core/state/people/blocked_user_purge.h"
#include "core/state/people/contact_book.h"
#include "core/state/people/friend_operations.h"
#include "core/state/people/people_directory.h"
#include "core/state/people/people_search.h"
#include "core/state/vesks/account_trash.h"
#include "core/state/vesks/catalog_recents.h"
#include "core/state/vesks/owned_vesks.h"
#include "core/state/vesks/saved_vesks.h"

namespace vesk {

AccountParts::AccountParts(StateHost& host, AccountPartsNeighbours neighbours, QObject* parent)
    : QObject(parent)
    , m_contentAccess(std::make_unique<AppStateContentAccess>(neighbours.content))
    , m_chatAccess(std::make_unique<AppStateChatAccess>(neighbours.chat))
    , m_veskAccess(std::make_unique<AppStateVeskAccess>(neighbours.vesks))
    , m_communityAccess(std::make_unique<NeutralCommunityAccess>())
    , m_securityAccess(std::make_unique<AppStateSecurityAccess>(neighbours.security))
    , m_publicMediaCache(std::make_unique<NeutralPublicMediaCache>())
    , m_chatAttachments(std::make_unique<NeutralChatAttachmentStorage>())
    , m_postImageDisk(std::make_unique<NeutralPostImageDisk>())
    , m_leases(std::make_unique<ApiScopedImageLeaseFactory>(host.api(), FeedImages::kBudgetBytes))
    , m_registry(std::make_shared<ScopedImageRegistry>())
{
    m_contacts = std::make_unique<ContactBook>(host);
    m_people = std::make_unique<PeopleDirectory>(host, *m_contacts, *m_chatAccess, *m_veskAccess);
    m_friends = std::make_unique<FriendOperations>(host, *m_contacts, *m_people);
    m_purge = std::make_unique<BlockedUserPurge>(*m_contentAccess, *m_communityAccess, *m_chatAccess,
                                                 *m_securityAccess, *m_contacts, *m_people);
    m_blocks = std::make_unique<BlockList>(host, *m_securityAccess, *m_communityAccess, *m_people, *m_purge);
    m_search = std::make_unique<PeopleSearch>(host, *m_people, *m_contacts, *m_veskAccess);
    m_saved = std::make_unique<SavedVesks>(host);
    m_recents = std::make_unique<CatalogRecents>(host, *m_veskAccess);
    m_owned = std::make_unique<OwnedVesks>(host, *m_veskAccess);
    m_trash = std::make_unique<AccountTrash>(host, *m_securityAccess, *m_veskAccess, *m_contentAccess);
    m_feedRefresh = std::make_unique<FeedRefresh>(host, *m_contentAccess, *m_chatAccess, *m_veskAccess);
    m_feedImages = std::make_unique<FeedImages>(host, *m_leases, *m_postImageDisk, m_registry);
    m_mediaCache = std::make_unique<MediaCacheClearing>(host, *m_publicMediaCache, *m_chatAttachments,
                                                        *m_postImageDisk, *m_feedImages, *m_chatAccess);
    m_music = std::make_unique<AppStateMusic>();
}

AccountParts::~AccountParts() = default;

void AccountParts::resetAccountStep(AccountResetStep step)
{
    switch (step) {
    case AccountResetStep::UsersAndCommunityCaches:
        m_people->reset();
        break;
    case AccountResetStep::SocialAndSaved:
        m_contacts->reset();
        m_recents->reset();
        m_saved->resetSavedIds();
        break;
    case AccountResetStep::PendingToggles:
        m_saved->resetMutations();
        break;
    case AccountResetStep::Trash:
        m_trash->reset();
        break;
    default:
        break;
    }
}

void AccountParts::handleStateChange()
{
    m_feedImages->handleStateChange();
}

} // namespace vesk
