#pragma once

#include "core/state/app_account_boundary.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace vesk {

// What one live stream's local state went through: every local write
// advances the revision, every list load the read counter, so a load can
// tell whether the stream changed while it ran. A fence counts only while
// its account is current.
struct LiveStateFence {
    AppAccountBoundary boundary;
    qint64 revision = 0;
    qint64 reads = 0;
    QString latestWriteToken;
    int writesInProgress = 0;
};

// Stream id → its fence; fences are shared so a load can tell whether the
// one it saw is still the stream's.
using LiveStateFences = QHash<QString, std::shared_ptr<LiveStateFence>>;

// The current rows followed by every removed row whose key is not present
// yet, each key once.
template <typename Row>
[[nodiscard]] QList<Row> restoreRemovedLiveRows(const QList<Row>& current, const QList<Row>& removed,
                                                const std::function<QString(const Row&)>& key)
{
    QList<Row> rows = current;
    QSet<QString> present;
    for (const Row& row : current) {
        present.insert(key(row));
    }
    for (const Row& row : removed) {
        const QString rowKey = key(row);
        if (!present.contains(rowKey)) {
            present.insert(rowKey);
            rows.append(row);
        }
    }
    return rows;
}

} // namespace vesk
