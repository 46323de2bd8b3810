#include "core/state/app_state_scope.h"
#include "features/auth/password_recovery_screen_state.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"
#include "tests/features/auth/auth_flow_fixture.h"
#include "tests/support/private_user_folders.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/test_pki.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSslConfiguration>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>
#include <functional>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_StatePlugin)
Q_IMPORT_QML_PLUGIN(Vesk_AuthPlugin)

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

class AuthScreenshots : public AuthFlowTest {
protected:
    // The page in a real window, brought to its state by `prepare`; the shot
    // is kept in the artifacts folder.
    void shoot(const QString& file, const QVariantMap& properties, bool dark, const QString& name,
               const std::function<void(QObject*)>& prepare = {})
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/"_s);
        UiServices::forEngine(&engine)->theme().setDark(dark);
        UiServices::forEngine(&engine)->setTimerSource(state.timers.get());
        AppStateScope::install(engine, state.state.get());
        QQmlComponent component(&engine, QUrl(u"qrc:/Vesk/Auth/"_s + file));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
        auto* item = qobject_cast<QQuickItem*>(root.get());
        ASSERT_NE(item, nullptr);
        QQuickWindow window;
        window.resize(520, 960);
        window.setColor(dark ? QColor(0x10, 0x12, 0x18) : QColor(0xF2, 0xF3, 0xF7));
        item->setParentItem(window.contentItem());
        item->setSize(file == u"BirthDatePicker.qml" ? QSizeF(360, item->implicitHeight()) : QSizeF(520, 960));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
        if (prepare) {
            prepare(root.get());
        }
        QTest::qWait(400);
        const QImage image = window.grabWindow();
        EXPECT_FALSE(image.isNull());
        QDir().mkpath(vesk::test::artifactFolder());
        EXPECT_TRUE(image.save(vesk::test::artifactFolder() + u'/' + name + (dark ? u"-dark.png"_s : u"-light.png"_s)));
    }

    EmailAuthScreenState* signIn(QObject* root)
    {
        auto* screen = qobject_cast<EmailAuthScreenState*>(root->property("screenState").value<QObject*>());
        screen->setUiHost(&host);
        screen->setRouteId(qlonglong(homeRoute));
        return screen;
    }
    PasswordRecoveryScreenState* recovery(QObject* root)
    {
        auto* screen = qobject_cast<PasswordRecoveryScreenState*>(root->property("screenState").value<QObject*>());
        screen->setUiHost(&host);
        return screen;
    }
    // The code step with the answer `confirmed` to the code.
    void toCodeStep(EmailAuthScreenState& screen, const QByteArray& confirmed)
    {
        screen.setPreAuthLegalAccepted(true);
        screen.setEmailText(u"anna@vesk.example"_s);
        screen.sendCode();
        ASSERT_TRUE(settled(screen));
        if (!confirmed.isEmpty()) {
            screen.setCode(u"123456"_s);
            service.enqueue("POST", kConfirm, ScriptedResponse::json(confirmed.contains("restore") ? 403 : 200, confirmed));
            screen.confirmCode();
            ASSERT_TRUE(settled(screen));
        }
    }
};

TEST_F(AuthScreenshots, EveryStepFormAndRecoveryStateInBothPalettes)
{
    service.on("POST", kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
    service.on("POST", kResetCode, ScriptedResponse::json(200, R"({})"));
    service.on("POST", kRestoreCode, ScriptedResponse::json(200, R"({})"));
    service.on("GET", kDocuments, ScriptedResponse::json(200, requiredDocumentsJson()));
    const QByteArray restore = R"({"detail":"account_restore_required","restore_available":true,"restore_until":"2027-01-20T12:00:00"})";
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        shoot(u"EmailAuthScreen.qml"_s, {}, dark, u"auth-email"_s);
        shoot(u"EmailAuthScreen.qml"_s, {}, dark, u"auth-email-error"_s, [&](QObject* root) {
            EmailAuthScreenState* screen = signIn(root);
            screen->setPreAuthLegalAccepted(true);
            screen->setEmailText(u"anna@"_s);
            screen->sendCode();
        });
        shoot(u"EmailAuthScreen.qml"_s, {}, dark, u"auth-code"_s,
              [&](QObject* root) { toCodeStep(*signIn(root), {}); });
        shoot(u"EmailAuthScreen.qml"_s, {}, dark, u"auth-password"_s,
              [&](QObject* root) { toCodeStep(*signIn(root), R"({"password_required":true})"); });
        shoot(u"EmailAuthScreen.qml"_s, {}, dark, u"auth-mfa"_s,
              [&](QObject* root) { toCodeStep(*signIn(root), R"({"mfa_required":true})"); });
        shoot(u"EmailAuthScreen.qml"_s, {}, dark, u"auth-profile"_s, [&](QObject* root) {
            EmailAuthScreenState* screen = signIn(root);
            toCodeStep(*screen, R"({"registration_required":true,"registration_session":"reg-1"})");
            ASSERT_TRUE(waitUntil([&] { return screen->documentsReady(); }));
            screen->setName(u"Анна"_s);
            screen->setUsername(u"anna.v"_s);
            screen->setBirthDate(QDate(2001, 2, 3));
            screen->setAcceptTerms(true);
        });
        shoot(u"EmailAuthScreen.qml"_s, {{u"initialEmail"_s, u"anna@vesk.example"_s}, {u"registration"_s, true}}, dark,
              u"auth-profile-documents-missing"_s, [&](QObject* root) {
                  EmailAuthScreenState* screen = signIn(root);
                  // The screen opened for registration loads the documents itself; that load
                  // settles first, so the reload below is the one that takes the short list.
                  ASSERT_TRUE(waitUntil([&] { return !screen->loadingRegistrationDocuments(); }));
                  service.enqueue("GET", kDocuments, ScriptedResponse::json(200, requiredDocumentsJson({}, u"content-policy"_s)));
                  screen->loadLegalRegistrationDocuments();
                  ASSERT_TRUE(waitUntil([&] { return !screen->loadingRegistrationDocuments(); }));
              });
        shoot(u"EmailAuthScreen.qml"_s, {}, dark, u"auth-restore"_s,
              [&](QObject* root) { toCodeStep(*signIn(root), restore); });
        shoot(u"EmailAuthScreen.qml"_s, {}, dark, u"auth-restore-code"_s, [&](QObject* root) {
            EmailAuthScreenState* screen = signIn(root);
            toCodeStep(*screen, restore);
            state->signInFlow().accountRestoreUntil.reset();
            screen->sendAccountRestoreCode();
            ASSERT_TRUE(settled(*screen));
            screen->toggleRestoreWithNewPassword();
        });
        shoot(u"BirthDatePicker.qml"_s,
              {{u"firstDate"_s, QDate(1900, 1, 1)}, {u"lastDate"_s, QDate(2013, 12, 17)}, {u"initialDate"_s, QDate(2008, 12, 17)}},
              dark, u"auth-birthday-picker"_s);
        shoot(u"PasswordRecoveryScreen.qml"_s, {{u"initialEmail"_s, u"anna@vesk.example"_s}}, dark, u"recovery-email"_s);
        shoot(u"PasswordRecoveryScreen.qml"_s, {{u"initialEmail"_s, u"anna@vesk.example"_s}}, dark, u"recovery-code"_s,
              [&](QObject* root) {
                  PasswordRecoveryScreenState* screen = recovery(root);
                  screen->send();
                  ASSERT_TRUE(waitUntil([&] { return screen->codeSent() && !screen->busy(); }));
                  screen->setCode(u"12345"_s);
                  screen->confirm();
              });
        shoot(u"PasswordRecoveryScreen.qml"_s, {{u"initialEmail"_s, u"anna@vesk.example"_s}}, dark, u"recovery-mfa"_s,
              [&](QObject* root) {
                  PasswordRecoveryScreenState* screen = recovery(root);
                  screen->send();
                  ASSERT_TRUE(waitUntil([&] { return screen->codeSent() && !screen->busy(); }));
                  screen->setCode(u"123456"_s);
                  screen->setNewPassword(u"twelve chars"_s);
                  screen->setNewPasswordConfirm(u"twelve chars"_s);
                  service.enqueue("POST", kReset, ScriptedResponse::json(200, R"({"mfa_required":true})"));
                  screen->confirm();
                  ASSERT_TRUE(waitUntil([&] { return screen->mfaRequired() && !screen->busy(); }));
              });
        shoot(u"PasswordRecoveryScreen.qml"_s, {{u"initialEmail"_s, u"anna@vesk.example"_s}}, dark,
              u"recovery-registration"_s, [&](QObject* root) {
                  PasswordRecoveryScreenState* screen = recovery(root);
                  screen->send();
                  ASSERT_TRUE(waitUntil([&] { return screen->codeSent() && !screen->busy(); }));
                  screen->setCode(u"123456"_s);
                  screen->setNewPassword(u"twelve chars"_s);
                  screen->setNewPasswordConfirm(u"twelve chars"_s);
                  service.enqueue("POST", kReset,
                                  ScriptedResponse::json(200, R"({"registration_required":true,"registration_session":"r"})"));
                  screen->confirm();
                  ASSERT_TRUE(waitUntil([&] { return screen->registrationIncomplete() && !screen->busy(); }));
              });
    }
}

} // namespace
} // namespace vesk::test

// Isolated first (before any thread), then as the other Tier C programs:
// private user folders, the OpenGL scene graph, the test CA trusted alone.
int main(int argc, char** argv)
{
    vesk::test::isolateProcess();
    const vesk::test::PrivateUserFolders privateFolders;
    if (!privateFolders.isValid()) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({vesk::test::testPki().caCertificate()});
    QSslConfiguration::setDefaultConfiguration(configuration);
    return RUN_ALL_TESTS();
}
