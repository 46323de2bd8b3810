#pragma once

#include "core/models/trash_item.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

class AppStateContent;
class SecurityAccess;
class StateHost;
class AppStateVesks;

// What the user deleted, page by page, and the restore of one entry at a
// time. The generation makes a restore, a newer load or an account reset
// win over an older page's answer.
class AccountTrash : public QObject {
public:
    static constexpr int kPageSize = 50;

    AccountTrash(StateHost& host, SecurityAccess& security, AppStateVesks& vesks, AppStateContent& content,
                 QObject* parent = nullptr);

    [[nodiscard]] const QList<TrashItem>& trashItems() const noexcept { return m_items; }
    [[nodiscard]] bool trashLoading() const noexcept { return m_loading; }
    [[nodiscard]] bool trashHasMore() const noexcept { return m_hasMore; }
    [[nodiscard]] const QString& trashNextCursor() const noexcept { return m_nextCursor; }
    [[nodiscard]] const QString& trashError() const noexcept { return m_error; }
    [[nodiscard]] qint64 trashGeneration() const noexcept { return m_generation; }

    // One page at a time; `loadMore` only with a next cursor.
    [[nodiscard]] QCoro::Task<void> loadTrash(bool loadMore = false);
    // True when the service restored the entry. Reloading the vesks and the
    // personal page afterwards is best effort: a failed reload only sets the
    // error text.
    [[nodiscard]] QCoro::Task<bool> restoreTrashItem(TrashItem entry);

    // The account reset: the generation goes up, everything else back to empty.
    void reset();

private:
    StateHost& m_host;
    SecurityAccess& m_security;
    AppStateVesks& m_vesks;
    AppStateContent& m_content;
    QList<TrashItem> m_items;
    bool m_loading = false;
    bool m_hasMore = false;
    QString m_nextCursor;
    QString m_error;
    qint64 m_generation = 0;
};

} // namespace vesk
