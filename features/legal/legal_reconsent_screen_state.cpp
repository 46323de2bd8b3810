#include "features/legal/legal_reconsent_screen_state.h"

#include "core/api/tolvane_api.h"
#include "core/json/json_value.h"
#include "core/state/app_state.h"
#include "core/state/auth/app_state_auth.h"
#include "features/legal/legal_navigation.h"
#include "features/legal/legal_reconsent_gate_state.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

LegalReconsentScreenState::LegalReconsentScreenState(QObject* parent) : QObject(parent) {}

LegalReconsentScreenState::~LegalReconsentScreenState()
{
    // The route outlives the screen (it is the root's home): back is its
    // own again.
    if (m_guarded) {
        if (UiHost* navigator = host()) {
            navigator->setPopGuard(RouteId(m_routeId), PopGuard{});
        }
    }
}

void LegalReconsentScreenState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    m_appState = state;
    Q_EMIT changed();
}

void LegalReconsentScreenState::setGate(LegalReconsentGateState* gate)
{
    if (m_gate == gate) {
        return;
    }
    m_gate = gate;
    Q_EMIT changed();
}

QVariant LegalReconsentScreenState::requirementValue() const
{
    return QVariant::fromValue(LegalRequirementValue{m_requirement});
}

void LegalReconsentScreenState::setRequirementValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<LegalRequirementValue>()) {
        setRequirement(value.value<LegalRequirementValue>().requirement);
    }
}

void LegalReconsentScreenState::setRequirement(const LegalAcceptanceRequirement& requirement)
{
    if (identityOf(requirement) != identityOf(m_requirement)) {
        m_accepted.clear();
    }
    m_requirement = requirement;
    Q_EMIT changed();
}

void LegalReconsentScreenState::setNavigator(QObject* navigator)
{
    if (m_navigator == navigator) {
        return;
    }
    m_navigator = navigator;
    Q_EMIT changed();
}

UiHost* LegalReconsentScreenState::host() const
{
    return m_host ? m_host : enclosingNavigator(this, m_navigator);
}

void LegalReconsentScreenState::componentComplete()
{
    if (UiHost* navigator = host()) {
        navigator->setPopGuard(RouteId(m_routeId), PopGuard{.canPop = [] { return false; }, .onPopBlocked = {}});
        m_guarded = true;
    }
}

QString LegalReconsentScreenState::identityOf(const LegalAcceptanceRequirement& requirement)
{
    QStringList entries;
    for (const LegalDocumentItem& document : requirement.documents()) {
        entries.append(document.slug() + u'|' + document.version() + u'|' + document.action());
    }
    return entries.join(u'\n');
}

QString LegalReconsentScreenState::consentTitle(const QString& slug)
{
    if (slug == u"personal-data-consent") {
        return QStringLiteral("Даю согласие на обработку персональных данных");
    }
    if (slug == u"public-data-consent") {
        return QStringLiteral("Даю согласие на публичное размещение данных");
    }
    if (slug == u"marketing-consent") {
        return QStringLiteral("Согласен получать рекламные сообщения");
    }
    return QStringLiteral("Подтверждаю отдельное согласие");
}

QList<LegalDocumentItem> LegalReconsentScreenState::generalList() const
{
    QList<LegalDocumentItem> general;
    for (const LegalDocumentItem& document : m_requirement.documents()) {
        if (!legalDocumentNeedsSeparateConsent(document)) {
            general.append(document);
        }
    }
    return general;
}

bool LegalReconsentScreenState::generalChecked() const
{
    const QList<LegalDocumentItem> general = generalList();
    if (general.isEmpty()) {
        return false;
    }
    for (const LegalDocumentItem& document : general) {
        if (!m_accepted.contains(document.slug())) {
            return false;
        }
    }
    return true;
}

QStringList LegalReconsentScreenState::generalSlugs() const
{
    QStringList slugs;
    for (const LegalDocumentItem& document : generalList()) {
        slugs.append(document.slug());
    }
    return slugs;
}

QVariant LegalReconsentScreenState::generalDocuments() const
{
    // With no separate consent the general documents are the whole requirement.
    return legalDocumentsValue(generalList());
}

QVariantList LegalReconsentScreenState::consents() const
{
    QVariantList rows;
    for (const LegalDocumentItem& document : m_requirement.documents()) {
        if (!legalDocumentNeedsSeparateConsent(document)) {
            continue;
        }
        rows.append(QVariantMap{{QStringLiteral("slug"), document.slug()},
                                {QStringLiteral("title"), consentTitle(document.slug())},
                                {QStringLiteral("checked"), m_accepted.contains(document.slug())},
                                {QStringLiteral("documents"), legalDocumentsValue({document})}});
    }
    return rows;
}

bool LegalReconsentScreenState::canContinue() const
{
    return !m_submitting && m_accepted.size() == m_requirement.documents().size();
}

QString LegalReconsentScreenState::continueLabel() const
{
    return m_submitting ? QStringLiteral("Сохраняем...") : QStringLiteral("Продолжить");
}

void LegalReconsentScreenState::setGeneral(bool checked)
{
    if (m_submitting) {
        return;
    }
    for (const LegalDocumentItem& document : generalList()) {
        if (checked) {
            m_accepted.insert(document.slug());
        } else {
            m_accepted.remove(document.slug());
        }
    }
    Q_EMIT changed();
}

void LegalReconsentScreenState::setConsent(const QString& slug, bool checked)
{
    if (m_submitting) {
        return;
    }
    bool known = false;
    for (const LegalDocumentItem& document : m_requirement.documents()) {
        known = known || (document.slug() == slug && legalDocumentNeedsSeparateConsent(document));
    }
    if (!known) {
        return;
    }
    if (checked) {
        m_accepted.insert(slug);
    } else {
        m_accepted.remove(slug);
    }
    Q_EMIT changed();
}

void LegalReconsentScreenState::submit()
{
    if (m_submitting || m_accepted.size() != m_requirement.documents().size() || !m_appState) {
        return;
    }
    const QString identity = identityOf(m_requirement);
    m_submitting = true;
    m_errorText.clear();
    Q_EMIT changed();
    spawnScreenTask(this, nullptr, send(identity));
}

QCoro::Task<void> LegalReconsentScreenState::send(QString identity)
{
    QPointer<LegalReconsentScreenState> self(this);
    QPointer<AppState> state = m_appState;
    const AppAccountBoundary boundary = state->captureAccountBoundary();
    JsonArray acceptances;
    for (const LegalDocumentItem& document : m_requirement.documents()) {
        JsonObject entry;
        entry.insert(QStringLiteral("slug"), document.slug());
        entry.insert(QStringLiteral("version"), document.version());
        entry.insert(QStringLiteral("action"), document.action());
        acceptances.append(std::move(entry));
    }
    JsonObject body;
    body.insert(QStringLiteral("context"), QStringLiteral("mandatory_reconsent"));
    body.insert(QStringLiteral("acceptances"), std::move(acceptances));
    const auto current = [&] { return self && state && state->isCurrentAccountBoundary(boundary); };
    try {
        const std::shared_ptr<TolvaneApi> api = state->api();
        auto posting = api->postJson(QStringLiteral("/legal/acceptances/"), std::move(body));
        co_await std::move(posting);
        if (!current()) {
            co_return;
        }
        if (identityOf(self->m_requirement) != identity) {
            // The list changed meanwhile: the user confirms the new one.
            self->m_submitting = false;
            Q_EMIT self->changed();
            co_return;
        }
        auto accepting = self->accepted();
        co_await std::move(accepting);
        if (current()) {
            if (state->legalAccessBlocked()) {
                self->reload();
            }
            if (self) {
                self->m_submitting = false;
                Q_EMIT self->changed();
            }
        }
    } catch (...) {
        if (self) {
            self->m_submitting = false;
            self->m_errorText = QStringLiteral("Не удалось сохранить согласия. Проверьте соединение.");
            Q_EMIT self->changed();
        }
    }
}

QCoro::Task<void> LegalReconsentScreenState::accepted()
{
    if (m_onAccepted) {
        auto task = m_onAccepted();
        co_await std::move(task);
        co_return;
    }
    QPointer<AppState> state = m_appState;
    if (state) {
        auto refresh = state->auth().refreshAfterLegalAcceptance();
        co_await std::move(refresh);
    }
}

void LegalReconsentScreenState::reload()
{
    if (m_onReload) {
        m_onReload();
    } else if (m_gate) {
        m_gate->reload();
    }
}

void LegalReconsentScreenState::logout()
{
    if (m_submitting || !m_appState) {
        return;
    }
    m_submitting = true;
    Q_EMIT changed();
    spawnScreenTask(this, nullptr, m_appState->logout());
}

AppState* LegalReconsentScreenState::appState() const
{
    return m_appState.data();
}

LegalReconsentGateState* LegalReconsentScreenState::gate() const
{
    return m_gate.data();
}

} // namespace vesk
