#include "core/api/catalog/catalog_search_controller.h"

#include "core/api/tolvane_api_exception.h"
#include "core/util/errors.h"

#include <QPointer>

namespace vesk {

namespace {

constexpr qsizetype kMinQuery = 2;
constexpr qsizetype kMaxQuery = 120;

bool invalidCursor(const TolvaneApiException& error)
{
    const JsonValue& detail = error.data().value(u"detail");
    return error.statusCode() == 400
        && ((detail.isString() && detail.toString() == u"invalid_cursor")
            || error.message().contains(QStringLiteral("invalid_cursor")));
}

// Merged by id: a result already shown keeps its place and takes the new data.
void merge(QList<CatalogSearchRecord>& results, const QList<CatalogSearchRecord>& page)
{
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < results.size(); ++i) {
        positions.insert(catalogSearchRecordId(results[i]), i);
    }
    for (const CatalogSearchRecord& record : page) {
        const QString id = catalogSearchRecordId(record);
        const auto found = positions.constFind(id);
        if (found != positions.constEnd()) {
            results[*found] = record;
        } else {
            positions.insert(id, results.size());
            results.append(record);
        }
    }
}

} // namespace

CatalogSearchController::CatalogSearchController(IdentityOperation identity, SearchOperation search,
                                                 TimerSource& timers, QObject* parent)
    : QObject(parent), m_identity(std::move(identity)), m_search(std::move(search)), m_timers(timers)
{
    resetScopes();
}

CatalogSearchController::~CatalogSearchController() = default;

void CatalogSearchController::resetScopes()
{
    m_sources.clear();
    for (const QString& scope : catalogSearchScopes()) {
        m_sources.insert(scope, CatalogSearchSource());
    }
}

const CatalogSearchSource* CatalogSearchController::source(const QString& scope) const
{
    const auto found = m_sources.constFind(scope);
    return found == m_sources.constEnd() ? nullptr : &*found;
}

void CatalogSearchController::update(const QString& text)
{
    if (m_disposed) {
        return;
    }
    const QString query = text.trimmed();
    const QString identity = m_identity();
    if (query == m_query && identity == m_queryIdentity) {
        return;
    }
    m_query = query;
    m_queryIdentity = identity;
    ++m_generation;
    m_debounce.cancel();
    resetScopes();
    if (query.size() >= kMinQuery && query.size() <= kMaxQuery && !identity.isEmpty()) {
        QPointer<CatalogSearchController> self(this);
        m_debounce = m_timers.schedule(kDebounceMicros, [self] {
            if (!self) {
                return;
            }
            for (const QString& scope : catalogSearchScopes()) {
                // load() never fails; nobody waits for it.
                [[maybe_unused]] QCoro::Task<void> loading = self->load(scope);
            }
        });
    }
    Q_EMIT changed();
}

bool CatalogSearchController::current(qint64 generation, const QString& scope, int serial) const
{
    const auto found = m_sources.constFind(scope);
    return !m_disposed && generation == m_generation && m_identity() == m_queryIdentity
        && found != m_sources.constEnd() && found->loadSerial == serial;
}

QCoro::Task<void> CatalogSearchController::load(QString scope)
{
    auto found = m_sources.find(scope);
    if (m_disposed || found == m_sources.end() || found->loading || m_query.size() < kMinQuery) {
        co_return;
    }
    if (m_queryIdentity.isEmpty() || m_identity() != m_queryIdentity) {
        co_return;
    }
    CatalogSearchSource& state = *found;
    if (state.stale) {
        state.results.clear();
        state.cursor.reset();
        state.hasMore = false;
        state.loaded = false;
        state.stale = false;
    } else if (state.loaded && !state.hasMore && !state.error) {
        co_return;
    }
    const qint64 generation = m_generation;
    const int serial = ++state.loadSerial;
    const std::optional<QString> cursor = state.cursor;
    state.loading = true;
    state.error.reset();
    Q_EMIT changed();

    QPointer<CatalogSearchController> self(this);
    std::optional<CatalogSearchPage> page;
    std::exception_ptr failure;
    try {
        QCoro::Task<CatalogSearchPage> searching = m_search(m_query, scope, cursor);
        page = co_await std::move(searching);
        if (page->hasMore && (!page->nextCursor || page->nextCursor == cursor)) {
            throw FormatError(QStringLiteral("Search cursor did not advance"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->current(generation, scope, serial)) {
        co_return;
    }
    CatalogSearchSource& after = self->m_sources[scope];
    if (!failure) {
        merge(after.results, page->results);
        after.loaded = true;
        after.hasMore = page->hasMore;
        after.cursor = page->nextCursor;
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const TolvaneApiException& error) {
            after.stale = invalidCursor(error);
            if (after.stale) {
                after.error = QStringLiteral("Результаты устарели. Обновите поиск.");
            } else if (error.statusCode() == 429) {
                after.error = QStringLiteral("Слишком много запросов. Подождите минуту и повторите.");
            } else {
                after.error = QStringLiteral("Не удалось загрузить результаты. Повторите попытку.");
            }
        } catch (...) {
            after.error = QStringLiteral("Не удалось загрузить результаты. Повторите попытку.");
        }
    }
    after.loading = false;
    Q_EMIT self->changed();
}

void CatalogSearchController::dispose()
{
    m_disposed = true;
    ++m_generation;
    m_debounce.cancel();
    disconnect(this, &CatalogSearchController::changed, nullptr, nullptr);
}

} // namespace vesk
