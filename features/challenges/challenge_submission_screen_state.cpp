#include "features/challenges/challenge_submission_screen_state.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/challenges/challenge_formatting.h"
#include "core/challenges/creator_challenge_material_url.h"
#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/white_space.h"
#include "features/challenges/challenge_card_models.h"
#include "features/challenges/challenge_error.h"
#include "features/challenges/challenge_selections.h"
#include "features/challenges/challenge_submission_rules.h"

namespace vesk {

ChallengeSubmissionScreenState::ChallengeSubmissionScreenState(QObject* parent) : QObject(parent) {}

ChallengeSubmissionScreenState::~ChallengeSubmissionScreenState() = default;

AppState* ChallengeSubmissionScreenState::appState() const
{
    return m_appState.data();
}

void ChallengeSubmissionScreenState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    m_appState = state;
    Q_EMIT changed();
}

void ChallengeSubmissionScreenState::setNavigator(QObject* navigator)
{
    if (m_navigator.object() == navigator) {
        return;
    }
    m_navigator.setObject(navigator);
    Q_EMIT changed();
}

void ChallengeSubmissionScreenState::setValues(const QVariant& values)
{
    const auto given = challengeRouteValuesOf(values);
    if (!given) {
        return;
    }
    m_values = values;
    m_challenge = given->challenge;
    Q_EMIT changed();
}

void ChallengeSubmissionScreenState::setBlockedVeskIds(const QStringList& ids)
{
    if (m_blocked == ids) {
        return;
    }
    m_blocked = ids;
    Q_EMIT changed();
}

AppState* ChallengeSubmissionScreenState::state() const
{
    return m_appState ? m_appState.data() : &AppStateScope::of(this);
}

QList<VeskItem> ChallengeSubmissionScreenState::vesks() const
{
    return challenges::eligibleVesks(state()->vesks().manageableVesks(), m_blocked);
}

QVariantList ChallengeSubmissionScreenState::vesksModel() const
{
    QVariantList items;
    for (const VeskItem& vesk : vesks()) {
        items.append(QVariantMap{{QStringLiteral("value"), vesk.id()}, {QStringLiteral("text"), vesk.title()}});
    }
    return items;
}

QVariantList ChallengeSubmissionScreenState::platformsModel() const
{
    QVariantList items;
    for (const CreatorChallengePlatform& platform : m_challenge.platforms()) {
        items.append(QVariantMap{{QStringLiteral("value"), platform.platformId()},
                                 {QStringLiteral("text"), platform.label()}});
    }
    return items;
}

QString ChallengeSubmissionScreenState::platformLine() const
{
    if (m_selectedPlatform.platformId().isEmpty()) {
        return QString();
    }
    return m_selectedPlatform.thresholdLabel() + QStringLiteral(". ") + m_selectedPlatform.formatLabel() + u'.';
}

QString ChallengeSubmissionScreenState::materialHint() const
{
    return m_selectedPlatform.format() == u"video" ? QStringLiteral("Ссылка на опубликованное видео")
                                                   : QStringLiteral("Ссылка на опубликованный пост");
}

void ChallengeSubmissionScreenState::setMaterialUrl(const QString& text)
{
    if (m_materialUrl == text) {
        return;
    }
    m_materialUrl = text;
    Q_EMIT changed();
}

void ChallengeSubmissionScreenState::setExternalChannelName(const QString& text)
{
    if (m_externalChannelName == text) {
        return;
    }
    m_externalChannelName = text;
    Q_EMIT changed();
}

void ChallengeSubmissionScreenState::setMetricClaimed(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    // A refused character still tells QML to show the filtered text.
    m_metricClaimed = digits;
    Q_EMIT changed();
}

void ChallengeSubmissionScreenState::setNameConfirmed(bool on)
{
    if (m_nameConfirmed != on) {
        m_nameConfirmed = on;
        Q_EMIT changed();
    }
}

void ChallengeSubmissionScreenState::setRequiredTextConfirmed(bool on)
{
    if (m_requiredTextConfirmed != on) {
        m_requiredTextConfirmed = on;
        Q_EMIT changed();
    }
}

void ChallengeSubmissionScreenState::setLinkConfirmed(bool on)
{
    if (m_linkConfirmed != on) {
        m_linkConfirmed = on;
        Q_EMIT changed();
    }
}

QString ChallengeSubmissionScreenState::nameConfirmationLabel() const
{
    return QStringLiteral("Название внешнего аккаунта совпадает с названием «")
        + (m_selectedVesk ? m_selectedVesk->title() : QStringLiteral("веска")) + QStringLiteral("»");
}

QString ChallengeSubmissionScreenState::linkConfirmationLabel() const
{
    return challenges::linkConfirmationLabel(m_selectedPlatform);
}

QString ChallengeSubmissionScreenState::submitLabel() const
{
    return m_submitting ? QStringLiteral("Отправляем...") : QStringLiteral("Отправить на проверку");
}

bool ChallengeSubmissionScreenState::submitEnabled() const
{
    return !m_submitting && !(m_selectedPlatform.badgeRequired() && m_challenge.badgeAssetUrl().isEmpty());
}

void ChallengeSubmissionScreenState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    if (!m_challenge.platforms().empty()) {
        m_selectedPlatform = m_challenge.platforms().front();
    }
    const QList<VeskItem> eligible = vesks();
    const std::optional<VeskItem> active = state()->vesks().activeVesk();
    m_selectedVesk = active ? veskById(eligible, active->id()) : std::nullopt;
    if (!m_selectedVesk && !eligible.isEmpty()) {
        m_selectedVesk = eligible.front();
    }
    m_externalChannelName = m_selectedVesk ? m_selectedVesk->title() : QString();
    Q_EMIT changed();
}

void ChallengeSubmissionScreenState::selectVesk(const QString& id)
{
    m_selectedVesk = veskById(vesks(), id);
    m_externalChannelName = m_selectedVesk ? m_selectedVesk->title() : QString();
    m_nameConfirmed = false;
    Q_EMIT changed();
}

void ChallengeSubmissionScreenState::selectPlatform(const QString& id)
{
    const auto& platforms = m_challenge.platforms();
    const auto found = std::find_if(platforms.begin(), platforms.end(),
                                    [&](const CreatorChallengePlatform& p) { return p.platformId() == id; });
    if (found != platforms.end()) {
        m_selectedPlatform = *found;
    } else if (!platforms.empty()) {
        m_selectedPlatform = platforms.front();
    }
    m_metricClaimed.clear();
    m_linkConfirmed = false;
    Q_EMIT changed();
}

bool ChallengeSubmissionScreenState::validate()
{
    m_veskError = m_selectedVesk ? QString() : QStringLiteral("Выберите веск");
    m_nameError = challenges::nameRule(m_externalChannelName, m_selectedVesk ? m_selectedVesk->title() : QString())
                      .value_or(QString());
    m_metricError = challenges::followerRule(m_metricClaimed, m_selectedPlatform.threshold()).value_or(QString());
    m_materialError = validateCreatorChallengeMaterialUrl(m_materialUrl, m_selectedPlatform).value_or(QString());
    return m_veskError.isEmpty() && m_nameError.isEmpty() && m_metricError.isEmpty() && m_materialError.isEmpty();
}

void ChallengeSubmissionScreenState::submit()
{
    spawnScreenTask(this, nullptr, send());
}

QCoro::Task<void> ChallengeSubmissionScreenState::send()
{
    if (m_submitting) {
        co_return;
    }
    const bool valid = validate();
    Q_EMIT changed();
    if (!valid) {
        co_return;
    }
    if (m_selectedPlatform.badgeRequired() && m_challenge.badgeAssetUrl().isEmpty()) {
        m_error = QStringLiteral("Плашка VESK ещё готовится. Выберите другую площадку.");
        Q_EMIT changed();
        co_return;
    }
    if (!m_nameConfirmed || !m_requiredTextConfirmed || !m_linkConfirmed) {
        m_error = QStringLiteral("Подтвердите все условия перед отправкой.");
        Q_EMIT changed();
        co_return;
    }
    if (!m_selectedVesk) {
        co_return;
    }
    m_submitting = true;
    m_error.clear();
    Q_EMIT changed();

    AppState* appState = state();
    QPointer<AppState> owner(appState);
    QPointer<ChallengeSubmissionScreenState> self(this);
    const AppAccountBoundary boundary = appState->captureAccountBoundary();
    const std::shared_ptr<AccountBoundTolvaneApi> api = appState->accountApi(boundary);
    const challenges::SubmissionValues submitted{
        .veskId = m_selectedVesk->id(),
        .challengeId = m_challenge.challengeId(),
        .platformId = m_selectedPlatform.platformId(),
        .materialUrl = trimWhiteSpace(m_materialUrl),
        .externalChannelName = trimWhiteSpace(m_externalChannelName),
        .metricClaimed = challenges::followerCount(m_metricClaimed).value_or(0),
    };
    const QString signature = challenges::submissionSignature(submitted);
    if (signature != m_lastSignature) {
        m_lastSignature = signature;
        m_idempotencyKey = newChallengeIdempotencyKey();
    }
    const JsonObject body = challenges::submissionRequestBody(submitted, m_idempotencyKey);

    std::optional<CreatorChallengeSubmission> created;
    std::exception_ptr failure;
    try {
        auto request = api->postJson(kPath.toString(), body);
        const JsonObject answer = co_await std::move(request);
        created = challenges::readSubmissionAnswer(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !owner || !owner->isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    if (failure) {
        self->m_submitting = false;
        self->m_error = challengeError(failure);
        Q_EMIT self->changed();
        co_return;
    }
    Q_EMIT self->submitted(challengeSubmissionValue(*created));
}

void ChallengeSubmissionScreenState::downloadBadge()
{
    m_actions.openBadge(this, m_challenge.badgeAssetUrl());
}

void ChallengeSubmissionScreenState::copyRequiredText()
{
    m_actions.copyText(m_challenge.requiredText(), m_navigator.hostFor(this));
}

} // namespace vesk
