#pragma once

#include "core/legal/legal_document_item.h"
#include "core/state/auth/auth_display_stage.h"
#include "core/state/auth/email_auth_outcome.h"
#include "features/auth/auth_screen_route.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;
class EmailResendCooldown;
class TimerSource;
class UiHost;

// The e-mail sign-in screen: the e-mail, code, password and two-factor
// forms, the registration profile and the account restore over the state's
// sign-in calls. `busy` is the one guard against a second submission; a
// result that arrives after the screen went away is dropped. Every address
// sent or compared is trimmed and lower-cased. Passwords and codes stay in
// the fields: they are never logged or shown elsewhere.
class EmailAuthScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(qlonglong routeId READ routeId WRITE setRouteId NOTIFY changed)
    Q_PROPERTY(QString initialEmail READ emailText WRITE setInitialEmail NOTIFY changed)
    Q_PROPERTY(bool registration READ openedForRegistration WRITE setRegistration NOTIFY changed)
    Q_PROPERTY(QString registrationPassword READ registrationPassword WRITE setRegistrationPassword NOTIFY changed)

    Q_PROPERTY(QString emailText READ emailText WRITE setEmailText NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString mfa READ mfa WRITE setMfa NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString restoreCode READ restoreCode WRITE setRestoreCode NOTIFY changed)
    Q_PROPERTY(QString restorePassword READ restorePassword WRITE setRestorePassword NOTIFY changed)
    Q_PROPERTY(QString restoreNewPassword READ restoreNewPassword WRITE setRestoreNewPassword NOTIFY changed)
    Q_PROPERTY(QString restoreNewPasswordConfirm READ restoreNewPasswordConfirm WRITE setRestoreNewPasswordConfirm
                   NOTIFY changed)
    Q_PROPERTY(QString restoreMfa READ restoreMfa WRITE setRestoreMfa NOTIFY changed)

    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString step READ stepName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY changed)
    Q_PROPERTY(bool passwordRequired READ passwordRequired NOTIFY changed)
    Q_PROPERTY(bool mfaRequired READ mfaRequired NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString inputError READ inputError NOTIFY changed)
    Q_PROPERTY(bool statusVisible READ statusVisible NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
    Q_PROPERTY(bool preAuthLegalAccepted READ preAuthLegalAccepted WRITE setPreAuthLegalAccepted NOTIFY changed)
    Q_PROPERTY(int codeResendSeconds READ codeResendSeconds NOTIFY changed)
    Q_PROPERTY(QString codeResendLabel READ codeResendLabel NOTIFY changed)

    Q_PROPERTY(QVariant termsDocuments READ termsDocuments NOTIFY changed)
    Q_PROPERTY(QVariant personalDataDocuments READ personalDataDocuments NOTIFY changed)
    Q_PROPERTY(int registrationDocumentCount READ registrationDocumentCount NOTIFY changed)
    Q_PROPERTY(bool documentsReady READ documentsReady NOTIFY changed)
    Q_PROPERTY(bool loadingRegistrationDocuments READ loadingRegistrationDocuments NOTIFY changed)
    Q_PROPERTY(bool acceptTerms READ acceptTerms WRITE setAcceptTerms NOTIFY changed)
    Q_PROPERTY(bool acceptPersonalData READ acceptPersonalData WRITE setAcceptPersonalData NOTIFY changed)
    Q_PROPERTY(QDate birthDate READ birthDate NOTIFY changed)
    Q_PROPERTY(QString birthDateLabel READ birthDateLabel NOTIFY changed)
    Q_PROPERTY(bool hasRegistrationSession READ hasRegistrationSession NOTIFY changed)
    Q_PROPERTY(QString profileResendLabel READ profileResendLabel NOTIFY changed)
    Q_PROPERTY(bool canCompleteProfile READ canCompleteProfile NOTIFY changed)
    Q_PROPERTY(QString usernameCounter READ usernameCounter NOTIFY changed)

    Q_PROPERTY(bool restoreCodeSent READ restoreCodeSent NOTIFY changed)
    Q_PROPERTY(bool restoreWithNewPassword READ restoreWithNewPassword NOTIFY changed)
    Q_PROPERTY(bool restoreMfaRequired READ restoreMfaRequired NOTIFY changed)
    Q_PROPERTY(QString restoreInfoText READ restoreInfoText NOTIFY changed)
    Q_PROPERTY(QString restoreSubmitLabel READ restoreSubmitLabel NOTIFY changed)
    Q_PROPERTY(int restoreResendSeconds READ restoreResendSeconds NOTIFY changed)
    Q_PROPERTY(QString restoreResendLabel READ restoreResendLabel NOTIFY changed)

public:
    enum class Step { email, code, profile, restore };

    explicit EmailAuthScreenState(QObject* parent = nullptr);
    ~EmailAuthScreenState() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QObject* navigator() const { return m_route.navigatorObject(); }
    void setNavigator(QObject* navigator);
    [[nodiscard]] qlonglong routeId() const { return qlonglong(m_route.id()); }
    void setRouteId(qlonglong route);
    void setInitialEmail(const QString& email);
    void setRegistration(bool registration);
    [[nodiscard]] const QString& registrationPassword() const { return m_registrationPassword; }
    void setRegistrationPassword(const QString& password);
    // From C++ (tests): the navigator, the timers of both cool-downs, today.
    void setUiHost(UiHost* host) { m_route.setHost(host); }
    void setTimerSource(TimerSource* timers);
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    [[nodiscard]] const QString& emailText() const { return m_emailText; }
    void setEmailText(const QString& text);
    [[nodiscard]] const QString& code() const { return m_code; }
    void setCode(const QString& text);
    [[nodiscard]] const QString& password() const { return m_password; }
    void setPassword(const QString& text);
    [[nodiscard]] const QString& mfa() const { return m_mfa; }
    void setMfa(const QString& text);
    [[nodiscard]] const QString& name() const { return m_name; }
    void setName(const QString& text);
    [[nodiscard]] const QString& username() const { return m_username; }
    void setUsername(const QString& text);
    [[nodiscard]] const QString& restoreCode() const { return m_restoreCode; }
    void setRestoreCode(const QString& text);
    [[nodiscard]] const QString& restorePassword() const { return m_restorePassword; }
    void setRestorePassword(const QString& text);
    [[nodiscard]] const QString& restoreNewPassword() const { return m_restoreNewPassword; }
    void setRestoreNewPassword(const QString& text);
    [[nodiscard]] const QString& restoreNewPasswordConfirm() const { return m_restoreNewPasswordConfirm; }
    void setRestoreNewPasswordConfirm(const QString& text);
    [[nodiscard]] const QString& restoreMfa() const { return m_restoreMfa; }
    void setRestoreMfa(const QString& text);

    // The e-mail field trimmed and lower-cased: what every call is given.
    [[nodiscard]] QString email() const;
    [[nodiscard]] Step step() const { return m_step; }
    [[nodiscard]] QString stepName() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool authenticated() const;
    [[nodiscard]] bool passwordRequired() const { return m_passwordRequired; }
    [[nodiscard]] bool mfaRequired() const { return m_mfaRequired; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString inputError() const { return m_inputError.value_or(QString()); }
    [[nodiscard]] bool hasInputError() const { return m_inputError.has_value(); }
    [[nodiscard]] bool showStatus() const { return m_showStatus; }
    [[nodiscard]] bool statusVisible() const;
    [[nodiscard]] QString statusMessage() const;
    [[nodiscard]] bool statusIsError() const { return m_statusIsError; }
    [[nodiscard]] bool preAuthLegalAccepted() const { return m_preAuthLegalAccepted; }
    [[nodiscard]] int codeResendSeconds() const;
    [[nodiscard]] QString codeResendLabel() const;

    [[nodiscard]] const QList<LegalDocumentItem>& registrationDocuments() const { return m_documents; }
    [[nodiscard]] QVariant termsDocuments() const;
    [[nodiscard]] QVariant personalDataDocuments() const;
    [[nodiscard]] int registrationDocumentCount() const { return int(m_documents.size()); }
    [[nodiscard]] bool documentsReady() const;
    [[nodiscard]] bool loadingRegistrationDocuments() const { return m_loadingDocuments; }
    [[nodiscard]] bool acceptTerms() const { return m_acceptTerms; }
    [[nodiscard]] bool acceptPersonalData() const { return m_acceptPersonalData; }
    [[nodiscard]] QDate birthDate() const { return m_birthDate; }
    void setBirthDate(const QDate& date);
    [[nodiscard]] QString birthDateLabel() const;
    [[nodiscard]] bool hasRegistrationSession() const;
    [[nodiscard]] QString profileResendLabel() const;
    [[nodiscard]] bool canCompleteProfile() const;
    [[nodiscard]] QString usernameCounter() const;
    [[nodiscard]] bool openedForRegistration() const { return m_openedForRegistration; }

    [[nodiscard]] bool restoreCodeSent() const { return m_restoreCodeSent; }
    [[nodiscard]] bool restoreWithNewPassword() const { return m_restoreWithNewPassword; }
    [[nodiscard]] bool restoreMfaRequired() const { return m_restoreMfaRequired; }
    [[nodiscard]] QString restoreInfoText() const;
    [[nodiscard]] QString restoreSubmitLabel() const;
    [[nodiscard]] int restoreResendSeconds() const;
    [[nodiscard]] QString restoreResendLabel() const;

    // The stage on screen now; none on the restore step and while signed in.
    [[nodiscard]] std::optional<AuthDisplayStage> displayStage() const;

    // The seven slugs a registration needs, published with a version.
    [[nodiscard]] static QList<LegalDocumentItem> registrationDocumentsOf(const QList<LegalDocumentItem>& loaded);

    Q_INVOKABLE void sendCode(bool renewRegistration = false);
    Q_INVOKABLE void openExistingCode();
    Q_INVOKABLE bool validateEmail();
    Q_INVOKABLE void confirmCode();
    Q_INVOKABLE void confirmPassword();
    Q_INVOKABLE void confirmMfa();
    Q_INVOKABLE void completeProfile();
    Q_INVOKABLE void loadLegalRegistrationDocuments();
    Q_INVOKABLE void pickRegistrationBirthday();
    Q_INVOKABLE void sendAccountRestoreCode();
    Q_INVOKABLE void confirmAccountRestore();
    // The restore form's main button: the code first, then the confirmation.
    Q_INVOKABLE void submitRestore();
    Q_INVOKABLE void prepareAccountRestore();
    Q_INVOKABLE void openRecovery();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void beginAction();
    Q_INVOKABLE void clearInputError();
    Q_INVOKABLE void setPreAuthLegalAccepted(bool accepted);
    Q_INVOKABLE void setAcceptTerms(bool accepted);
    Q_INVOKABLE void setAcceptPersonalData(bool accepted);
    Q_INVOKABLE void toggleRestoreWithNewPassword();
    // The profile form found a required document missing.
    Q_INVOKABLE void reportDocumentsUnavailable();
    // Whether the system back may leave the screen; a refused back runs goBack.
    Q_INVOKABLE bool handleSystemBack();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    // The keyboard focus should leave the fields (back).
    void focusDropped();

private:
    [[nodiscard]] UiHost* host() const { return m_route.host(); }
    void update();
    // AppState's notifications: a session it ended shows first.
    void followState();
    void noteEndedSession();
    void reportStage();
    void installPopGuard();
    void maybeLoadDocumentsForRegistration();
    enum class ConfirmFrom { code, password, mfa };
    void applyOutcome(EmailAuthOutcome outcome, ConfirmFrom from);
    void setField(QString& field, const QString& text, bool clearsError);
    [[nodiscard]] QString resendLabel(int seconds, const QString& ready) const;

    [[nodiscard]] QCoro::Task<void> runSendCode(bool renewRegistration);
    [[nodiscard]] QCoro::Task<void> runConfirm(std::optional<QString> password, std::optional<QString> mfaCode,
                                               ConfirmFrom from);
    [[nodiscard]] QCoro::Task<void> runCompleteProfile();
    [[nodiscard]] QCoro::Task<void> runLoadDocuments();
    [[nodiscard]] QCoro::Task<void> runPickBirthday();
    [[nodiscard]] QCoro::Task<void> runSendRestoreCode();
    [[nodiscard]] QCoro::Task<void> runConfirmRestore();
    [[nodiscard]] QCoro::Task<void> runRecovery();

    QPointer<AppState> m_appState;
    QMetaObject::Connection m_stateConnection;
    AuthScreenRoute m_route{this};
    bool m_complete = false;
    std::function<QDate()> m_today;

    QString m_emailText, m_code, m_password, m_mfa, m_name, m_username;
    QString m_restoreCode, m_restorePassword, m_restoreNewPassword, m_restoreNewPasswordConfirm, m_restoreMfa;

    Step m_step = Step::email;
    bool m_busy = false;
    bool m_passwordRequired = false;
    bool m_mfaRequired = false;
    QList<LegalDocumentItem> m_documents;
    bool m_loadingDocuments = false;
    QString m_registrationPassword;
    bool m_openedForRegistration = false;
    bool m_documentsRequested = false;
    bool m_preAuthLegalAccepted = false;
    bool m_acceptTerms = false;
    bool m_acceptPersonalData = false;
    QDate m_birthDate;
    bool m_restoreCodeSent = false;
    bool m_restoreWithNewPassword = false;
    bool m_restoreMfaRequired = false;
    std::optional<QString> m_inputError;
    bool m_showStatus = false;
    bool m_statusIsError = false;
    // The state's ended-session message was already there at the last look.
    bool m_endedSessionSeen = false;
    EmailResendCooldown* m_codeCooldown;
    EmailResendCooldown* m_restoreCooldown;
    bool m_timersSet = false;
};

} // namespace vesk
