#pragma once

#include "core/state/account_reset_step.h"

#include <QObject>

#include <memory>

namespace vesk {

class AccountTrash;
class AppStateChat;
class AppStateCommunity;
class AppStateContent;
class AppStateMediaCaches;
class AppStateMusic;
class AppStateVesks;
class BlockList;
class BlockedUserPurge;
class CatalogRecents;
class ChatAttachmentStorage;
class ContentMediaLeaseFactory;
class PlaybackLookups;
class ContactBook;
class FeedImages;
class FeedRefresh;
class FriendOperations;
class MediaCacheClearing;
class MediaDownloadGate;
class OwnedVesks;
class PeopleDirectory;
class PeopleSearch;
class PostImageDisk;
class PublicMediaCache;
class SavedVesks;
class ScopedImageRegistry;
class SecurityAccess;
class StateHost;
class VideoNetworkEstimate;

// The state's own parts the account parts lean on.
struct AccountPartsNeighbours {
    AppStateContent& content;
    AppStateChat& chat;
    AppStateVesks& vesks;
    AppStateCommunity& community;
    SecurityAccess& security;
    // The pipeline's caches; none (or a port without them): neutral ones.
    AppStateMediaCaches* mediaCaches = nullptr;
};

// Known users and lookups, friends and aliases, blocking, people search,
// saved vesks and recents, owned vesks and trash, feed refresh, feed images
// and media-cache clearing of one AppState, built over its host and its
// content, chat, vesk, community and security parts. The media
// caches come from the pipeline's port when it has them; the chat transfer
// part is neutral until it exists; the feed images come through a lease over the state's API client.
class AccountParts : public QObject {
public:
    AccountParts(StateHost& host, AccountPartsNeighbours neighbours, QObject* parent = nullptr);
    ~AccountParts() override;

    [[nodiscard]] ContactBook& contacts() const noexcept { return *m_contacts; }
    [[nodiscard]] PeopleDirectory& people() const noexcept { return *m_people; }
    [[nodiscard]] FriendOperations& friends() const noexcept { return *m_friends; }
    [[nodiscard]] BlockedUserPurge& purge() const noexcept { return *m_purge; }
    [[nodiscard]] BlockList& blocks() const noexcept { return *m_blocks; }
    [[nodiscard]] PeopleSearch& search() const noexcept { return *m_search; }
    [[nodiscard]] SavedVesks& savedVesks() const noexcept { return *m_saved; }
    [[nodiscard]] CatalogRecents& catalogRecents() const noexcept { return *m_recents; }
    [[nodiscard]] OwnedVesks& ownedVesks() const noexcept { return *m_owned; }
    [[nodiscard]] AccountTrash& trash() const noexcept { return *m_trash; }
    [[nodiscard]] FeedRefresh& feedRefresh() const noexcept { return *m_feedRefresh; }
    [[nodiscard]] FeedImages& feedImages() const noexcept { return *m_feedImages; }
    // The account's media leases: their shared services, and the manifest
    // lookups running for this state.
    [[nodiscard]] ContentMediaLeaseFactory& mediaLeases() const noexcept { return *m_leases; }
    [[nodiscard]] PlaybackLookups& playbackLookups() const noexcept { return *m_playbackLookups; }
    [[nodiscard]] MediaCacheClearing& mediaCache() const noexcept { return *m_mediaCache; }
    [[nodiscard]] AppStateMusic& music() const noexcept { return *m_music; }
    // What the image provider of the QML engine serves from.
    [[nodiscard]] const std::shared_ptr<ScopedImageRegistry>& imageRegistry() const noexcept { return m_registry; }

    // Clears what these parts keep for the account at `step`; no notification.
    void resetAccountStep(AccountResetStep step);
    // On every change notification of the state.
    void handleStateChange();

private:
    std::unique_ptr<PublicMediaCache> m_neutralPublicMediaCache;
    std::unique_ptr<ChatAttachmentStorage> m_chatAttachments;
    std::unique_ptr<PostImageDisk> m_neutralPostImageDisk;
    PublicMediaCache* m_publicMediaCache = nullptr;
    PostImageDisk* m_postImageDisk = nullptr;
    // Without the pipeline's runtime (tests of the state alone): a gate
    // and an estimate of the parts' own.
    std::unique_ptr<MediaDownloadGate> m_ownGate;
    std::unique_ptr<VideoNetworkEstimate> m_ownEstimate;
    std::unique_ptr<ContentMediaLeaseFactory> m_leases;
    std::unique_ptr<PlaybackLookups> m_playbackLookups;
    std::shared_ptr<ScopedImageRegistry> m_registry;

    std::unique_ptr<ContactBook> m_contacts;
    std::unique_ptr<PeopleDirectory> m_people;
    std::unique_ptr<FriendOperations> m_friends;
    std::unique_ptr<BlockedUserPurge> m_purge;
    std::unique_ptr<BlockList> m_blocks;
    std::unique_ptr<PeopleSearch> m_search;
    std::unique_ptr<SavedVesks> m_saved;
    std::unique_ptr<CatalogRecents> m_recents;
    std::unique_ptr<OwnedVesks> m_owned;
    std::unique_ptr<AccountTrash> m_trash;
    std::unique_ptr<FeedRefresh> m_feedRefresh;
    std::unique_ptr<FeedImages> m_feedImages;
    std::unique_ptr<MediaCacheClearing> m_mediaCache;
    std::unique_ptr<AppStateMusic> m_music;
};

} // namespace vesk
