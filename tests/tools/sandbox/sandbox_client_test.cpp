#include "tests/tools/sandbox/sandbox_fixture.h"

#include "core/api/routes/vesk_network_route.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/json/json_value.h"
#include "core/state/auth/app_state_auth.h"
#include "core/util/async/blocking_wait.h"
#include "tests/support/wait_until.h"

#include <QDate>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

const QString kAnna = QStringLiteral("anna@vesk.sandbox.test");
const QString kIvan = QStringLiteral("ivan@vesk.sandbox.test");

QString currentRouteId(AppState& state)
{
    return state.api()->routeController().currentRoute().id();
}

// The start binds to the sandbox's release, then shows the sign-in screen;
// a code from the sandbox's log signs in and the shell shows the account.
TEST_F(SandboxTest, StartBindsThenTheLoggedCodeSignsInToTheShell)
{
    startSandbox();
    startClient();
    ASSERT_TRUE(waitHome(RootHome::EmailAuth));
    EXPECT_FALSE(state().backendBindingBlocked());
    EXPECT_EQ(currentRouteId(state()), QStringLiteral("sandbox-api"));

    ASSERT_TRUE(signInByCode(kAnna)) << state().authMessage().toStdString();
    ASSERT_TRUE(waitHome(RootHome::Shell));
    EXPECT_EQ(state().user().displayName(), QStringLiteral("Анна Смирнова"));
    EXPECT_EQ(state().authMessage(), QStringLiteral("Вход выполнен."));
    EXPECT_EQ(notesContaining(QStringLiteral("signed in: ") + kAnna), 1);
}

struct CodeCase {
    const char* name;
    bool requested;    // a code was sent before
    bool wrong;        // the typed code is not the sent one
    qint64 laterBy;    // seconds between sending and confirming
    const char* shown; // the client's text for the sandbox's answer
};

void PrintTo(const CodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SandboxCodeTest : public SandboxTest, public ::testing::WithParamInterface<CodeCase> {};

// The sandbox refuses a code as the service does, in the service's codes.
TEST_P(SandboxCodeTest, ARefusedCodeKeepsTheDeviceSignedOut)
{
    const CodeCase& c = GetParam();
    startSandbox();
    startClient();
    QString code = QStringLiteral("000000");
    if (c.requested) {
        code = codeFor(kAnna);
        ASSERT_EQ(code.size(), 6);
        if (c.wrong) {
            code = code == u"111111" ? QStringLiteral("222222") : QStringLiteral("111111");
        }
    }
    sandboxNow += c.laterBy;
    EXPECT_EQ(confirm(code, kAnna), EmailAuthOutcome::failed);
    EXPECT_EQ(state().authMessage(), QString::fromUtf8(c.shown));
    EXPECT_EQ(home(), RootHome::EmailAuth);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SandboxCodeTest,
    ::testing::Values(
        CodeCase{"wrongCode", true, true, 0, "Проверьте код из последнего письма. Если он не подходит, запросите новый."},
        CodeCase{"expiredCode", true, false, 601, "Код устарел. Запросите новый."},
        CodeCase{"noCodeSent", false, false, 0, "Код не найден. Запросите новый."}),
    [](const auto& info) { return std::string(info.param.name); });

// An account with a password and two-factor: each step is asked for in turn.
TEST_F(SandboxTest, PasswordThenTwoFactorCodeSignIn)
{
    startSandbox();
    startClient();
    const sandbox::DemoAccount& ivan = demo(kIvan);
    const QString code = codeFor(kIvan);
    EXPECT_EQ(confirm(code, kIvan), EmailAuthOutcome::passwordRequired);
    EXPECT_EQ(confirm(code, kIvan, QStringLiteral("not-the-password")), EmailAuthOutcome::failed);
    EXPECT_EQ(state().authMessage(), QStringLiteral("Пароль неверный. Проверьте его или восстановите пароль."));
    EXPECT_EQ(confirm(code, kIvan, ivan.password), EmailAuthOutcome::mfaRequired);
    EXPECT_EQ(confirm(code, kIvan, ivan.password, QStringLiteral("000000")), EmailAuthOutcome::failed);
    const QString mfa = sandbox::totpCode(ivan.mfaSecret, sandboxNow);
    EXPECT_EQ(confirm(code, kIvan, ivan.password, mfa), EmailAuthOutcome::signedIn) << state().authMessage().toStdString();
    EXPECT_TRUE(waitHome(RootHome::Shell));
}

// A new address registers with the catalogue's current editions; an edition
// raised meanwhile is refused as outdated first.
TEST_F(SandboxTest, RegistrationWithTheCurrentLegalEditions)
{
    startSandbox();
    startClient();
    const QString email = QStringLiteral("new.user@vesk.sandbox.test");
    EXPECT_EQ(confirm(codeFor(email), email), EmailAuthOutcome::registrationRequired);
    const JsonObject catalogue = blockingWait(state().api()->getJson(QStringLiteral("/legal/documents/?locale=ru")));
    JsonObject versions;
    for (const JsonValue& document : catalogue[u"documents"].toArray()) {
        versions.insert(document[u"slug"].toString(), document[u"version"]);
    }
    ASSERT_EQ(versions.size(), 9);
    const QDate birth(1990, 3, 8);
    const QString password = QStringLiteral("a long sandbox pass");

    ASSERT_TRUE(service->store().raiseLegalVersion(QStringLiteral("privacy-policy"), sandboxNow));
    EXPECT_FALSE(blockingWait(state().auth().completeEmailProfile(birth, email, versions, true, QStringLiteral("Новый"),
                                                                  password, true, QStringLiteral("new.user"))));
    EXPECT_TRUE(state().auth().legalDocumentsOutdated());

    versions.insert(QStringLiteral("privacy-policy"), QStringLiteral("2"));
    EXPECT_TRUE(blockingWait(state().auth().completeEmailProfile(birth, email, versions, true,
                                                                 QStringLiteral("Новый Пользователь"), password, true,
                                                                 QStringLiteral("new.user"))))
        << state().authMessage().toStdString();
    EXPECT_TRUE(waitHome(RootHome::Shell));
    EXPECT_EQ(state().user().username(), QStringLiteral("new.user"));
    ASSERT_TRUE(service->store().accountByEmail(email).has_value());
}

// A session the sandbox has ended: the client's refresh meets 401, signs out
// and tells the service so.
TEST_F(SandboxTest, AnExpiredSessionSignsOutThroughTheRefresh)
{
    startSandbox();
    startClient();
    ASSERT_TRUE(signInByCode(kAnna));
    ASSERT_TRUE(waitHome(RootHome::Shell));
    service->store().expireSessions(sandboxNow);
    blockingWait(state().refreshRemote());
    EXPECT_TRUE(waitHome(RootHome::EmailAuth));
    EXPECT_EQ(state().authMessage(), QStringLiteral("Сессия устарела. Войдите заново."));
    EXPECT_TRUE(waitUntil([&] { return notesContaining(QStringLiteral("sign-out with an unknown or ended session")) == 1; }));
}

// Signing out ends the session on the sandbox.
TEST_F(SandboxTest, SignOutEndsTheSession)
{
    startSandbox();
    startClient();
    ASSERT_TRUE(signInByCode(kAnna));
    ASSERT_TRUE(waitHome(RootHome::Shell));
    const QString userId = state().user().id();
    blockingWait(state().logout());
    EXPECT_TRUE(waitHome(RootHome::EmailAuth));
    EXPECT_TRUE(waitUntil([&] { return notesContaining(QStringLiteral("signed out: ") + kAnna) == 1; }));
    EXPECT_TRUE(service->store().sessionsOf(userId).isEmpty());
}

// With the switch on, both signed envelopes fail their check: no manifest is
// kept and no binding installed, so the client shows its connection failure.
TEST_F(SandboxTest, TamperedEnvelopesFailClosed)
{
    sandbox::SandboxService::Options options = sandboxOptions();
    options.settings.tamperSignedEnvelopes = true;
    startSandbox(std::move(options));
    startClient();
    EXPECT_TRUE(waitHome(RootHome::ConnectionFailure)) << requestLog().toStdString();
    EXPECT_TRUE(state().backendBindingBlocked());
    EXPECT_NE(currentRouteId(state()), QStringLiteral("sandbox-api"));
    EXPECT_FALSE(root->preferences->getString(QStringLiteral("vesk.network_routes.signed_envelope.v1")).has_value());
}

// A restart on the same data folder keeps a registered account: its next
// sign-in is a sign-in, not a registration.
TEST_F(SandboxTest, ARestartWithTheDataFolderKeepsAccounts)
{
    startSandbox();
    startClient();
    const QString email = QStringLiteral("kept@vesk.sandbox.test");
    ASSERT_EQ(confirm(codeFor(email), email), EmailAuthOutcome::registrationRequired);
    JsonObject versions;
    for (const JsonObject& document : service->store().legalDocuments()) {
        versions.insert(document[u"slug"].toString(), document[u"version"]);
    }
    ASSERT_TRUE(blockingWait(state().auth().completeEmailProfile(QDate(1988, 1, 2), email, versions, true,
                                                                 QStringLiteral("Сохранённый"), QString(), true,
                                                                 QStringLiteral("kept.user"))));
    const QString id = state().user().id();
    blockingWait(state().logout());
    stopClient();
    stopSandbox();

    startSandbox();
    startClient();
    ASSERT_TRUE(signInByCode(email)) << state().authMessage().toStdString();
    EXPECT_TRUE(waitHome(RootHome::Shell));
    EXPECT_EQ(state().user().id(), id);
}

// A raised edition blocks the account behind the re-consent gate until the
// requirement's documents are accepted.
TEST_F(SandboxTest, ARaisedEditionAsksForReconsentUntilAccepted)
{
    startSandbox();
    startClient();
    ASSERT_TRUE(signInByCode(kAnna));
    ASSERT_TRUE(waitHome(RootHome::Shell));
    ASSERT_TRUE(service->store().raiseLegalVersion(QStringLiteral("terms-of-use"), sandboxNow));
    blockingWait(state().refreshRemote());
    ASSERT_TRUE(waitHome(RootHome::LegalReconsent));

    const JsonObject requirement = blockingWait(state().api()->getJson(QStringLiteral("/legal/acceptances/?locale=ru")));
    const JsonArray required = requirement[u"required"].toArray();
    ASSERT_EQ(required.size(), 1);
    EXPECT_EQ(required[0][u"slug"].toString(), QStringLiteral("terms-of-use"));
    EXPECT_EQ(required[0][u"version"].toString(), QStringLiteral("2"));
    JsonObject entry{{QStringLiteral("slug"), required[0][u"slug"]},
                     {QStringLiteral("version"), required[0][u"version"]},
                     {QStringLiteral("action"), QStringLiteral("accept")}};
    JsonObject body{{QStringLiteral("context"), QStringLiteral("mandatory_reconsent")},
                    {QStringLiteral("acceptances"), JsonArray{entry}}};
    blockingWait(state().api()->postJson(QStringLiteral("/legal/acceptances/"), std::move(body)));
    blockingWait(state().auth().refreshAfterLegalAcceptance());
    EXPECT_TRUE(waitHome(RootHome::Shell));
}

} // namespace
} // namespace vesk::test
