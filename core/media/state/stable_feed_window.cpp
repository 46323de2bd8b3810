#include "core/media/state/stable_feed_window.h"

#include <QHash>
#include <QSet>

namespace vesk {

QList<FeedRowEntry> StableFeedWindow::reconcile(const QList<FeedRowEntry>& incoming, std::optional<qint64> revision,
                                                const QString& scope, bool loading)
{
    if (m_scope != scope) {
        m_entries.clear();
        m_revision.reset();
        m_scope = scope;
    }
    // A repeated key keeps its first place and takes the last entry.
    QList<QString> order;
    QHash<QString, FeedRowEntry> byKey;
    for (const FeedRowEntry& entry : incoming) {
        if (!byKey.contains(entry.key)) {
            order.append(entry.key);
        }
        byKey.insert(entry.key, entry);
    }
    if (loading) {
        QList<FeedRowEntry> frozen;
        frozen.reserve(m_entries.size());
        for (const FeedRowEntry& entry : std::as_const(m_entries)) {
            frozen.append(byKey.value(entry.key, entry));
        }
        return frozen;
    }
    QList<FeedRowEntry> next;
    next.reserve(order.size());
    if (revision == m_revision) {
        QSet<QString> kept;
        for (const FeedRowEntry& entry : std::as_const(m_entries)) {
            if (const auto it = byKey.constFind(entry.key); it != byKey.constEnd()) {
                next.append(*it);
                kept.insert(entry.key);
            }
        }
        for (const QString& key : std::as_const(order)) {
            if (!kept.contains(key)) {
                next.append(byKey.value(key));
            }
        }
    } else {
        m_revision = revision;
        for (const QString& key : std::as_const(order)) {
            next.append(byKey.value(key));
        }
    }
    m_entries = next;
    return m_entries;
}

} // namespace vesk
