#pragma once

#include "core/media/state/feed_image_warmup.h"

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// Keeps a feed's rows where they are while the feed reloads: within one
// revision known rows stay in place and new ones go to the end, a new
// revision takes the server's order, nothing moves while loading, and
// another scope (user and filters) starts afresh.
class StableFeedWindow {
public:
    [[nodiscard]] QList<FeedRowEntry> reconcile(const QList<FeedRowEntry>& incoming, std::optional<qint64> revision,
                                                const QString& scope, bool loading = false);

    [[nodiscard]] const QList<FeedRowEntry>& entries() const noexcept { return m_entries; }
    [[nodiscard]] const std::optional<qint64>& revision() const noexcept { return m_revision; }

private:
    QList<FeedRowEntry> m_entries;
    std::optional<QString> m_scope;
    std::optional<qint64> m_revision;
};

} // namespace vesk
