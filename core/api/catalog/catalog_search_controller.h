#pragma once

#include "core/api/catalog/catalog_search_source.h"
#include "core/util/async/timer_source.h"

#include <QHash>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

// The catalog's search: the query, the five per-scope result states, a
// 380 ms debounce, paging on demand, and answers dropped when they come for
// an older query, another account or a newer load. changed() follows every
// change of the query or of a scope.
class CatalogSearchController final : public QObject {
    Q_OBJECT
public:
    // The signed-in account's name; empty while signed out.
    using IdentityOperation = std::function<QString()>;
    using SearchOperation
        = std::function<QCoro::Task<CatalogSearchPage>(QString query, QString scope, std::optional<QString> cursor)>;

    CatalogSearchController(IdentityOperation identity, SearchOperation search, TimerSource& timers,
                            QObject* parent = nullptr);
    ~CatalogSearchController() override;

    void update(const QString& text);
    // Never fails.
    [[nodiscard]] QCoro::Task<void> load(QString scope);
    void dispose();

    [[nodiscard]] const QString& query() const noexcept { return m_query; }
    [[nodiscard]] const CatalogSearchSource* source(const QString& scope) const;
    [[nodiscard]] bool isDisposed() const noexcept { return m_disposed; }

    static constexpr qint64 kDebounceMicros = 380'000;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] bool current(qint64 generation, const QString& scope, int serial) const;
    void resetScopes();

    IdentityOperation m_identity;
    SearchOperation m_search;
    TimerSource& m_timers;
    QHash<QString, CatalogSearchSource> m_sources;
    QString m_query;
    QString m_queryIdentity;
    qint64 m_generation = 0;
    bool m_disposed = false;
    TimerHandle m_debounce;
};

} // namespace vesk
