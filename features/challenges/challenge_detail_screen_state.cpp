#include "features/challenges/challenge_detail_screen_state.h"

#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "core/state/vesks/app_state_vesks.h"
#include "features/challenges/challenge_card_models.h"
#include "features/challenges/challenge_selections.h"
#include "shared/navigation/ui_host.h"

#include <QUrl>

namespace vesk {

ChallengeDetailScreenState::ChallengeDetailScreenState(QObject* parent) : QObject(parent) {}

ChallengeDetailScreenState::~ChallengeDetailScreenState() = default;

AppState* ChallengeDetailScreenState::appState() const
{
    return m_appState.data();
}

void ChallengeDetailScreenState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    disconnect(m_stateChanged);
    m_appState = state;
    if (state) {
        // The managed vesks decide the button.
        m_stateChanged = connect(state, &AppState::changed, this, &ChallengeDetailScreenState::changed);
    }
    Q_EMIT changed();
}

void ChallengeDetailScreenState::setNavigator(QObject* navigator)
{
    if (m_navigator.object() == navigator) {
        return;
    }
    m_navigator.setObject(navigator);
    Q_EMIT changed();
}

void ChallengeDetailScreenState::setValues(const QVariant& values)
{
    const auto given = challengeRouteValuesOf(values);
    if (m_taken || !given) {
        return;
    }
    m_taken = true;
    m_values = values;
    m_challenge = given->challenge;
    m_submissions = challenges::detailSubmissions(given->submissions, given->challenge);
    m_completions = challenges::detailCompletions(given->completions, given->challenge);
    Q_EMIT changed();
}

AppState* ChallengeDetailScreenState::state() const
{
    return m_appState ? m_appState.data() : &AppStateScope::of(this);
}

QStringList ChallengeDetailScreenState::blockedVeskIds() const
{
    return challenges::blockedVeskIds(m_submissions, m_completions);
}

bool ChallengeDetailScreenState::hasAvailableVesk() const
{
    return challenges::hasAvailableVesk(state()->vesks().manageableVesks(), blockedVeskIds());
}

std::optional<CreatorChallengeSubmission> ChallengeDetailScreenState::shownSubmission() const
{
    if (m_submissions.empty()) {
        return std::nullopt;
    }
    return m_submissions.front();
}

QVariantMap ChallengeDetailScreenState::hero() const
{
    return challenges::heroModel(m_challenge, shownSubmission(), challenges::shownCompletion(m_completions));
}

QVariantMap ChallengeDetailScreenState::checklist() const
{
    return challenges::checklistModel(shownSubmission(), challenges::shownCompletion(m_completions));
}

QVariantList ChallengeDetailScreenState::platforms() const
{
    QVariantList platforms;
    for (const CreatorChallengePlatform& platform : m_challenge.platforms()) {
        platforms.append(challenges::platformModel(platform));
    }
    return platforms;
}

bool ChallengeDetailScreenState::rewardReceived() const
{
    return challenges::rewardReceived(m_submissions, m_completions);
}

QVariantList ChallengeDetailScreenState::completionCards() const
{
    QVariantList cards;
    for (const CreatorChallengeCompletion& completion : challenges::completionCards(m_completions, m_submissions)) {
        cards.append(challenges::completionCardModel(completion));
    }
    return cards;
}

QVariantList ChallengeDetailScreenState::submissionCards() const
{
    QVariantList cards;
    for (const CreatorChallengeSubmission& submission : m_submissions) {
        cards.append(challenges::submissionCardModel(submission));
    }
    return cards;
}

bool ChallengeDetailScreenState::canOpenSubmission() const
{
    return m_taken && m_challenge.canSubmit() && hasAvailableVesk();
}

QString ChallengeDetailScreenState::submitLabel() const
{
    return m_submissions.empty() && m_completions.empty() ? QStringLiteral("Отправить материал")
                                                          : QStringLiteral("Отправить для другого веска");
}

void ChallengeDetailScreenState::submit()
{
    spawnScreenTask(this, nullptr, openSubmission());
}

QCoro::Task<void> ChallengeDetailScreenState::openSubmission()
{
    UiHost* host = m_navigator.hostFor(this);
    if (!host || !m_taken) {
        co_return;
    }
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/Vesk/Challenges/ChallengeSubmissionScreen.qml"));
    request.name = QStringLiteral("challenge-submission");
    request.properties = {{QStringLiteral("values"), challengeRouteValue(ChallengeRouteValues{m_challenge, {}, {}})},
                          {QStringLiteral("blockedVeskIds"), blockedVeskIds()}};
    QPointer<ChallengeDetailScreenState> self(this);
    auto shown = showRoute(*host, std::move(request));
    const QVariant result = co_await std::move(shown);
    const auto submission = challengeSubmissionOf(result);
    if (!self || !submission) {
        co_return;
    }
    self->m_submissions = challenges::mergeReturnedSubmission(self->m_submissions, *submission);
    Q_EMIT self->changed();
}

void ChallengeDetailScreenState::downloadBadge()
{
    m_actions.openBadge(this, m_challenge.badgeAssetUrl());
}

void ChallengeDetailScreenState::copyRequiredText()
{
    m_actions.copyText(m_challenge.requiredText(), m_navigator.hostFor(this));
}

} // namespace vesk
