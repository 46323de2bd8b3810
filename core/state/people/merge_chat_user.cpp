#include "core/state/people/merge_chat_user.h"

#include "core/models/tolvane_user.h"

#include <algorithm>

namespace vesk {

namespace {

QString pick(const QString& newer, const QString& known)
{
    return newer.trimmed().isEmpty() ? known : newer;
}

// The newer copy's presence unless the known copy saw the person later.
bool newerPresenceWins(const TolvaneUser::Fields& known, const TolvaneUser::Fields& newer)
{
    if (!newer.hasPresence) {
        return !known.hasPresence;
    }
    if (!known.hasPresence || !known.lastSeenAt) {
        return true;
    }
    return !newer.lastSeenAt || *newer.lastSeenAt >= *known.lastSeenAt;
}

} // namespace

TolvaneUser mergeChatUser(const TolvaneUser& known, const TolvaneUser& newer)
{
    const TolvaneUser::Fields& k = known.fields();
    TolvaneUser::Fields f = newer.fields();
    f.id = pick(f.id, k.id);
    f.displayName = pick(f.displayName, k.displayName);
    f.username = pick(f.username, k.username);
    f.bio = pick(f.bio, k.bio);
    f.avatarUrl = pick(f.avatarUrl, k.avatarUrl);
    f.country = pick(f.country, k.country);
    f.city = pick(f.city, k.city);
    f.accountStatus = pick(f.accountStatus, k.accountStatus);
    if (!f.birthDate) {
        f.birthDate = k.birthDate;
    }
    f.followers = std::max(f.followers, k.followers);
    f.following = std::max(f.following, k.following);
    if (!newerPresenceWins(k, f)) {
        f.isOnline = k.isOnline;
        f.presenceVisible = k.presenceVisible;
        f.lastSeenAt = k.lastSeenAt;
        f.hasPresence = k.hasPresence;
    }
    return TolvaneUser(std::move(f));
}

} // namespace vesk
