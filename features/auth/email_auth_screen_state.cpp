#include "features/auth/email_auth_screen_state.h"

#include "core/legal/legal_loaders.h"
#include "core/state/app_state.h"
#include "core/state/auth/app_state_auth.h"
#include "core/state/auth/friendly_auth_error.h"
#include "core/state/auth/restore_date_text.h"
#include "features/auth/auth_input_rules.h"
#include "features/auth/auth_routes.h"
#include "features/auth/email_resend_cooldown.h"
#include "features/legal/legal_navigation.h"
#include "shared/navigation/ui_host.h"
#include "shared/services/ui_services.h"

namespace vesk {

namespace {

using Step = EmailAuthScreenState::Step;

const QString kPersonalDataConsent = QStringLiteral("personal-data-consent");

} // namespace

EmailAuthScreenState::EmailAuthScreenState(QObject* parent)
    : QObject(parent), m_codeCooldown(new EmailResendCooldown(this)), m_restoreCooldown(new EmailResendCooldown(this))
{
    connect(m_codeCooldown, &EmailResendCooldown::changed, this, &EmailAuthScreenState::update);
    connect(m_restoreCooldown, &EmailResendCooldown::changed, this, &EmailAuthScreenState::update);
}

EmailAuthScreenState::~EmailAuthScreenState()
{
    m_codeCooldown->dispose();
    m_restoreCooldown->dispose();
}

AppState* EmailAuthScreenState::appState() const
{
    return m_appState.data();
}

void EmailAuthScreenState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    disconnect(m_stateConnection);
    m_appState = state;
    if (state) {
        // The screen follows every notification of the state.
        m_stateConnection = connect(state, &AppState::changed, this, &EmailAuthScreenState::followState);
    }
    maybeLoadDocumentsForRegistration();
    followState();
}

void EmailAuthScreenState::followState()
{
    noteEndedSession();
    update();
}

// A session the state ended on its own (no call of this screen waiting)
// tells the user, as an error, why they are signing in again; whether it
// came before the screen or after. The screen's next action takes the
// status box over.
void EmailAuthScreenState::noteEndedSession()
{
    const bool ended =
        m_appState && !m_appState->isAuthenticated() && m_appState->authMessage() == sessionExpiredMessage();
    if (ended && !m_endedSessionSeen && !m_busy) {
        m_showStatus = true;
        m_statusIsError = true;
    }
    m_endedSessionSeen = ended;
}

void EmailAuthScreenState::setNavigator(QObject* navigator)
{
    if (m_route.setNavigator(navigator)) {
        installPopGuard();
        update();
    }
}

void EmailAuthScreenState::setRouteId(qlonglong route)
{
    if (m_route.setId(RouteId(route))) {
        installPopGuard();
        update();
    }
}

void EmailAuthScreenState::setInitialEmail(const QString& email)
{
    if (!m_complete) {
        m_emailText = email.trimmed();
        Q_EMIT changed();
    }
}

void EmailAuthScreenState::setRegistration(bool registration)
{
    if (m_complete) {
        return;
    }
    m_openedForRegistration = registration;
    m_step = registration ? Step::profile : Step::email;
    Q_EMIT changed();
}

void EmailAuthScreenState::setRegistrationPassword(const QString& password)
{
    if (m_registrationPassword != password) {
        m_registrationPassword = password;
        Q_EMIT changed();
    }
}

void EmailAuthScreenState::setTimerSource(TimerSource* timers)
{
    m_timersSet = true;
    m_codeCooldown->setTimerSource(timers);
    m_restoreCooldown->setTimerSource(timers);
}

void EmailAuthScreenState::componentComplete()
{
    m_complete = true;
    if (!m_timersSet) {
        if (UiServices* services = UiServices::of(this)) {
            setTimerSource(&services->timers());
        }
    }
    installPopGuard();
    maybeLoadDocumentsForRegistration();
    update();
}

void EmailAuthScreenState::installPopGuard()
{
    QPointer<EmailAuthScreenState> self(this);
    m_route.guard(PopGuard{
        .canPop = [self] { return !self || (!self->m_busy && self->m_step == Step::email); },
        .onPopBlocked =
            [self] {
                if (self && !self->m_busy) {
                    self->goBack();
                }
            },
    });
}

bool EmailAuthScreenState::handleSystemBack()
{
    if (!m_busy && m_step == Step::email) {
        return true;
    }
    if (!m_busy) {
        goBack();
    }
    return false;
}

void EmailAuthScreenState::update()
{
    Q_EMIT changed();
    reportStage();
    if (m_step == Step::profile && !documentsReady() && !m_loadingDocuments && !authenticated()) {
        reportDocumentsUnavailable();
    }
}

std::optional<AuthDisplayStage> EmailAuthScreenState::displayStage() const
{
    if (authenticated()) {
        return std::nullopt;
    }
    switch (m_step) {
    case Step::email: return AuthDisplayStage::emailEntry;
    case Step::code:
        if (m_mfaRequired) {
            return AuthDisplayStage::mfaEntry;
        }
        return m_passwordRequired ? AuthDisplayStage::passwordEntry : AuthDisplayStage::emailCodeEntry;
    case Step::profile: return AuthDisplayStage::registrationForm;
    case Step::restore: return std::nullopt;
    }
    return std::nullopt;
}

void EmailAuthScreenState::reportStage()
{
    const std::optional<AuthDisplayStage> stage = displayStage();
    if (!stage || !m_appState || !m_complete) {
        return;
    }
    QPointer<EmailAuthScreenState> self(this);
    m_appState->auth().recordAuthDisplayStage(*stage, [self] { return self && self->m_route.isCurrent(); });
}

void EmailAuthScreenState::reportDocumentsUnavailable()
{
    if (!m_appState || !m_complete) {
        return;
    }
    QPointer<EmailAuthScreenState> self(this);
    m_appState->auth().recordAuthDisplayStage(AuthDisplayStage::registrationDocumentsUnavailable,
                                              [self] { return self && self->m_route.isCurrent(); });
}

void EmailAuthScreenState::maybeLoadDocumentsForRegistration()
{
    if (m_complete && m_appState && m_openedForRegistration && !m_documentsRequested) {
        m_documentsRequested = true;
        loadLegalRegistrationDocuments();
    }
}

// Fields.

void EmailAuthScreenState::setField(QString& field, const QString& text, bool clearsError)
{
    const bool same = field == text;
    field = text;
    if (clearsError) {
        clearInputError();
    }
    if (!same || clearsError) {
        Q_EMIT changed();
    }
}

void EmailAuthScreenState::setEmailText(const QString& text)
{
    setField(m_emailText, text, true);
    // Another address may have its own cool-down, or none.
    reportStage();
}

void EmailAuthScreenState::setCode(const QString& text)
{
    // A refused character still notifies, so the field drops it again.
    setField(m_code, auth_rules::codeFieldText(text), true);
    if (m_code != text) {
        Q_EMIT changed();
    }
}

void EmailAuthScreenState::setPassword(const QString& text)
{
    setField(m_password, text, true);
}

void EmailAuthScreenState::setMfa(const QString& text)
{
    setField(m_mfa, text, true);
}

void EmailAuthScreenState::setName(const QString& text)
{
    setField(m_name, text, false);
}

void EmailAuthScreenState::setUsername(const QString& text)
{
    setField(m_username, auth_rules::usernameFieldText(text), false);
    if (m_username != text) {
        Q_EMIT changed();
    }
}

void EmailAuthScreenState::setRestoreCode(const QString& text)
{
    setField(m_restoreCode, auth_rules::codeFieldText(text), false);
    if (m_restoreCode != text) {
        Q_EMIT changed();
    }
}

void EmailAuthScreenState::setRestorePassword(const QString& text)
{
    setField(m_restorePassword, text, false);
}

void EmailAuthScreenState::setRestoreNewPassword(const QString& text)
{
    setField(m_restoreNewPassword, text, false);
}

void EmailAuthScreenState::setRestoreNewPasswordConfirm(const QString& text)
{
    setField(m_restoreNewPasswordConfirm, text, false);
}

void EmailAuthScreenState::setRestoreMfa(const QString& text)
{
    setField(m_restoreMfa, text, false);
}

void EmailAuthScreenState::setBirthDate(const QDate& date)
{
    m_birthDate = date;
    Q_EMIT changed();
}

// Derived values.

QString EmailAuthScreenState::email() const
{
    return auth_rules::normalizedEmail(m_emailText);
}

QString EmailAuthScreenState::stepName() const
{
    switch (m_step) {
    case Step::email: return QStringLiteral("email");
    case Step::code: return QStringLiteral("code");
    case Step::profile: return QStringLiteral("profile");
    case Step::restore: return QStringLiteral("restore");
    }
    return QStringLiteral("email");
}

bool EmailAuthScreenState::authenticated() const
{
    return m_appState && m_appState->isAuthenticated();
}

QString EmailAuthScreenState::title() const
{
    if (m_mfaRequired) {
        return QStringLiteral("Двухфакторная защита");
    }
    if (m_passwordRequired) {
        return QStringLiteral("Пароль аккаунта");
    }
    switch (m_step) {
    case Step::email: return QStringLiteral("Добро пожаловать в Vesk");
    case Step::code: return QStringLiteral("Введите код");
    case Step::profile: return QStringLiteral("Продолжить регистрацию");
    case Step::restore: return QStringLiteral("Аккаунт был удалён");
    }
    return {};
}

QString EmailAuthScreenState::subtitle() const
{
    if (m_mfaRequired) {
        return QStringLiteral("Введите 6-значный код TOTP или один резервный код.");
    }
    if (m_passwordRequired) {
        return {};
    }
    switch (m_step) {
    case Step::email: return {};
    case Step::code: return QStringLiteral("Мы отправили 6-значный код на ") + email();
    case Step::profile: return QStringLiteral("Почта подтверждена");
    case Step::restore:
        return QStringLiteral("Срок восстановления ещё не истёк. Вы можете вернуть аккаунт и его доступные данные.");
    }
    return {};
}

bool EmailAuthScreenState::statusVisible() const
{
    return m_showStatus && !m_inputError && !statusMessage().isEmpty();
}

QString EmailAuthScreenState::statusMessage() const
{
    return m_appState ? m_appState->authMessage() : QString();
}

int EmailAuthScreenState::codeResendSeconds() const
{
    return m_codeCooldown->remainingFor(email());
}

QString EmailAuthScreenState::resendLabel(int seconds, const QString& ready) const
{
    return seconds < 1 ? ready : QStringLiteral("Новый код через %1 с").arg(seconds);
}

QString EmailAuthScreenState::codeResendLabel() const
{
    return resendLabel(codeResendSeconds(), QStringLiteral("Отправить код ещё раз"));
}

QList<LegalDocumentItem> EmailAuthScreenState::registrationDocumentsOf(const QList<LegalDocumentItem>& loaded)
{
    const QStringList& required = AppStateAuth::legalDocumentSlugs();
    QList<LegalDocumentItem> kept;
    for (const LegalDocumentItem& document : loaded) {
        if (document.status() == u"published" && !document.version().isEmpty() && required.contains(document.slug())) {
            kept.append(document);
        }
    }
    return kept;
}

QVariant EmailAuthScreenState::termsDocuments() const
{
    QList<LegalDocumentItem> terms;
    for (const LegalDocumentItem& document : m_documents) {
        if (document.slug() != kPersonalDataConsent) {
            terms.append(document);
        }
    }
    return legalDocumentsValue(terms);
}

QVariant EmailAuthScreenState::personalDataDocuments() const
{
    QList<LegalDocumentItem> consent;
    for (const LegalDocumentItem& document : m_documents) {
        if (document.slug() == kPersonalDataConsent) {
            consent.append(document);
        }
    }
    return legalDocumentsValue(consent);
}

bool EmailAuthScreenState::documentsReady() const
{
    for (const QString& slug : AppStateAuth::legalDocumentSlugs()) {
        const bool present = std::any_of(m_documents.begin(), m_documents.end(),
                                         [&](const LegalDocumentItem& document) { return document.slug() == slug; });
        if (!present) {
            return false;
        }
    }
    return true;
}

QString EmailAuthScreenState::birthDateLabel() const
{
    return m_birthDate.isValid() ? auth_rules::dateText(m_birthDate) : QStringLiteral("Укажите дату рождения");
}

bool EmailAuthScreenState::hasRegistrationSession() const
{
    return m_appState && m_appState->signInFlow().registrationSession.has_value();
}

QString EmailAuthScreenState::profileResendLabel() const
{
    return resendLabel(codeResendSeconds(), QStringLiteral("Запросить новый код"));
}

bool EmailAuthScreenState::canCompleteProfile() const
{
    return !m_busy && documentsReady() && m_acceptTerms && m_acceptPersonalData && m_birthDate.isValid() &&
           hasRegistrationSession();
}

QString EmailAuthScreenState::usernameCounter() const
{
    return QStringLiteral("%1/%2").arg(m_username.size()).arg(auth_rules::kUsernameMaxLength);
}

QString EmailAuthScreenState::restoreInfoText() const
{
    if (m_appState) {
        if (const std::optional<Instant>& until = m_appState->signInFlow().accountRestoreUntil) {
            return QStringLiteral("Аккаунт можно восстановить до ") +
                   auth_rules::dateText(until->toLocalDateTime().date()) +
                   QStringLiteral(". Для подтверждения мы отправим новый код на почту.");
        }
    }
    return QStringLiteral("Подтвердите восстановление — мы отправим новый код на почту аккаунта.");
}

QString EmailAuthScreenState::restoreSubmitLabel() const
{
    if (m_busy) {
        return QStringLiteral("Проверяем...");
    }
    return m_restoreCodeSent && m_restoreMfaRequired ? QStringLiteral("Подтвердить и восстановить")
                                                     : QStringLiteral("Восстановить аккаунт");
}

int EmailAuthScreenState::restoreResendSeconds() const
{
    return m_restoreCooldown->remainingFor(email());
}

QString EmailAuthScreenState::restoreResendLabel() const
{
    return resendLabel(restoreResendSeconds(), QStringLiteral("Отправить новый код ещё раз"));
}

// Common pieces.

void EmailAuthScreenState::beginAction()
{
    m_busy = true;
    m_inputError.reset();
    m_showStatus = true;
    m_statusIsError = false;
    update();
}

void EmailAuthScreenState::clearInputError()
{
    if (!m_inputError) {
        return;
    }
    m_inputError.reset();
    m_showStatus = false;
    m_statusIsError = false;
    Q_EMIT changed();
}

bool EmailAuthScreenState::validateEmail()
{
    if (auth_rules::isEmailAddress(email())) {
        return true;
    }
    m_inputError = QStringLiteral("Укажите адрес почты, например name@example.ru");
    update();
    return false;
}

void EmailAuthScreenState::setPreAuthLegalAccepted(bool accepted)
{
    if (m_preAuthLegalAccepted != accepted) {
        m_preAuthLegalAccepted = accepted;
        update();
    }
}

void EmailAuthScreenState::setAcceptTerms(bool accepted)
{
    if (m_acceptTerms != accepted) {
        m_acceptTerms = accepted;
        update();
    }
}

void EmailAuthScreenState::setAcceptPersonalData(bool accepted)
{
    if (m_acceptPersonalData != accepted) {
        m_acceptPersonalData = accepted;
        update();
    }
}

void EmailAuthScreenState::toggleRestoreWithNewPassword()
{
    m_restoreWithNewPassword = !m_restoreWithNewPassword;
    update();
}

// The e-mail and code steps.

void EmailAuthScreenState::sendCode(bool renewRegistration)
{
    if (m_busy || !(m_preAuthLegalAccepted || renewRegistration) || !m_appState) {
        return;
    }
    if (m_codeCooldown->remainingFor(email()) >= 1) {
        if (!renewRegistration) {
            openExistingCode();
        }
        return;
    }
    if (!validateEmail()) {
        return;
    }
    beginAction();
    spawnScreenTask(this, nullptr, runSendCode(renewRegistration));
}

QCoro::Task<void> EmailAuthScreenState::runSendCode(bool renewRegistration)
{
    QPointer<EmailAuthScreenState> self(this);
    QPointer<AppState> state = m_appState;
    const QString address = email();
    const std::optional<QString> previous = state->signInFlow().registrationEmail;
    auto request = state->auth().requestEmailCode(address);
    const bool sent = co_await std::move(request);
    if (!self || !state) {
        co_return;
    }
    self->m_statusIsError = !sent;
    if (!sent && self->m_step != Step::profile) {
        self->m_inputError = state->authMessage();
    }
    if (sent) {
        if (previous && *previous != address) {
            self->m_name.clear();
            self->m_username.clear();
            self->m_birthDate = QDate();
            self->m_acceptTerms = false;
            self->m_acceptPersonalData = false;
        }
        if (!renewRegistration) {
            self->m_registrationPassword.clear();
            self->m_openedForRegistration = false;
        } else {
            self->m_preAuthLegalAccepted = true;
        }
        self->m_codeCooldown->start(address);
        self->m_step = Step::code;
        self->m_passwordRequired = false;
        self->m_mfaRequired = false;
        self->m_password.clear();
        self->m_mfa.clear();
        self->m_code.clear();
    }
    self->m_busy = false;
    self->update();
}

void EmailAuthScreenState::openExistingCode()
{
    if (m_busy || !m_preAuthLegalAccepted || !validateEmail()) {
        return;
    }
    m_inputError.reset();
    m_showStatus = false;
    m_step = Step::code;
    m_passwordRequired = false;
    m_mfaRequired = false;
    m_code.clear();
    m_password.clear();
    m_mfa.clear();
    update();
}

void EmailAuthScreenState::confirmCode()
{
    if (m_busy || !m_appState) {
        return;
    }
    if (!auth_rules::isSixDigitCode(m_code)) {
        m_inputError = QStringLiteral("Введите 6 цифр из письма");
        update();
        return;
    }
    beginAction();
    spawnScreenTask(this, nullptr, runConfirm(std::nullopt, std::nullopt, ConfirmFrom::code));
}

void EmailAuthScreenState::confirmPassword()
{
    if (m_busy || !m_appState) {
        return;
    }
    if (m_password.isEmpty()) {
        m_inputError = QStringLiteral("Введите пароль аккаунта");
        update();
        return;
    }
    beginAction();
    spawnScreenTask(this, nullptr, runConfirm(m_password, std::nullopt, ConfirmFrom::password));
}

void EmailAuthScreenState::confirmMfa()
{
    if (m_busy || !m_appState) {
        return;
    }
    if (m_mfa.trimmed().isEmpty()) {
        m_inputError = QStringLiteral("Введите TOTP или резервный код");
        update();
        return;
    }
    beginAction();
    spawnScreenTask(this, nullptr, runConfirm(m_password, m_mfa, ConfirmFrom::mfa));
}

QCoro::Task<void> EmailAuthScreenState::runConfirm(std::optional<QString> password, std::optional<QString> mfaCode,
                                                   ConfirmFrom from)
{
    QPointer<EmailAuthScreenState> self(this);
    QPointer<AppState> state = m_appState;
    auto confirming = state->auth().confirmEmailCode(m_code, email(), std::move(password), std::move(mfaCode));
    const EmailAuthOutcome outcome = co_await std::move(confirming);
    if (!self || !state) {
        co_return;
    }
    self->applyOutcome(outcome, from);
}

void EmailAuthScreenState::applyOutcome(EmailAuthOutcome outcome, ConfirmFrom from)
{
    // The password form follows only the code; the two-factor form follows
    // the code or the password; a restore demand may follow any of them.
    const bool fromCode = from == ConfirmFrom::code;
    m_statusIsError = outcome == EmailAuthOutcome::failed;
    if (outcome == EmailAuthOutcome::failed) {
        m_inputError = statusMessage();
    }
    switch (outcome) {
    case EmailAuthOutcome::registrationRequired:
        if (fromCode) {
            m_step = Step::profile;
            m_busy = false;
            loadLegalRegistrationDocuments();
        }
        break;
    case EmailAuthOutcome::passwordRequired:
        if (fromCode) {
            m_step = Step::code;
            m_passwordRequired = true;
        }
        break;
    case EmailAuthOutcome::mfaRequired:
        if (from != ConfirmFrom::mfa) {
            m_step = Step::code;
            m_mfaRequired = true;
            m_mfa.clear();
        }
        break;
    case EmailAuthOutcome::accountRestoreRequired:
        prepareAccountRestore();
        break;
    case EmailAuthOutcome::signedIn:
    case EmailAuthOutcome::failed:
        break;
    }
    m_busy = false;
    update();
}

// The profile step.

void EmailAuthScreenState::completeProfile()
{
    if (m_busy || !m_acceptTerms || !m_acceptPersonalData || !m_birthDate.isValid() || !m_appState) {
        return;
    }
    beginAction();
    spawnScreenTask(this, nullptr, runCompleteProfile());
}

QCoro::Task<void> EmailAuthScreenState::runCompleteProfile()
{
    QPointer<EmailAuthScreenState> self(this);
    QPointer<AppState> state = m_appState;
    JsonObject versions;
    for (const LegalDocumentItem& document : m_documents) {
        versions.insert(document.slug(), document.version());
    }
    auto completing = state->auth().completeEmailProfile(m_birthDate, email(), std::move(versions), m_acceptTerms,
                                                         m_name, m_registrationPassword, m_acceptPersonalData,
                                                         m_username);
    co_await std::move(completing);
    if (!self || !state) {
        co_return;
    }
    self->m_busy = false;
    self->m_statusIsError = !state->isAuthenticated();
    if (state->auth().legalDocumentsOutdated()) {
        self->loadLegalRegistrationDocuments();
    }
    self->update();
}

void EmailAuthScreenState::loadLegalRegistrationDocuments()
{
    if (m_loadingDocuments || !m_appState) {
        return;
    }
    m_loadingDocuments = true;
    m_documents.clear();
    m_acceptTerms = false;
    m_acceptPersonalData = false;
    update();
    spawnScreenTask(this, nullptr, runLoadDocuments());
}

QCoro::Task<void> EmailAuthScreenState::runLoadDocuments()
{
    QPointer<EmailAuthScreenState> self(this);
    QPointer<AppState> state = m_appState;
    QList<LegalDocumentItem> loaded;
    try {
        auto loading = loadLegalDocuments(*state);
        loaded = co_await std::move(loading);
    } catch (...) {
        // The form explains the missing documents and offers a reload.
        loaded.clear();
    }
    if (!self) {
        co_return;
    }
    self->m_documents = registrationDocumentsOf(loaded);
    self->m_loadingDocuments = false;
    self->update();
}

void EmailAuthScreenState::pickRegistrationBirthday()
{
    if (m_busy || !host()) {
        return;
    }
    spawnScreenTask(this, nullptr, runPickBirthday());
}

QCoro::Task<void> EmailAuthScreenState::runPickBirthday()
{
    QPointer<EmailAuthScreenState> self(this);
    const QDate today = m_today ? m_today() : QDate::currentDate();
    auto picking = pickBirthDate(*host(), auth_rules::birthDateRange(today, m_birthDate));
    const std::optional<QDate> chosen = co_await std::move(picking);
    if (self && chosen) {
        self->setBirthDate(*chosen);
    }
}

// The restore step.

void EmailAuthScreenState::prepareAccountRestore()
{
    m_step = Step::restore;
    m_restoreCodeSent = false;
    m_restoreWithNewPassword = false;
    m_restoreMfaRequired = false;
    m_restoreCode.clear();
    m_restoreNewPassword.clear();
    m_restoreNewPasswordConfirm.clear();
    m_restoreMfa.clear();
    m_restorePassword = m_password;
    update();
}

void EmailAuthScreenState::submitRestore()
{
    if (m_restoreCodeSent) {
        confirmAccountRestore();
    } else {
        sendAccountRestoreCode();
    }
}

void EmailAuthScreenState::sendAccountRestoreCode()
{
    if (m_busy || m_restoreCooldown->remainingFor(email()) >= 1 || !m_appState) {
        return;
    }
    beginAction();
    spawnScreenTask(this, nullptr, runSendRestoreCode());
}

QCoro::Task<void> EmailAuthScreenState::runSendRestoreCode()
{
    QPointer<EmailAuthScreenState> self(this);
    QPointer<AppState> state = m_appState;
    const QString address = email();
    auto request = state->auth().recovery().requestAccountRestoreCode(address);
    const bool sent = co_await std::move(request);
    if (!self) {
        co_return;
    }
    self->m_statusIsError = !sent;
    if (sent) {
        self->m_restoreCodeSent = true;
        self->m_restoreCooldown->start(address);
    }
    self->m_busy = false;
    self->update();
}

void EmailAuthScreenState::confirmAccountRestore()
{
    if (m_busy || !m_appState) {
        return;
    }
    beginAction();
    spawnScreenTask(this, nullptr, runConfirmRestore());
}

QCoro::Task<void> EmailAuthScreenState::runConfirmRestore()
{
    QPointer<EmailAuthScreenState> self(this);
    QPointer<AppState> state = m_appState;
    const bool withNew = m_restoreWithNewPassword;
    auto confirming = state->auth().recovery().confirmAccountRestore(
        withNew ? QString() : m_restorePassword, email(), m_restoreCode, m_restoreMfa,
        withNew ? m_restoreNewPassword : QString(), withNew ? m_restoreNewPasswordConfirm : QString());
    const EmailAuthOutcome outcome = co_await std::move(confirming);
    if (!self) {
        co_return;
    }
    if (outcome == EmailAuthOutcome::signedIn) {
        if (UiHost* navigator = self->host()) {
            navigator->popToFirst();
        }
        // busy stays: the screen is about to go.
        self->update();
        co_return;
    }
    self->m_statusIsError = outcome == EmailAuthOutcome::failed;
    self->m_restoreMfaRequired = outcome == EmailAuthOutcome::mfaRequired;
    if (self->m_restoreMfaRequired) {
        self->m_restoreMfa.clear();
    }
    self->m_busy = false;
    self->update();
}

// Recovery and back.

void EmailAuthScreenState::openRecovery()
{
    if (m_busy || !host()) {
        return;
    }
    spawnScreenTask(this, nullptr, runRecovery());
}

QCoro::Task<void> EmailAuthScreenState::runRecovery()
{
    QPointer<EmailAuthScreenState> self(this);
    auto recovering = showPasswordRecovery(*host(), m_emailText);
    const std::optional<RecoveryResult> result = co_await std::move(recovering);
    if (!self || !result) {
        co_return;
    }
    self->m_emailText = result->email;
    self->m_step = result->registration ? Step::profile : Step::email;
    self->m_registrationPassword = result->password;
    self->m_openedForRegistration = result->registration;
    self->m_passwordRequired = false;
    self->m_mfaRequired = false;
    self->m_inputError.reset();
    self->m_showStatus = false;
    self->m_code.clear();
    self->m_password.clear();
    self->m_mfa.clear();
    if (result->registration) {
        self->loadLegalRegistrationDocuments();
    }
    self->update();
}

void EmailAuthScreenState::goBack()
{
    if (m_busy) {
        return;
    }
    Q_EMIT focusDropped();
    m_inputError.reset();
    m_showStatus = false;
    m_statusIsError = false;
    switch (m_step) {
    case Step::profile:
        m_step = m_openedForRegistration ? Step::email : Step::code;
        m_registrationPassword.clear();
        m_acceptTerms = false;
        m_acceptPersonalData = false;
        m_birthDate = QDate();
        break;
    case Step::restore:
        m_step = Step::email;
        m_passwordRequired = false;
        m_mfaRequired = false;
        m_restoreCodeSent = false;
        m_restoreMfaRequired = false;
        break;
    case Step::code:
        if (m_mfaRequired) {
            m_mfaRequired = false;
        } else if (m_passwordRequired) {
            m_passwordRequired = false;
        } else {
            m_step = Step::email;
        }
        break;
    case Step::email:
        break;
    }
    update();
}

} // namespace vesk
