#pragma once

#include "core/util/async/one_shot.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <set>

namespace vesk {

class ContentMediaLease;
struct PlaybackLookupJoin;

// One running manifest lookup, shared by every lease of a state that asks
// for the same video meanwhile. Its lease does the lookup and nothing else.
struct PlaybackLookup {
    std::shared_ptr<ContentMediaLease> lease;
    OneShot<QUrl> future;
    std::set<PlaybackLookupJoin*> joins;
    bool settled = false;
};

// One waiter of a lookup.
struct PlaybackLookupJoin {
    std::shared_ptr<PlaybackLookup> lookup;
    bool released = false;
};

// The running lookups of one state, by the video URI's text. Owned by the
// state's media part, so they end with the state; at most one per URI.
class PlaybackLookups {
public:
    PlaybackLookups() = default;
    PlaybackLookups(const PlaybackLookups&) = delete;
    PlaybackLookups& operator=(const PlaybackLookups&) = delete;

    [[nodiscard]] std::shared_ptr<PlaybackLookup> find(const QString& key) const { return m_lookups.value(key); }
    void insert(const QString& key, std::shared_ptr<PlaybackLookup> lookup) { m_lookups.insert(key, std::move(lookup)); }
    // Only while `lookup` is still the entry of `key`.
    void remove(const QString& key, const std::shared_ptr<PlaybackLookup>& lookup)
    {
        if (m_lookups.value(key) == lookup) {
            m_lookups.remove(key);
        }
    }
    [[nodiscard]] int size() const noexcept { return int(m_lookups.size()); }

private:
    QHash<QString, std::shared_ptr<PlaybackLookup>> m_lookups;
};

} // namespace vesk
