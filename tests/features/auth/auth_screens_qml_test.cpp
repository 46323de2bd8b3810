#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_network_route.h"
#include "core/api/tolvane_api.h"
#include "core/util/async/blocking_wait.h"
#include "core/state/app_state_scope.h"
#include "features/auth/auth_routes.h"
#include "features/auth/password_recovery_screen_state.h"
#include "features/legal/legal_navigation.h"
#include "shared/services/ui_services.h"
#include "tests/core/state/running_task.h"
#include "tests/features/auth/auth_flow_fixture.h"
#include "tests/support/qml_harness.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_StatePlugin)
Q_IMPORT_QML_PLUGIN(Vesk_AuthPlugin)

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;
using Step = EmailAuthScreenState::Step;

// The sign-in screens offscreen over the real state, found by key.
class AuthScreens : public AuthFlowTest {
protected:
    bool show(const QString& file, const QVariantMap& properties = {})
    {
        AppStateScope::install(qml.engine(), state.state.get());
        UiServices::forEngine(&qml.engine())->setTimerSource(state.timers.get());
        const bool loaded = qml.load(QUrl(u"qrc:/Vesk/Auth/"_s + file), properties);
        EXPECT_TRUE(loaded) << qml.errors().toStdString();
        if (auto* page = qobject_cast<QQuickItem*>(qml.root())) {
            // As a route fills the window.
            page->setSize(qml.window()->size());
        }
        return loaded;
    }
    EmailAuthScreenState* auth()
    {
        auto* screen = qobject_cast<EmailAuthScreenState*>(qml.root()->property("screenState").value<QObject*>());
        if (screen && !m_hosted) {
            screen->setUiHost(&host);
            screen->setRouteId(qlonglong(homeRoute));
            m_hosted = true;
        }
        return screen;
    }
    PasswordRecoveryScreenState* recovery()
    {
        auto* screen = qobject_cast<PasswordRecoveryScreenState*>(qml.root()->property("screenState").value<QObject*>());
        if (screen && !m_hosted) {
            screen->setUiHost(&host);
            screen->setRouteId(qlonglong(recoveryRoute));
            m_hosted = true;
        }
        return screen;
    }
    [[nodiscard]] QQuickItem* item(const QString& key) const { return qml.findItem(key); }
    [[nodiscard]] bool visible(const QString& key) const
    {
        QQuickItem* found = item(key);
        return found && found->isVisible();
    }
    [[nodiscard]] bool enabled(const QString& key) const
    {
        QQuickItem* found = item(key);
        return found && found->isEnabled();
    }
    [[nodiscard]] QString textOf(const QString& key) const
    {
        QQuickItem* found = item(key);
        return found ? found->property("text").toString() : QString();
    }
    // Types into a field as a user would, with the keyboard.
    void type(const QString& field, const QString& text)
    {
        QQuickItem* input = item(field + u"-input"_s);
        ASSERT_NE(input, nullptr) << field.toStdString();
        input->forceActiveFocus();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(qml.window(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(qml.window(), &release);
        }
        QCoreApplication::processEvents();
    }
    void pressEnter(const QString& field)
    {
        QQuickItem* input = item(field + u"-input"_s);
        ASSERT_NE(input, nullptr);
        input->forceActiveFocus();
        QTest::keyClick(qml.window(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void installBinding()
    {
        VerifiedBackendBinding binding;
        binding.routes = {VeskNetworkRoute::primary(u"https://api.vesk.test/api"_s)};
        state->api()->installBackendBinding(binding);
        // Bound, the client speaks to the route's backend path.
        service.on("POST", u"/api/_backend//auth/flow-stage/"_s, ScriptedResponse::json(200, R"({})"));
        service.on("GET", u"/api/_backend/"_s + kDocuments.mid(4), ScriptedResponse::json(200, m_documents));
    }
    [[nodiscard]] int stageReports(const QString& stage) const
    {
        int sent = 0;
        for (const RecordedRequest& request : service.requests()) {
            if (!request.path.endsWith(u"/auth/flow-stage/"_s)) {
                continue;
            }
            sent += parseJson(request.body).toObject().value(u"stage").toString() == stage ? 1 : 0;
        }
        return sent;
    }
    // The screen on its profile step with the documents the service lists.
    void atProfile(const QByteArray& documents, bool withSession)
    {
        m_documents = documents;
        service.on("GET", kDocuments, ScriptedResponse::json(200, documents));
        service.on("GET", u"/api/_backend/"_s + kDocuments.mid(4), ScriptedResponse::json(200, documents));
        if (withSession) {
            state->signInFlow().registrationSession = u"reg-1"_s;
            state->signInFlow().registrationEmail = u"new@b.c"_s;
        }
        ASSERT_TRUE(show(u"EmailAuthScreen.qml"_s, {{u"initialEmail"_s, u"new@b.c"_s}, {u"registration"_s, true}}));
        ASSERT_NE(auth(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return count(kDocuments) == 1 && !auth()->loadingRegistrationDocuments(); }));
    }

    QmlHarness qml{QSize(480, 1100)};
    RouteId recoveryRoute = 0;
    bool m_hosted = false;
    QByteArray m_documents;
};

TEST_F(AuthScreens, WithoutTheTermsBoxOnlyRecoveryOpens)
{
    ASSERT_TRUE(show(u"EmailAuthScreen.qml"_s));
    ASSERT_NE(auth(), nullptr);
    type(u"email-auth-email-field"_s, u"a@b.c"_s);
    EXPECT_EQ(auth()->email(), u"a@b.c"_s);
    EXPECT_FALSE(enabled(u"email-auth-continue"_s));
    EXPECT_FALSE(enabled(u"email-auth-have-code"_s));
    EXPECT_FALSE(qml.click(u"email-auth-continue"_s) && auth()->step() != Step::email);
    qml.click(u"email-auth-have-code"_s);
    pressEnter(u"email-auth-email-field"_s);
    EXPECT_EQ(auth()->step(), Step::email);
    EXPECT_EQ(count(kSendCode), 0);
    EXPECT_FALSE(visible(u"email-auth-back"_s));
    EXPECT_EQ(textOf(u"email-auth-title"_s), u"Добро пожаловать в Vesk"_s);

    ASSERT_TRUE(qml.click(u"email-auth-forgot-password"_s));
    ASSERT_TRUE(waitUntil([&] { return host.countOf(u"push"_s) == 2; }));
    EXPECT_EQ(host.calls().last().request.url, passwordRecoveryScreenUrl());

    // Ticked, Enter sends.
    ASSERT_TRUE(qml.click(u"pre-auth-legal-acceptance"_s));
    EXPECT_TRUE(auth()->preAuthLegalAccepted());
    EXPECT_TRUE(enabled(u"email-auth-continue"_s));
    service.enqueue("POST", kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
    pressEnter(u"email-auth-email-field"_s);
    ASSERT_TRUE(waitUntil([&] { return auth()->step() == Step::code; }));
    EXPECT_EQ(count(kSendCode), 1);
    EXPECT_TRUE(waitUntil([&] { return visible(u"email-auth-code-field"_s); }));
    EXPECT_EQ(textOf(u"email-auth-subtitle"_s), u"Мы отправили 6-значный код на a@b.c"_s);
}

TEST_F(AuthScreens, TheCodeFieldTakesSixDigitsAndEnterConfirms)
{
    ASSERT_TRUE(show(u"EmailAuthScreen.qml"_s));
    atCode(*auth(), u"a@b.c"_s);
    ASSERT_TRUE(waitUntil([&] { return visible(u"email-auth-code-field"_s); }));
    type(u"email-auth-code-field"_s, u"12a3б45678"_s);
    EXPECT_EQ(auth()->code(), u"123456"_s);
    EXPECT_EQ(item(u"email-auth-code-field-input"_s)->property("text").toString(), u"123456"_s);
    service.enqueue("POST", kConfirm, ScriptedResponse::json(400, R"({"error":"invalid_code"})"));
    pressEnter(u"email-auth-code-field"_s);
    ASSERT_TRUE(settled(*auth()));
    // The service's failure shows under the field only, never twice.
    const QString message = u"Проверьте код из последнего письма. Если он не подходит, запросите новый."_s;
    EXPECT_TRUE(waitUntil([&] { return visible(u"email-auth-code-field-error"_s); }));
    EXPECT_EQ(textOf(u"email-auth-code-field-error"_s), message);
    EXPECT_FALSE(visible(u"auth-status"_s));
    EXPECT_EQ(bodyOf(kConfirm).value(u"code").toString(), u"123456"_s);
}

TEST_F(AuthScreens, AFailureOnTheEmailStepShowsOnlyUnderTheField)
{
    ASSERT_TRUE(show(u"EmailAuthScreen.qml"_s));
    atEmail(*auth(), u"a@b.c"_s);
    service.enqueue("POST", kSendCode, ScriptedResponse::json(429, R"({"detail":"too_many_requests"})"));
    ASSERT_TRUE(qml.click(u"email-auth-continue"_s));
    ASSERT_TRUE(settled(*auth()));
    EXPECT_EQ(auth()->step(), Step::email);
    EXPECT_TRUE(waitUntil([&] { return visible(u"email-auth-email-field-error"_s); }));
    EXPECT_EQ(textOf(u"email-auth-email-field-error"_s), u"Слишком много попыток. Попробуйте позже."_s);
    EXPECT_FALSE(visible(u"auth-status"_s));
    // An edit takes the error away.
    type(u"email-auth-email-field"_s, u"x"_s);
    EXPECT_FALSE(visible(u"email-auth-email-field-error"_s));
}

// Signed out by the refresh because the service ended the session: the page
// opens with the reason in the status box.
TEST_F(AuthScreens, ASessionEndedByTheRefreshOpensWithTheReason)
{
    state.signIn(u"tok"_s, u"sid"_s);
    service.on("GET", u"/api/profile/"_s, ScriptedResponse::json(401, R"({"detail":"Invalid token."})"));
    ASSERT_TRUE(Running<void>(state->refreshRemote()).finish());
    ASSERT_FALSE(state->isAuthenticated());
    ASSERT_TRUE(show(u"EmailAuthScreen.qml"_s));
    ASSERT_NE(auth(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return visible(u"auth-status"_s); }));
    EXPECT_EQ(textOf(u"auth-status-text"_s), u"Сессия устарела. Войдите заново."_s);
    EXPECT_TRUE(item(u"auth-status"_s)->property("isError").toBool());
}

TEST_F(AuthScreens, BusyDisablesEveryControlAndShowsTheBusyLabels)
{
    ASSERT_TRUE(show(u"EmailAuthScreen.qml"_s));
    atCode(*auth(), u"a@b.c"_s);
    auth()->setCode(u"123456"_s);
    service.enqueue("POST", kConfirm, ScriptedResponse::held(ScriptedResponse::json(200, R"({"mfa_required":true})")));
    ASSERT_TRUE(qml.click(u"email-auth-confirm-code"_s));
    ASSERT_TRUE(service.waitForHeld(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(u"email-auth-confirm-code-label"_s), u"Проверяем..."_s);
    for (const QString& key : {u"email-auth-code-field-input"_s, u"email-auth-confirm-code"_s,
                               u"email-auth-code-resend"_s, u"email-auth-back"_s}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(enabled(key));
    }
    service.releaseHeld();
    ASSERT_TRUE(settled(*auth()));
    ASSERT_TRUE(waitUntil([&] { return visible(u"email-auth-mfa-field"_s); }));
    EXPECT_EQ(textOf(u"email-auth-title"_s), u"Двухфакторная защита"_s);
    // The resend under the two-factor form counts down on the fake timers.
    EXPECT_EQ(textOf(u"email-auth-resend"_s), u"Новый код через 60 с"_s);
    EXPECT_FALSE(enabled(u"email-auth-resend"_s));
    seconds(1);
    EXPECT_EQ(textOf(u"email-auth-resend"_s), u"Новый код через 59 с"_s);
    seconds(59);
    EXPECT_EQ(textOf(u"email-auth-resend"_s), u"Отправить код ещё раз"_s);
    EXPECT_TRUE(enabled(u"email-auth-resend"_s));
    // A restore reached from the two-factor form keeps its title.
    auth()->setMfa(u"111222"_s);
    service.enqueue("POST", kConfirm,
                    ScriptedResponse::json(403, R"({"detail":"account_restore_required","restore_available":true})"));
    ASSERT_TRUE(qml.click(u"email-auth-confirm-mfa"_s));
    ASSERT_TRUE(waitUntil([&] { return auth()->step() == Step::restore; }));
    EXPECT_TRUE(waitUntil([&] { return visible(u"account-restore-info"_s); }));
    EXPECT_EQ(textOf(u"email-auth-title"_s), u"Двухфакторная защита"_s);
}

TEST_F(AuthScreens, UsernameRefusesEverythingButLatinDigitsUnderscoreAndDot)
{
    atProfile(requiredDocumentsJson(), true);
    ASSERT_TRUE(waitUntil([&] { return visible(u"registration-username"_s); }));
    type(u"registration-username"_s, u"Иван ivan@x_1."_s);
    EXPECT_EQ(auth()->username(), u"ivanx_1."_s);
    type(u"registration-username"_s, QString(30, u'z'));
    EXPECT_EQ(auth()->username().size(), 32);
    EXPECT_EQ(textOf(u"registration-username-counter"_s), u"32/32"_s);
    // The personal-data consent only under the second box.
    const auto slugsOf = [](const QVariant& value) {
        QStringList slugs;
        for (const LegalDocumentItem& document : legalDocumentsOf(value).value_or(QList<LegalDocumentItem>())) {
            slugs.append(document.slug());
        }
        return slugs;
    };
    EXPECT_FALSE(slugsOf(auth()->termsDocuments()).contains(u"personal-data-consent"_s));
    EXPECT_EQ(slugsOf(auth()->termsDocuments()).size(), 6);
    EXPECT_EQ(slugsOf(auth()->personalDataDocuments()), QStringList{u"personal-data-consent"_s});
    EXPECT_EQ(slugsOf(item(u"registration-personal-data-consent-link"_s)->property("documents")),
              QStringList{u"personal-data-consent"_s});
    EXPECT_FALSE(visible(u"registration-documents-warning"_s));
    EXPECT_FALSE(visible(u"registration-request-code"_s));
    EXPECT_FALSE(enabled(u"registration-submit"_s));
    ASSERT_TRUE(qml.click(u"registration-contract-acceptance-box"_s));
    ASSERT_TRUE(qml.click(u"registration-personal-data-consent-box"_s));
    auth()->setBirthDate(QDate(2001, 2, 3));
    EXPECT_TRUE(waitUntil([&] { return enabled(u"registration-submit"_s); }));
    EXPECT_EQ(textOf(u"registration-birthday"_s), u"03.02.2001"_s);
}

TEST_F(AuthScreens, AMissingRequiredDocumentLocksTheConsentsAndIsReportedOnce)
{
    m_documents = requiredDocumentsJson({}, u"copyright-policy"_s);
    installBinding();
    atProfile(m_documents, true);
    EXPECT_FALSE(auth()->documentsReady());
    ASSERT_TRUE(waitUntil([&] { return visible(u"registration-documents-reload"_s); }));
    EXPECT_EQ(textOf(u"registration-documents-warning"_s), u"Не удалось загрузить обязательные документы."_s);
    for (const QString& key : {u"registration-contract-acceptance-box"_s, u"registration-contract-acceptance-link"_s,
                               u"registration-personal-data-consent-box"_s,
                               u"registration-personal-data-consent-link"_s, u"registration-submit"_s}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(enabled(key));
    }
    auth()->setAcceptTerms(true);
    auth()->setAcceptPersonalData(true);
    auth()->setBirthDate(QDate(2001, 2, 3));
    EXPECT_FALSE(enabled(u"registration-submit"_s));
    ASSERT_TRUE(waitUntil([&] { return stageReports(u"registration_documents_unavailable"_s) == 1; }));
    ASSERT_TRUE(qml.click(u"registration-documents-reload"_s));
    ASSERT_TRUE(waitUntil([&] { return count(kDocuments) == 2 && !auth()->loadingRegistrationDocuments(); }));
    QTest::qWait(50);
    EXPECT_EQ(stageReports(u"registration_documents_unavailable"_s), 1);
    EXPECT_EQ(stageReports(u"registration_form"_s), 1);
}

TEST_F(AuthScreens, WithoutARegistrationSessionTheProfileAsksForANewCode)
{
    atProfile(requiredDocumentsJson(), false);
    auth()->setAcceptTerms(true);
    auth()->setAcceptPersonalData(true);
    auth()->setBirthDate(QDate(2001, 2, 3));
    ASSERT_TRUE(waitUntil([&] { return visible(u"registration-request-code"_s); }));
    EXPECT_EQ(textOf(u"registration-request-code"_s), u"Запросить новый код"_s);
    EXPECT_FALSE(enabled(u"registration-submit"_s));
    service.enqueue("POST", kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
    ASSERT_TRUE(qml.click(u"registration-request-code"_s));
    ASSERT_TRUE(waitUntil([&] { return auth()->step() == Step::code; }));
    // A renewal ticks the terms box and keeps the registration open.
    EXPECT_TRUE(auth()->preAuthLegalAccepted());
    EXPECT_EQ(bodyOf(kSendCode).value(u"email").toString(), u"new@b.c"_s);
}

TEST_F(AuthScreens, TheRestoreFormBeforeAndAfterTheCode)
{
    ASSERT_TRUE(show(u"EmailAuthScreen.qml"_s));
    atCode(*auth(), u"gone@b.c"_s);
    auth()->setCode(u"123456"_s);
    confirmAnswering(*auth(), 403, R"({"detail":"account_restore_required","restore_available":true})",
                     &EmailAuthScreenState::confirmCode);
    ASSERT_TRUE(waitUntil([&] { return visible(u"account-restore-info"_s); }));
    EXPECT_EQ(textOf(u"account-restore-info-text"_s),
              u"Подтвердите восстановление — мы отправим новый код на почту аккаунта."_s);
    EXPECT_FALSE(visible(u"account-restore-code"_s));
    EXPECT_FALSE(visible(u"account-restore-resend"_s));
    EXPECT_EQ(textOf(u"account-restore-submit-label"_s), u"Восстановить аккаунт"_s);
    service.enqueue("POST", kRestoreCode, ScriptedResponse::json(200, R"({})"));
    ASSERT_TRUE(qml.click(u"account-restore-submit"_s));
    ASSERT_TRUE(waitUntil([&] { return visible(u"account-restore-code"_s); }));
    EXPECT_TRUE(visible(u"account-restore-password"_s));
    EXPECT_FALSE(visible(u"account-restore-new-password"_s));
    EXPECT_EQ(textOf(u"account-restore-resend"_s), u"Новый код через 60 с"_s);
    ASSERT_TRUE(qml.click(u"account-restore-toggle"_s));
    EXPECT_TRUE(visible(u"account-restore-new-password"_s));
    EXPECT_TRUE(visible(u"account-restore-new-password-confirm"_s));
    EXPECT_FALSE(visible(u"account-restore-password"_s));
    EXPECT_EQ(textOf(u"account-restore-toggle"_s), u"Я помню прежний пароль"_s);

    // A two-factor demand locks the code and the passwords and hides the resend.
    auth()->setRestoreCode(u"111111"_s);
    auth()->setRestoreNewPassword(u"twelve chars"_s);
    auth()->setRestoreNewPasswordConfirm(u"twelve chars"_s);
    service.enqueue("POST", kRestore, ScriptedResponse::json(200, R"({"mfa_required":true})"));
    ASSERT_TRUE(qml.click(u"account-restore-submit"_s));
    ASSERT_TRUE(waitUntil([&] { return visible(u"account-restore-mfa"_s); }));
    EXPECT_FALSE(enabled(u"account-restore-code-input"_s));
    EXPECT_FALSE(enabled(u"account-restore-new-password-input"_s));
    EXPECT_FALSE(enabled(u"account-restore-toggle"_s));
    EXPECT_FALSE(visible(u"account-restore-resend"_s));
    EXPECT_EQ(textOf(u"account-restore-submit-label"_s), u"Подтвердить и восстановить"_s);
    EXPECT_EQ(bodyOf(kRestore).value(u"new_password").toString(), u"twelve chars"_s);
    EXPECT_FALSE(bodyOf(kRestore).contains(u"current_password"));
}

TEST_F(AuthScreens, TheBirthDatePickerEndsThirteenYearsBackOnALeapDay)
{
    atProfile(requiredDocumentsJson(), true);
    auth()->setToday([] { return QDate(2028, 2, 29); });
    auth()->pickRegistrationBirthday();
    ASSERT_TRUE(waitUntil([&] { return host.countOf(u"push"_s) == 2; }));
    const RouteRequest& picker = host.calls().last().request;
    EXPECT_EQ(picker.properties.value(u"lastDate"_s).toDate(), QDate(2015, 2, 28));
    EXPECT_EQ(picker.properties.value(u"firstDate"_s).toDate(), QDate(1900, 1, 1));
    EXPECT_EQ(picker.properties.value(u"initialDate"_s).toDate(), QDate(2010, 2, 28));
    // A date past the range never lands in the form.
    host.answer(host.top(), QDate(2015, 3, 1));
    ASSERT_TRUE(waitUntil([&] { return auth()->birthDate().isValid(); }));
    EXPECT_EQ(auth()->birthDate(), QDate(2015, 2, 28));
}

// The recovery screen as a dialog above the sign-in screen.
class RecoveryScreen : public AuthScreens {
protected:
    void open(const QString& email = u" Who@B.C "_s)
    {
        RouteRequest request;
        request.name = u"password-recovery"_s;
        recoveryRoute = host.push(request);
        ASSERT_TRUE(show(u"PasswordRecoveryScreen.qml"_s, {{u"initialEmail"_s, email}}));
        ASSERT_NE(recovery(), nullptr);
    }
    void atCodeForm()
    {
        service.enqueue("POST", kResetCode, ScriptedResponse::json(200, R"({})"));
        ASSERT_TRUE(qml.click(u"password-recovery-submit"_s));
        ASSERT_TRUE(waitUntil([&] { return recovery()->codeSent() && !recovery()->busy(); }));
    }
};

TEST_F(RecoveryScreen, GetCodeWithinTheMinuteReopensTheCodeFormWithoutSending)
{
    open();
    EXPECT_EQ(textOf(u"password-recovery-title"_s), u"Восстановление аккаунта"_s);
    EXPECT_EQ(recovery()->emailText(), u"Who@B.C"_s);
    atCodeForm();
    // Passed on as typed, the state lower-cases it.
    EXPECT_EQ(bodyOf(kResetCode).value(u"email").toString(), u"who@b.c"_s);
    EXPECT_EQ(textOf(u"password-recovery-title"_s), u"Создайте новый пароль"_s);
    EXPECT_FALSE(enabled(u"password-recovery-email-input"_s));
    EXPECT_EQ(textOf(u"password-recovery-resend"_s), u"Новый код через 60 с"_s);
    ASSERT_TRUE(qml.click(u"password-recovery-back"_s));
    EXPECT_FALSE(recovery()->codeSent());
    seconds(5);
    ASSERT_TRUE(qml.click(u"password-recovery-submit"_s));
    EXPECT_TRUE(recovery()->codeSent());
    EXPECT_EQ(count(kResetCode), 1);
    EXPECT_EQ(recovery()->displayStage(), AuthDisplayStage::passwordRecoveryCode);
}

TEST_F(RecoveryScreen, LocalChecksComeInOrderAndSendNothing)
{
    open();
    atCodeForm();
    struct Case {
        QString code, password, again;
        const char16_t* error;
    };
    const Case cases[] = {
        {u"12345"_s, u"twelve chars"_s, u"twelve chars"_s, u"Введите 6 цифр из письма"},
        // Eleven characters are refused before the two are compared.
        {u"123456"_s, u"eleven char"_s, u"different"_s, u"Новый пароль: не менее 12 символов"},
        {u"123456"_s, u"twelve chars"_s, u"twelve charz"_s, u"Пароли не совпадают"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.error).toStdString());
        recovery()->setCode(c.code);
        recovery()->setNewPassword(c.password);
        recovery()->setNewPasswordConfirm(c.again);
        ASSERT_TRUE(qml.click(u"password-recovery-submit"_s));
        EXPECT_EQ(recovery()->error(), QString::fromUtf16(c.error));
        EXPECT_TRUE(visible(u"password-recovery-status"_s));
        EXPECT_TRUE(recovery()->statusIsError());
    }
    EXPECT_EQ(count(kReset), 0);
}

TEST_F(RecoveryScreen, ATwoFactorDemandLocksTheFormAndBackUnlocksIt)
{
    open();
    atCodeForm();
    recovery()->setCode(u"123456"_s);
    recovery()->setNewPassword(u"twelve chars"_s);
    recovery()->setNewPasswordConfirm(u"twelve chars"_s);
    service.enqueue("POST", kReset, ScriptedResponse::json(200, R"({"mfa_required":true})"));
    ASSERT_TRUE(qml.click(u"password-recovery-submit"_s));
    ASSERT_TRUE(waitUntil([&] { return recovery()->mfaRequired() && !recovery()->busy(); }));
    EXPECT_EQ(textOf(u"password-recovery-title"_s), u"Подтвердите двухфакторную защиту"_s);
    EXPECT_TRUE(visible(u"password-recovery-mfa"_s));
    for (const QString& key : {u"password-recovery-code-input"_s, u"password-recovery-new-password-input"_s,
                               u"password-recovery-new-password-confirm-input"_s}) {
        EXPECT_FALSE(enabled(key)) << key.toStdString();
    }
    EXPECT_EQ(textOf(u"password-recovery-submit-label"_s), u"Подтвердить и восстановить"_s);
    ASSERT_TRUE(qml.click(u"password-recovery-submit"_s));
    EXPECT_EQ(recovery()->error(), u"Введите TOTP или резервный код"_s);
    recovery()->setMfa(u"999"_s);
    // A refused system back goes back a step.
    EXPECT_FALSE(recovery()->handleSystemBack());
    EXPECT_FALSE(recovery()->mfaRequired());
    EXPECT_EQ(recovery()->mfa(), QString());
    EXPECT_EQ(recovery()->error(), QString());
    EXPECT_TRUE(enabled(u"password-recovery-code-input"_s));
    EXPECT_TRUE(recovery()->codeSent());
}

TEST_F(RecoveryScreen, AnUnfinishedRegistrationReturnsToTheProfileStep)
{
    open(u"Reg@B.C"_s);
    atCodeForm();
    recovery()->setCode(u"123456"_s);
    recovery()->setNewPassword(u"twelve chars"_s);
    recovery()->setNewPasswordConfirm(u"twelve chars"_s);
    service.enqueue("POST", kReset,
                    ScriptedResponse::json(200, R"({"registration_required":true,"registration_session":"reg-7"})"));
    ASSERT_TRUE(qml.click(u"password-recovery-submit"_s));
    ASSERT_TRUE(waitUntil([&] { return recovery()->registrationIncomplete() && !recovery()->busy(); }));
    EXPECT_EQ(textOf(u"password-recovery-title"_s), u"Регистрация не завершена"_s);
    EXPECT_FALSE(visible(u"password-recovery-code"_s));
    EXPECT_FALSE(visible(u"password-recovery-sign-in"_s));
    EXPECT_EQ(textOf(u"password-recovery-submit-label"_s), u"Продолжить регистрацию"_s);
    auto waiting = host.whenClosed(recoveryRoute);
    ASSERT_TRUE(qml.click(u"password-recovery-submit"_s));
    const QVariant result = blockingWait(std::move(waiting));
    const std::optional<RecoveryResult> back = RecoveryResult::fromVariant(result);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->email, u"Reg@B.C"_s);
    EXPECT_TRUE(back->registration);
    EXPECT_EQ(back->password, u"twelve chars"_s);
}

TEST_F(RecoveryScreen, AResetThatSignsInClosesEveryRouteAboveTheFirst)
{
    RouteRequest dialog;
    dialog.name = u"email-auth-sheet"_s;
    host.push(dialog);
    open();
    atCodeForm();
    recovery()->setCode(u"123456"_s);
    recovery()->setNewPassword(u"twelve chars"_s);
    recovery()->setNewPasswordConfirm(u"twelve chars"_s);
    service.enqueue("POST", kReset, ScriptedResponse::json(200, R"({"token":"reset-token-0123"})"));
    ASSERT_TRUE(qml.click(u"password-recovery-submit"_s));
    ASSERT_TRUE(waitUntil([&] { return host.countOf(u"popToFirst"_s) == 1; }));
    EXPECT_EQ(host.openRoutes(), QList<RouteId>{homeRoute});
    EXPECT_TRUE(state->isAuthenticated());
}

TEST_F(RecoveryScreen, WithoutARouteToGoBackToSignInReplacesIt)
{
    // The recovery is the only route.
    recoveryRoute = homeRoute;
    ASSERT_TRUE(show(u"PasswordRecoveryScreen.qml"_s, {{u"initialEmail"_s, u"a@b.c"_s}}));
    ASSERT_NE(recovery(), nullptr);
    ASSERT_TRUE(qml.click(u"password-recovery-sign-in"_s));
    ASSERT_EQ(host.countOf(u"replace"_s), 1);
    const RouteRequest& replaced = host.calls().last().request;
    EXPECT_EQ(replaced.url, emailAuthScreenUrl());
    EXPECT_EQ(replaced.kind, RouteKind::Page);
    EXPECT_EQ(replaced.properties.value(u"initialEmail"_s).toString(), u"a@b.c"_s);
    EXPECT_FALSE(replaced.properties.value(u"registration"_s).toBool());
}

} // namespace
} // namespace vesk::test
