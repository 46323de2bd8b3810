#include "shared/user_selection/people_suggestion_source.h"

#include "core/models/tolvane_user.h"
#include "core/state/app_state.h"
#include "core/state/parts/account_parts.h"
#include "core/state/people/people_search.h"

namespace vesk {

AppStatePeopleSuggestions::AppStatePeopleSuggestions(AppState& state, QObject* parent)
    : PeopleSuggestionSource(parent), m_state(&state), m_guard(&state)
{
    connect(&state, &AppState::changed, this, &PeopleSuggestionSource::changed);
}

AppAccountBoundary AppStatePeopleSuggestions::captureAccountBoundary() const
{
    AppState* live = state();
    return live ? live->captureAccountBoundary() : AppAccountBoundary{};
}

bool AppStatePeopleSuggestions::isCurrentAccountBoundary(const AppAccountBoundary& boundary) const
{
    AppState* live = state();
    return live && live->isCurrentAccountBoundary(boundary);
}

QCoro::Task<QList<TolvaneUser>> AppStatePeopleSuggestions::searchUsers(QString query, int limit)
{
    AppState* live = state();
    if (!live) {
        co_return QList<TolvaneUser>();
    }
    QCoro::Task<QList<TolvaneUser>> search = live->accountParts().search().searchUsers(std::move(query), limit);
    co_return co_await std::move(search);
}

QList<TolvaneUser> AppStatePeopleSuggestions::searchKnownUsers(const QString& key) const
{
    AppState* live = state();
    return live ? live->accountParts().search().searchKnownUsers(key) : QList<TolvaneUser>();
}

QList<TolvaneUser> AppStatePeopleSuggestions::chatInterlocutors() const
{
    AppState* live = state();
    return live ? live->chatInterlocutors() : QList<TolvaneUser>();
}

} // namespace vesk
