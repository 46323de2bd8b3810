#include "features/legal/legal_reconsent_gate_state.h"

#include "core/legal/legal_loaders.h"
#include "core/state/app_state.h"
#include "core/state/auth/app_state_auth.h"
#include "features/legal/legal_navigation.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

LegalReconsentGateState::LegalReconsentGateState(QObject* parent) : QObject(parent) {}

LegalReconsentGateState::~LegalReconsentGateState() = default;

void LegalReconsentGateState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    m_appState = state;
    Q_EMIT changed();
}

void LegalReconsentGateState::setNavigator(QObject* navigator)
{
    if (m_navigator == navigator) {
        return;
    }
    m_navigator = navigator;
    Q_EMIT changed();
}

QVariant LegalReconsentGateState::requirementValue() const
{
    return QVariant::fromValue(LegalRequirementValue{m_requirement});
}

void LegalReconsentGateState::start()
{
    if (!m_started) {
        reload();
    }
}

void LegalReconsentGateState::reload()
{
    m_started = true;
    const quint64 generation = ++m_generation;
    m_status = QStringLiteral("loading");
    m_requirement = LegalAcceptanceRequirement::empty();
    Q_EMIT changed();
    if (!m_appState) {
        m_status = QStringLiteral("fallback");
        Q_EMIT changed();
        return;
    }
    spawnScreenTask(this, nullptr, load(generation));
}

QCoro::Task<void> LegalReconsentGateState::load(quint64 generation)
{
    QPointer<LegalReconsentGateState> self(this);
    QPointer<AppState> state = m_appState;
    const AppAccountBoundary boundary = state->captureAccountBoundary();
    std::optional<LegalAcceptanceRequirement> requirement;
    try {
        auto loading = loadLegalAcceptanceRequirement(*state);
        requirement = co_await std::move(loading);
        if (self && state && state->isCurrentAccountBoundary(boundary) && !requirement->blocksAccess()) {
            // Nothing blocks any more: the refresh lets the root leave the gate.
            auto refresh = state->auth().refreshAfterLegalAcceptance();
            co_await std::move(refresh);
        }
    } catch (...) {
        if (!requirement || requirement->blocksAccess()) {
            requirement.reset();
        }
    }
    if (!self || self->m_generation != generation) {
        co_return;
    }
    self->m_requirement = requirement.value_or(LegalAcceptanceRequirement::empty());
    self->m_status = requirement && requirement->blocksAccess() ? QStringLiteral("blocked") : QStringLiteral("fallback");
    Q_EMIT self->changed();
    if (self->m_status == u"blocked" && state) {
        state->auth().recordAuthDisplayStage(AuthDisplayStage::legalConfirmation,
                                             [self, generation] {
                                                 return self && self->m_generation == generation
                                                     && self->shownAndCurrent();
                                             });
    }
}

bool LegalReconsentGateState::shownAndCurrent() const
{
    if (m_status != u"blocked") {
        return false;
    }
    UiHost* host = m_host ? m_host : enclosingNavigator(this, m_navigator);
    return host && host->isCurrent(RouteId(m_routeId));
}

void LegalReconsentGateState::logout()
{
    if (m_appState) {
        spawnScreenTask(this, nullptr, m_appState->logout());
    }
}

AppState* LegalReconsentGateState::appState() const
{
    return m_appState.data();
}

} // namespace vesk
