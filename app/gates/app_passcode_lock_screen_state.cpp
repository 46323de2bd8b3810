#include "app/gates/app_passcode_lock_screen_state.h"

#include "core/api/user_facing_error.h"
#include "core/state/app_state.h"
#include "core/state/security/app_state_passcode.h"
#include "shared/navigation/ui_host.h"

#include <algorithm>

namespace vesk {

AppPasscodeLockScreenState::AppPasscodeLockScreenState(QObject* parent) : QObject(parent) {}

AppPasscodeLockScreenState::~AppPasscodeLockScreenState() = default;

QUrl AppPasscodeLockScreenState::recoveryDialogUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/App/PasscodeRecoveryDialog.qml"));
}

QString AppPasscodeLockScreenState::recoveryDialogRouteName()
{
    return QStringLiteral("passcode-recovery-dialog");
}

QString AppPasscodeLockScreenState::incompleteEntryMessage()
{
    return QStringLiteral("Введите все 6 цифр кода.");
}

bool AppPasscodeLockScreenState::acceptsEntry(QStringView text)
{
    return text.size() <= kPasscodeLength
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QRegularExpression AppPasscodeLockScreenState::entryPattern() const
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{0,6}")));
}

AppState* AppPasscodeLockScreenState::appState() const
{
    return m_appState;
}

void AppPasscodeLockScreenState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    disconnect(m_stateConnection);
    m_appState = state;
    if (state) {
        m_stateConnection = connect(state, &AppState::changed, this, &AppPasscodeLockScreenState::changed);
    }
    Q_EMIT appStateChanged();
    Q_EMIT changed();
}

void AppPasscodeLockScreenState::setNavigator(QObject* navigator)
{
    if (m_navigator.object() == navigator) {
        return;
    }
    m_navigator.setObject(navigator);
    Q_EMIT navigatorChanged();
}

QString AppPasscodeLockScreenState::message() const
{
    if (!m_localMessage.isEmpty()) {
        return m_localMessage;
    }
    if (m_appState && !m_appState->securityMessage().isEmpty()) {
        return userFacingErrorText(m_appState->securityMessage());
    }
    return {};
}

QString AppPasscodeLockScreenState::mainButtonLabel() const
{
    if (m_busy) {
        return QStringLiteral("Проверяем...");
    }
    if (storageUnavailable()) {
        return QStringLiteral("Повторить чтение");
    }
    return QStringLiteral("Открыть");
}

bool AppPasscodeLockScreenState::storageUnavailable() const
{
    return m_appState && m_appState->passcode().storageUnavailable;
}

void AppPasscodeLockScreenState::setBusy(bool busy)
{
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT changed();
    }
}

void AppPasscodeLockScreenState::setLocalMessage(QString message)
{
    if (m_localMessage != message) {
        m_localMessage = std::move(message);
        Q_EMIT changed();
    }
}

QCoro::Task<void> AppPasscodeLockScreenState::unlock(QString entry)
{
    if (m_busy || !m_appState) {
        co_return;
    }
    const QPointer<AppPasscodeLockScreenState> self(this);
    AppState* state = m_appState;
    if (storageUnavailable()) {
        // The entry cannot be checked until the store reads again: drop it.
        entry.clear();
        setBusy(true);
        QCoro::Task<void> retry = state->appPasscode().retryAppPasscodeStorage();
        co_await std::move(retry);
        if (self) {
            self->setBusy(false);
        }
        co_return;
    }
    if (!AppStatePasscode::isPasscodeFormat(entry)) {
        entry.clear();
        setLocalMessage(incompleteEntryMessage());
        co_return;
    }
    setBusy(true);
    setLocalMessage(QString());
    QCoro::Task<bool> attempt = state->appPasscode().unlockApp(std::move(entry));
    co_await std::move(attempt);
    if (!self) {
        co_return;
    }
    if (self->m_appState && self->m_appState->appLocked()) {
        Q_EMIT self->entryCleared();
    }
    self->setBusy(false);
}

QCoro::Task<void> AppPasscodeLockScreenState::recoverAccess()
{
    UiHost* host = m_navigator.host();
    if (m_busy || !m_appState || !host) {
        co_return;
    }
    const QPointer<AppPasscodeLockScreenState> self(this);
    RouteRequest request;
    request.url = recoveryDialogUrl();
    request.name = recoveryDialogRouteName();
    request.kind = RouteKind::Dialog;
    QCoro::Task<QVariant> dialog = showRoute(*host, std::move(request));
    const QVariant answer = co_await std::move(dialog);
    const bool signOut = answer.typeId() == QMetaType::Bool && answer.toBool();
    // A submit may have started while the dialog was closing.
    if (!signOut || !self || !self->m_appState || self->m_busy) {
        co_return;
    }
    self->setBusy(true);
    // An ordinary sign-out keeps the passcode, so the next sign-in would be
    // locked behind the code that was forgotten.
    QCoro::Task<void> logout = self->m_appState->appPasscode().logoutForgettingPasscode();
    co_await std::move(logout);
}

void AppPasscodeLockScreenState::submit(const QString& entry)
{
    spawnScreenTask(this, m_runtime, unlock(entry));
}

void AppPasscodeLockScreenState::startRecoverAccess()
{
    spawnScreenTask(this, m_runtime, recoverAccess());
}

} // namespace vesk
