#include "features/auth/password_recovery_screen_state.h"

#include "core/state/app_state.h"
#include "core/state/auth/app_state_auth.h"
#include "core/util/async/frame_clock.h"
#include "features/auth/auth_input_rules.h"
#include "features/auth/auth_routes.h"
#include "features/auth/email_resend_cooldown.h"
#include "shared/navigation/ui_host.h"
#include "shared/services/ui_services.h"

namespace vesk {

PasswordRecoveryScreenState::PasswordRecoveryScreenState(QObject* parent)
    : QObject(parent), m_cooldown(new EmailResendCooldown(this))
{
    connect(m_cooldown, &EmailResendCooldown::changed, this, &PasswordRecoveryScreenState::update);
}

PasswordRecoveryScreenState::~PasswordRecoveryScreenState()
{
    m_cooldown->dispose();
}

AppState* PasswordRecoveryScreenState::appState() const
{
    return m_appState.data();
}

void PasswordRecoveryScreenState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    disconnect(m_stateConnection);
    m_appState = state;
    if (state) {
        m_stateConnection = connect(state, &AppState::changed, this, &PasswordRecoveryScreenState::update);
    }
    update();
}

void PasswordRecoveryScreenState::setNavigator(QObject* navigator)
{
    if (m_route.setNavigator(navigator)) {
        installPopGuard();
        update();
    }
}

void PasswordRecoveryScreenState::setRouteId(qlonglong route)
{
    if (m_route.setId(RouteId(route))) {
        installPopGuard();
        update();
    }
}

void PasswordRecoveryScreenState::setInitialEmail(const QString& email)
{
    if (!m_complete) {
        m_emailText = email.trimmed();
        Q_EMIT changed();
    }
}

void PasswordRecoveryScreenState::setTimerSource(TimerSource* timers)
{
    m_timersSet = true;
    m_cooldown->setTimerSource(timers);
}

void PasswordRecoveryScreenState::componentComplete()
{
    m_complete = true;
    UiServices* services = UiServices::of(this);
    if (!m_timersSet && services) {
        setTimerSource(&services->timers());
    }
    if (!m_frames && services) {
        m_frames = &services->frameClock();
    }
    installPopGuard();
    update();
}

void PasswordRecoveryScreenState::installPopGuard()
{
    QPointer<PasswordRecoveryScreenState> self(this);
    m_route.guard(PopGuard{
        .canPop = [self] { return !self || self->mayClose(); },
        .onPopBlocked =
            [self] {
                if (self && !self->m_busy) {
                    self->goBack();
                }
            },
    });
}

bool PasswordRecoveryScreenState::handleSystemBack()
{
    if (mayClose()) {
        return true;
    }
    if (!m_busy) {
        goBack();
    }
    return false;
}

void PasswordRecoveryScreenState::update()
{
    Q_EMIT changed();
    if (!m_appState || !m_complete || m_appState->isAuthenticated()) {
        return;
    }
    QPointer<PasswordRecoveryScreenState> self(this);
    m_appState->auth().recordAuthDisplayStage(displayStage(), [self] {
        return self && self->m_route.isCurrent();
    });
}

void PasswordRecoveryScreenState::setEmailText(const QString& text)
{
    if (m_emailText != text) {
        m_emailText = text;
        Q_EMIT changed();
    }
}

void PasswordRecoveryScreenState::setCode(const QString& text)
{
    m_code = auth_rules::codeFieldText(text);
    Q_EMIT changed();
}

void PasswordRecoveryScreenState::setNewPassword(const QString& text)
{
    if (m_newPassword != text) {
        m_newPassword = text;
        Q_EMIT changed();
    }
}

void PasswordRecoveryScreenState::setNewPasswordConfirm(const QString& text)
{
    if (m_newPasswordConfirm != text) {
        m_newPasswordConfirm = text;
        Q_EMIT changed();
    }
}

void PasswordRecoveryScreenState::setMfa(const QString& text)
{
    if (m_mfa != text) {
        m_mfa = text;
        Q_EMIT changed();
    }
}

AuthDisplayStage PasswordRecoveryScreenState::displayStage() const
{
    if (m_mfaRequired) {
        return AuthDisplayStage::passwordRecoveryMfa;
    }
    return m_codeSent ? AuthDisplayStage::passwordRecoveryCode : AuthDisplayStage::passwordRecovery;
}

QString PasswordRecoveryScreenState::title() const
{
    if (m_mfaRequired) {
        return QStringLiteral("Подтвердите двухфакторную защиту");
    }
    if (m_registrationIncomplete) {
        return QStringLiteral("Регистрация не завершена");
    }
    return m_codeSent ? QStringLiteral("Создайте новый пароль") : QStringLiteral("Восстановление аккаунта");
}

QString PasswordRecoveryScreenState::statusMessage() const
{
    if (m_error) {
        return *m_error;
    }
    return m_appState ? m_appState->authMessage() : QString();
}

QString PasswordRecoveryScreenState::mainLabel() const
{
    if (m_busy) {
        return QStringLiteral("Проверяем...");
    }
    if (m_registrationIncomplete) {
        return QStringLiteral("Продолжить регистрацию");
    }
    if (!m_codeSent) {
        return QStringLiteral("Получить код");
    }
    return m_mfaRequired ? QStringLiteral("Подтвердить и восстановить") : QStringLiteral("Сменить пароль");
}

QString PasswordRecoveryScreenState::mainIcon() const
{
    return m_codeSent ? QStringLiteral("verified_user_rounded") : QStringLiteral("mark_email_read_rounded");
}

int PasswordRecoveryScreenState::resendSeconds() const
{
    return m_cooldown->remainingFor(m_emailText);
}

QString PasswordRecoveryScreenState::resendLabel() const
{
    const int seconds = resendSeconds();
    return seconds < 1 ? QStringLiteral("Отправить код ещё раз") : QStringLiteral("Новый код через %1 с").arg(seconds);
}

void PasswordRecoveryScreenState::submit()
{
    if (m_busy) {
        return;
    }
    if (m_registrationIncomplete) {
        returnToSignIn(true);
    } else if (!m_codeSent) {
        send();
    } else {
        confirm();
    }
}

void PasswordRecoveryScreenState::send()
{
    if (m_busy || !m_appState) {
        return;
    }
    if (m_cooldown->remainingFor(m_emailText) >= 1) {
        m_codeSent = true;
        update();
        return;
    }
    if (!auth_rules::isEmailAddress(m_emailText)) {
        m_error = QStringLiteral("Укажите действующий адрес почты");
        update();
        return;
    }
    m_busy = true;
    m_error.reset();
    update();
    spawnScreenTask(this, nullptr, runSend());
}

QCoro::Task<void> PasswordRecoveryScreenState::runSend()
{
    QPointer<PasswordRecoveryScreenState> self(this);
    QPointer<AppState> state = m_appState;
    const QString typed = m_emailText;
    auto request = state->auth().recovery().requestPasswordResetCode(typed);
    const bool sent = co_await std::move(request);
    if (!self) {
        co_return;
    }
    if (sent) {
        self->m_codeSent = true;
        self->m_code.clear();
        self->m_mfaRequired = false;
        self->m_mfa.clear();
        self->m_cooldown->start(typed);
    }
    self->m_busy = false;
    self->update();
}

void PasswordRecoveryScreenState::confirm()
{
    if (m_busy || !m_appState) {
        return;
    }
    std::optional<QString> refusal;
    if (!auth_rules::isSixDigitCode(m_code)) {
        refusal = QStringLiteral("Введите 6 цифр из письма");
    } else if (m_newPassword.size() < 12) {
        refusal = QStringLiteral("Новый пароль: не менее 12 символов");
    } else if (m_newPasswordConfirm != m_newPassword) {
        refusal = QStringLiteral("Пароли не совпадают");
    } else if (m_mfaRequired && m_mfa.trimmed().isEmpty()) {
        refusal = QStringLiteral("Введите TOTP или резервный код");
    }
    if (refusal) {
        m_error = refusal;
        update();
        return;
    }
    m_busy = true;
    m_error.reset();
    update();
    spawnScreenTask(this, nullptr, runConfirm());
}

QCoro::Task<void> PasswordRecoveryScreenState::runConfirm()
{
    QPointer<PasswordRecoveryScreenState> self(this);
    QPointer<AppState> state = m_appState;
    auto confirming =
        state->auth().recovery().confirmPasswordReset(m_code, m_emailText, m_mfa, m_newPassword, m_newPasswordConfirm);
    const EmailAuthOutcome outcome = co_await std::move(confirming);
    if (!self) {
        co_return;
    }
    if (outcome == EmailAuthOutcome::signedIn) {
        if (UiHost* navigator = self->host()) {
            navigator->popToFirst();
        }
        co_return;
    }
    if (outcome == EmailAuthOutcome::mfaRequired) {
        self->m_mfaRequired = true;
    }
    self->m_registrationIncomplete = outcome == EmailAuthOutcome::registrationRequired;
    self->m_busy = false;
    self->update();
}

void PasswordRecoveryScreenState::goBack()
{
    if (m_busy) {
        return;
    }
    Q_EMIT focusDropped();
    if (m_mfaRequired || m_codeSent) {
        m_error.reset();
        if (m_mfaRequired) {
            m_mfaRequired = false;
            m_mfa.clear();
        } else {
            m_codeSent = false;
            m_registrationIncomplete = false;
        }
        update();
        return;
    }
    if (UiHost* navigator = host()) {
        navigator->maybePop();
    }
}

void PasswordRecoveryScreenState::returnToSignIn(bool registration)
{
    if (m_busy) {
        return;
    }
    Q_EMIT focusDropped();
    const RecoveryResult result{.email = m_emailText.trimmed(),
                                .registration = registration,
                                .password = registration ? m_newPassword : QString()};
    UiHost* navigator = host();
    if (!navigator) {
        return;
    }
    if (!navigator->canPop()) {
        replaceWithEmailAuth(*navigator, result);
        return;
    }
    m_codeSent = false;
    m_mfaRequired = false;
    update();
    const RouteId route = m_route.id();
    QPointer<PasswordRecoveryScreenState> self(this);
    const auto close = [self, route, result] {
        if (!self) {
            return;
        }
        if (UiHost* shown = self->host(); shown && shown->isOpen(route)) {
            shown->pop(route, result.toVariant());
        }
    };
    if (m_frames) {
        m_frames->afterNextFrame(this, close);
    } else {
        close();
    }
}

} // namespace vesk
