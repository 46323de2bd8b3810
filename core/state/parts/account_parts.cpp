#include "core/state/parts/account_parts.h"

#include "core/media/cache/media_runtime.h"
#include "core/media/media_download_gate.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/playback/playback_lookups.h"
#include "core/media/video_network_estimate.h"

#include "core/state/feeds/feed_images.h"
#include "core/state/feeds/feed_refresh.h"
#include "core/state/feeds/neutral_post_image_disk.h"
#include "core/state/feeds/scoped_image_registry.h"
#include "core/state/host/state_host.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/state/media_cache/app_state_music.h"
#include "core/state/media_cache/media_cache_clearing.h"
#include "core/state/media_cache/neutral_chat_attachment_storage.h"
#include "core/state/media_cache/neutral_public_media_cache.h"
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
    , m_chatAttachments(std::make_unique<NeutralChatAttachmentStorage>())
    , m_registry(std::make_shared<ScopedImageRegistry>())
{
    ContentMediaLeaseServices leases{host.api(), nullptr, nullptr, &host.timers(), &host.clock()};
    if (MediaRuntime* runtime = neighbours.mediaCaches ? neighbours.mediaCaches->mediaRuntime() : nullptr) {
        leases.gate = &runtime->publicationMediaDownloadGate();
        leases.estimate = &runtime->videoNetworkEstimate();
    } else {
        m_ownGate = std::make_unique<MediaDownloadGate>(MediaRuntime::kDownloadSlots);
        m_ownEstimate = std::make_unique<VideoNetworkEstimate>();
        leases.gate = m_ownGate.get();
        leases.estimate = m_ownEstimate.get();
    }
    m_leases = std::make_unique<ContentMediaLeaseFactory>(std::move(leases));
    m_playbackLookups = std::make_unique<PlaybackLookups>();
    if (neighbours.mediaCaches) {
        m_publicMediaCache = neighbours.mediaCaches->publicMediaCache();
        m_postImageDisk = neighbours.mediaCaches->postImageDisk();
    }
    if (!m_publicMediaCache) {
        m_neutralPublicMediaCache = std::make_unique<NeutralPublicMediaCache>();
        m_publicMediaCache = m_neutralPublicMediaCache.get();
    }
    if (!m_postImageDisk) {
        m_neutralPostImageDisk = std::make_unique<NeutralPostImageDisk>();
        m_postImageDisk = m_neutralPostImageDisk.get();
    }
    m_contacts = std::make_unique<ContactBook>(host);
    m_people = std::make_unique<PeopleDirectory>(host, *m_contacts, neighbours.chat, neighbours.vesks);
    m_friends = std::make_unique<FriendOperations>(host, *m_contacts, *m_people);
    m_purge = std::make_unique<BlockedUserPurge>(neighbours.content, neighbours.community, neighbours.chat,
                                                 neighbours.security, *m_contacts, *m_people);
    m_blocks = std::make_unique<BlockList>(host, neighbours.security, neighbours.community, *m_people, *m_purge);
    m_search = std::make_unique<PeopleSearch>(host, *m_people, *m_contacts, neighbours.vesks);
    m_saved = std::make_unique<SavedVesks>(host);
    m_recents = std::make_unique<CatalogRecents>(host, neighbours.vesks);
    m_owned = std::make_unique<OwnedVesks>(host, neighbours.vesks);
    m_trash = std::make_unique<AccountTrash>(host, neighbours.security, neighbours.vesks, neighbours.content);
    m_feedRefresh = std::make_unique<FeedRefresh>(host, neighbours.content, neighbours.chat, neighbours.vesks);
    m_feedImages = std::make_unique<FeedImages>(host, *m_leases, *m_postImageDisk, m_registry);
    m_mediaCache = std::make_unique<MediaCacheClearing>(host, *m_publicMediaCache, *m_chatAttachments,
                                                        *m_postImageDisk, *m_feedImages, neighbours.chat);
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
