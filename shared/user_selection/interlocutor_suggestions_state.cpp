#include "shared/user_selection/interlocutor_suggestions_state.h"

#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "core/util/async/spawn.h"
#include "shared/services/ui_services.h"
#include "shared/user_selection/people_suggestion_source.h"
#include "shared/user_selection/user_selection_rows.h"

#include <QQmlEngine>
#include <QSet>

namespace vesk {

namespace {

// The build's key: trimmed, without leading "@", lower case.
QString candidateKey(const QString& query)
{
    QString key = query.trimmed();
    qsizetype at = 0;
    while (at < key.size() && key[at] == u'@') {
        ++at;
    }
    return key.mid(at).toLower();
}

QString identityOf(const TolvaneUser& user)
{
    return user.id().isEmpty() ? QStringLiteral("@") + user.username().toLower() : user.id();
}

} // namespace

InterlocutorSuggestionsState::InterlocutorSuggestionsState(QObject* parent)
    : QObject(parent), m_people(new UserSelectionModel(this))
{
}

InterlocutorSuggestionsState::InterlocutorSuggestionsState(PeopleSuggestionSource& source, TimerSource& timers,
                                                           AsyncRuntime& runtime, QObject* parent)
    : InterlocutorSuggestionsState(parent)
{
    start(source, timers, runtime);
}

InterlocutorSuggestionsState::~InterlocutorSuggestionsState() = default;

void InterlocutorSuggestionsState::componentComplete()
{
    UiServices* services = UiServices::of(this);
    QQmlEngine* engine = qmlEngine(this);
    AppState* state = engine ? AppStateScope::forEngine(engine)->state() : nullptr;
    // Outside a signed-in scope (a preview, a test page) the list stays empty.
    if (!services || !state) {
        return;
    }
    m_ownSource = new AppStatePeopleSuggestions(*state, this);
    start(*m_ownSource, services->timers(), services->asyncRuntime());
}

void InterlocutorSuggestionsState::start(PeopleSuggestionSource& source, TimerSource& timers, AsyncRuntime& runtime)
{
    m_source = &source;
    m_timers = &timers;
    m_runtime = &runtime;
    m_boundary = source.captureAccountBoundary();
    connect(&source, &PeopleSuggestionSource::changed, this, &InterlocutorSuggestionsState::stateChanged);
    queryChangedNow();
}

void InterlocutorSuggestionsState::setQuery(const QString& query)
{
    if (query == m_query) {
        return;
    }
    m_query = query;
    Q_EMIT queryChanged();
    if (m_source) {
        queryChangedNow();
    }
}

void InterlocutorSuggestionsState::queryChangedNow()
{
    m_debounce.cancel();
    const qint64 generation = ++m_generation;
    const QString query = m_query.trimmed();
    m_remote.clear();
    rebuild();
    if (query.size() >= 2) {
        searchLater(query, generation, m_source->captureAccountBoundary());
    }
}

void InterlocutorSuggestionsState::searchLater(QString query, qint64 generation, AppAccountBoundary boundary)
{
    m_debounce = m_timers->schedule(kDebounceMicros, [this, query = std::move(query), generation,
                                                      boundary = std::move(boundary)]() {
        spawn(*m_runtime, [self = QPointer(this), query, generation, boundary]() -> QCoro::Task<void> {
            QCoro::Task<QList<TolvaneUser>> search = self->m_source->searchUsers(query, kRemoteLimit);
            QList<TolvaneUser> found = co_await std::move(search);
            if (!self || !self->m_source || self->m_generation != generation ||
                !self->m_source->isCurrentAccountBoundary(boundary)) {
                co_return;
            }
            self->m_remote = std::move(found);
            self->rebuild();
        });
    });
}

void InterlocutorSuggestionsState::stateChanged()
{
    if (!m_source) {
        return;
    }
    if (!m_source->isCurrentAccountBoundary(m_boundary)) {
        ++m_generation;
        m_debounce.cancel();
        m_remote.clear();
        m_boundary = m_source->captureAccountBoundary();
    }
    rebuild();
}

void InterlocutorSuggestionsState::setSelectable(bool selectable)
{
    if (selectable != m_selectable) {
        m_selectable = selectable;
        Q_EMIT selectableChanged();
    }
}

QVariantList InterlocutorSuggestionsState::excludedRows() const
{
    QVariantList rows;
    for (const TolvaneUser& user : m_excluded) {
        rows.append(userSelectionRow(user));
    }
    return rows;
}

void InterlocutorSuggestionsState::setExcludedRows(const QVariantList& rows)
{
    setExcluded(usersFromSelectionRows(rows));
}

void InterlocutorSuggestionsState::setExcluded(QList<TolvaneUser> excluded)
{
    m_excluded = std::move(excluded);
    Q_EMIT excludedChanged();
    if (m_source) {
        rebuild();
    }
}

bool InterlocutorSuggestionsState::isExcluded(const TolvaneUser& user) const
{
    for (const TolvaneUser& excluded : m_excluded) {
        if (!excluded.id().isEmpty() && excluded.id() == user.id()) {
            return true;
        }
        if (QString::compare(excluded.username(), user.username(), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

void InterlocutorSuggestionsState::rebuild()
{
    const QString key = candidateKey(m_query);
    QList<TolvaneUser> candidates;
    if (key.isEmpty()) {
        candidates = m_source->chatInterlocutors();
    } else {
        candidates = m_source->searchKnownUsers(key);
        candidates.append(m_remote);
    }
    QList<TolvaneUser> shown;
    QSet<QString> seen;
    for (const TolvaneUser& candidate : candidates) {
        const QString identity = identityOf(candidate);
        if (seen.contains(identity)) {
            continue;
        }
        seen.insert(identity);
        if (!isExcluded(candidate)) {
            shown.append(candidate);
        }
    }
    m_people->setUsers(std::move(shown));
    Q_EMIT peopleChanged();
}

const QList<TolvaneUser>& InterlocutorSuggestionsState::shownPeople() const
{
    return m_people->users();
}

bool InterlocutorSuggestionsState::hasPeople() const
{
    return m_people->count() > 0;
}

double InterlocutorSuggestionsState::listHeight() const
{
    return userSelectionListHeight(m_people->count());
}

void InterlocutorSuggestionsState::choose(int index)
{
    if (!m_selectable || index < 0 || index >= m_people->count()) {
        return;
    }
    const TolvaneUser user = m_people->users()[index];
    Q_EMIT selected(userSelectionRow(user));
    Q_EMIT userSelected(user);
}

} // namespace vesk
