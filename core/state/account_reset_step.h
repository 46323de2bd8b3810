#pragma once

#include <cstdint>

namespace vesk {

// The ordered steps of the per-account reset. The state runs them in this
// order and hands each to every facet, which clears what it owns at that
// step (back to its construction value; generation counters go up by one
// instead, so loads still running drop their results).
enum class AccountResetStep : std::uint8_t {
    AccessFlags,                      // legal denial, first-profile wait, home-feed failure flag
    RecommendationEvents,             // unsent recommendation events discarded
    PublicationBookkeeping,           // clip feed generation, clip and shared-post caches, deletions, comment threads
    ErrorText,
    Feeds,                            // post feeds, catalog paging, clip lists, stories, highlights
    KnownVesks,
    UsersAndCommunityCaches,          // known users and lookups, public profiles, community caches
    SocialAndSaved,                   // friends, aliases, catalog recents, unseen window, saved vesks, reported content
    Moderation,                       // moderation rights, comment restriction and its timer
    PendingToggles,                   // likes, saves, subscriptions, suggestions, counts, view marks, materialisation
    PeopleAndInsights,                // vesk members, subscribers, join requests, insights, statistics
    PrivacySecurityAndNotifications,  // privacy queue, security snapshot, close friends, notification list
    Trash,
    LiveChatAndNotificationSettings,  // live chat send state, notification counts and settings, push snapshot
    ChatSession,                      // inbox paging, open room, sync, history caches, encryption set-up, typing
    NotificationPages,                // pages, read confirmations, their chains and generations
    CommentsAndChatLists,             // comment list, conversations, folders, messages, stickers, spaces
    NativeAds,
    LiveStreams,
    ChannelPosts,                     // channel posts and vesk timelines
    WalletAndLiveStatus,
    User,
};

inline constexpr AccountResetStep kAccountResetSteps[] = {
    AccountResetStep::AccessFlags,
    AccountResetStep::RecommendationEvents,
    AccountResetStep::PublicationBookkeeping,
    AccountResetStep::ErrorText,
    AccountResetStep::Feeds,
    AccountResetStep::KnownVesks,
    AccountResetStep::UsersAndCommunityCaches,
    AccountResetStep::SocialAndSaved,
    AccountResetStep::Moderation,
    AccountResetStep::PendingToggles,
    AccountResetStep::PeopleAndInsights,
    AccountResetStep::PrivacySecurityAndNotifications,
    AccountResetStep::Trash,
    AccountResetStep::LiveChatAndNotificationSettings,
    AccountResetStep::ChatSession,
    AccountResetStep::NotificationPages,
    AccountResetStep::CommentsAndChatLists,
    AccountResetStep::NativeAds,
    AccountResetStep::LiveStreams,
    AccountResetStep::ChannelPosts,
    AccountResetStep::WalletAndLiveStatus,
    AccountResetStep::User,
};

} // namespace vesk
