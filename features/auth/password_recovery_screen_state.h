#pragma once

#include "core/state/auth/auth_display_stage.h"
#include "features/auth/auth_screen_route.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;
class EmailResendCooldown;
class FrameClock;
class TimerSource;
class UiHost;

// The password recovery screen: a code by e-mail, the new password twice and,
// when the account asks for it, a two-factor code. Local errors show as an
// error status and send nothing; the service's answers come through the
// state's sign-in message. A reset that signs in closes every route above
// the first; an unfinished registration hands the address and the new
// password back to the sign-in screen.
class PasswordRecoveryScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(qlonglong routeId READ routeId WRITE setRouteId NOTIFY changed)
    Q_PROPERTY(QString initialEmail READ emailText WRITE setInitialEmail NOTIFY changed)
    Q_PROPERTY(QString emailText READ emailText WRITE setEmailText NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
    Q_PROPERTY(QString newPasswordConfirm READ newPasswordConfirm WRITE setNewPasswordConfirm NOTIFY changed)
    Q_PROPERTY(QString mfa READ mfa WRITE setMfa NOTIFY changed)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(bool registrationIncomplete READ registrationIncomplete NOTIFY changed)
    Q_PROPERTY(bool mfaRequired READ mfaRequired NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
    Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY changed)
    Q_PROPERTY(QString mainIcon READ mainIcon NOTIFY changed)
    Q_PROPERTY(int resendSeconds READ resendSeconds NOTIFY changed)
    Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY changed)

public:
    explicit PasswordRecoveryScreenState(QObject* parent = nullptr);
    ~PasswordRecoveryScreenState() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QObject* navigator() const { return m_route.navigatorObject(); }
    void setNavigator(QObject* navigator);
    [[nodiscard]] qlonglong routeId() const { return qlonglong(m_route.id()); }
    void setRouteId(qlonglong route);
    void setInitialEmail(const QString& email);
    void setUiHost(UiHost* host) { m_route.setHost(host); }
    void setTimerSource(TimerSource* timers);
    void setFrameClock(FrameClock* frames) { m_frames = frames; }

    [[nodiscard]] const QString& emailText() const { return m_emailText; }
    void setEmailText(const QString& text);
    [[nodiscard]] const QString& code() const { return m_code; }
    void setCode(const QString& text);
    [[nodiscard]] const QString& newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& text);
    [[nodiscard]] const QString& newPasswordConfirm() const { return m_newPasswordConfirm; }
    void setNewPasswordConfirm(const QString& text);
    [[nodiscard]] const QString& mfa() const { return m_mfa; }
    void setMfa(const QString& text);

    [[nodiscard]] bool codeSent() const { return m_codeSent; }
    [[nodiscard]] bool registrationIncomplete() const { return m_registrationIncomplete; }
    [[nodiscard]] bool mfaRequired() const { return m_mfaRequired; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString statusMessage() const;
    [[nodiscard]] bool statusIsError() const { return m_error.has_value(); }
    [[nodiscard]] QString mainLabel() const;
    [[nodiscard]] QString mainIcon() const;
    [[nodiscard]] int resendSeconds() const;
    [[nodiscard]] QString resendLabel() const;
    [[nodiscard]] AuthDisplayStage displayStage() const;

    Q_INVOKABLE void send();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void returnToSignIn(bool registration = false);
    // The main button: by state, send, confirm or back to the registration.
    Q_INVOKABLE void submit();
    // Whether the system back may close the route; a refused back runs goBack.
    Q_INVOKABLE bool handleSystemBack();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void focusDropped();

private:
    [[nodiscard]] UiHost* host() const { return m_route.host(); }
    void update();
    void installPopGuard();
    [[nodiscard]] bool mayClose() const { return !m_busy && !m_codeSent && !m_mfaRequired; }

    [[nodiscard]] QCoro::Task<void> runSend();
    [[nodiscard]] QCoro::Task<void> runConfirm();

    QPointer<AppState> m_appState;
    QMetaObject::Connection m_stateConnection;
    AuthScreenRoute m_route{this};
    FrameClock* m_frames = nullptr;
    bool m_complete = false;
    bool m_timersSet = false;

    QString m_emailText, m_code, m_newPassword, m_newPasswordConfirm, m_mfa;
    bool m_codeSent = false;
    bool m_registrationIncomplete = false;
    bool m_mfaRequired = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    EmailResendCooldown* m_cooldown;
};

} // namespace vesk
