#include "features/challenges/challenges_screen_state.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "features/challenges/challenge_card_models.h"
#include "features/challenges/challenge_error.h"
#include "features/challenges/challenge_selections.h"
#include "shared/navigation/ui_host.h"

#include <QUrl>

namespace vesk {

ChallengesScreenState::ChallengesScreenState(QObject* parent) : QObject(parent) {}

ChallengesScreenState::~ChallengesScreenState() = default;

AppState* ChallengesScreenState::appState() const
{
    return m_appState.data();
}

void ChallengesScreenState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    m_appState = state;
    Q_EMIT changed();
}

void ChallengesScreenState::setNavigator(QObject* navigator)
{
    if (m_navigator.object() == navigator) {
        return;
    }
    m_navigator.setObject(navigator);
    Q_EMIT changed();
}

AppState* ChallengesScreenState::state() const
{
    return m_appState ? m_appState.data() : &AppStateScope::of(this);
}

QVariantList ChallengesScreenState::cards() const
{
    QVariantList cards;
    for (const CreatorChallengeItem& challenge : m_challenges) {
        const auto submissions = challenges::submissionsFor(m_submissions, challenge);
        std::optional<CreatorChallengeSubmission> first;
        if (!submissions.empty()) {
            first = submissions.front();
        }
        cards.append(challenges::missionCardModel(challenge, first, challenges::completionFor(challenge)));
    }
    return cards;
}

void ChallengesScreenState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    reload();
}

void ChallengesScreenState::reload()
{
    m_started = true;
    spawnScreenTask(this, nullptr, load());
}

QCoro::Task<void> ChallengesScreenState::load()
{
    AppState* appState = state();
    const quint64 generation = ++m_generation;
    const std::optional<QString>& token = appState->token();
    if (!token || token->isEmpty()) {
        m_loading = false;
        m_challenges.clear();
        m_submissions.clear();
        m_error = QStringLiteral("Войдите в аккаунт, чтобы открыть челленджи.");
        m_staleNotice.clear();
        Q_EMIT changed();
        co_return;
    }
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();

    QPointer<ChallengesScreenState> self(this);
    QPointer<AppState> owner(appState);
    const AppAccountBoundary boundary = appState->captureAccountBoundary();
    const std::shared_ptr<AccountBoundTolvaneApi> api = appState->accountApi(boundary);
    std::vector<CreatorChallengeItem> loaded;
    std::exception_ptr failure;
    try {
        auto request = api->getJson(kPath.toString());
        const JsonObject answer = co_await std::move(request);
        loaded = parseCreatorChallenges(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !owner || !owner->isCurrentAccountBoundary(boundary) || self->m_generation != generation) {
        co_return;
    }
    if (failure) {
        const QString text = challengeError(failure);
        self->m_loading = false;
        if (self->m_challenges.empty()) {
            self->m_error = text;
            self->m_staleNotice.clear();
        } else {
            self->m_error.clear();
            self->m_staleNotice = text;
        }
        Q_EMIT self->changed();
        co_return;
    }
    self->showChallenges(std::move(loaded));
}

void ChallengesScreenState::showChallenges(std::vector<CreatorChallengeItem> challenges)
{
    m_submissions = challenges::collectSubmissions(challenges);
    m_challenges = std::move(challenges);
    m_loading = false;
    m_staleNotice.clear();
    Q_EMIT changed();
}

void ChallengesScreenState::open(const QString& challengeId)
{
    spawnScreenTask(this, nullptr, openChallenge(challengeId));
}

QCoro::Task<void> ChallengesScreenState::openChallenge(QString challengeId)
{
    UiHost* host = m_navigator.hostFor(this);
    const auto found = std::find_if(m_challenges.begin(), m_challenges.end(),
                                    [&](const CreatorChallengeItem& c) { return c.challengeId() == challengeId; });
    if (!host || found == m_challenges.end()) {
        co_return;
    }
    ChallengeRouteValues values{*found, challenges::submissionsFor(m_submissions, *found),
                                challenges::completionsFor(*found)};
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/Vesk/Challenges/ChallengeDetailScreen.qml"));
    request.name = QStringLiteral("challenge-detail");
    request.properties = {{QStringLiteral("values"), challengeRouteValue(std::move(values))}};
    QPointer<ChallengesScreenState> self(this);
    auto shown = showRoute(*host, std::move(request));
    co_await std::move(shown);
    if (self) {
        auto reloading = self->load();
        co_await std::move(reloading);
    }
}

} // namespace vesk
