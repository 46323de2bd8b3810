// End to end: the sandbox build of the real program, driven through its
// screens with xdotool and read back through its accessibility tree, as a
// person with a screen reader would meet it.
#include "tests/tools/sandbox/xvfb/sandbox_program_fixture.h"

#include "tests/support/wait_until.h"

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

const QString kAnna = QStringLiteral("anna@vesk.sandbox.test");
const QString kEmailField = QStringLiteral("Укажите ваш e-mail");
const QString kTermsBox = QStringLiteral("Принимаю условия и правила");
const QString kCodeField = QStringLiteral("Код из письма");
const QString kSections[] = {QStringLiteral("Лента"), QStringLiteral("Каталог"), QStringLiteral("Чаты"),
                             QStringLiteral("Клипы"), QStringLiteral("Профиль")};
// The navigation's section buttons, as AT-SPI names their role.
const QString kPageTab = QStringLiteral("push button");

class SandboxSignInTest : public SandboxProgramTest {
protected:
    // The e-mail form: the terms box ticked, the address typed, Enter.
    void askForCode(const QString& email)
    {
        ASSERT_TRUE(waitForNode(kEmailField)) << programDiagnostics();
        tick(kTermsBox);
        click(kEmailField);
        key(QStringLiteral("ctrl+a"));
        type(email);
        const int sent = sandboxAnswers(QStringLiteral("POST"), QStringLiteral("/auth/email/send-code/"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return sandboxAnswers(QStringLiteral("POST"), QStringLiteral("/auth/email/send-code/")) > sent; }, 30s))
            << programDiagnostics();
        ASSERT_TRUE(waitForNode(kCodeField)) << programDiagnostics();
    }

    // The code form: this code typed over whatever is there, Enter.
    void enterCode(const QString& code)
    {
        click(kCodeField);
        key(QStringLiteral("ctrl+a"));
        type(code);
        key(QStringLiteral("Return"));
    }

    void signIn(const QString& email)
    {
        askForCode(email);
        const QString code = loggedCode(email);
        ASSERT_EQ(code.size(), 6) << sandboxLog().toStdString();
        enterCode(code);
    }

    // The signed-in shell in the window titled "VESK": its five sections in
    // the navigation, the first one shown.
    void expectShell()
    {
        ASSERT_TRUE(waitForNode(kSections[0], kPageTab)) << programDiagnostics();
        EXPECT_NE(node(QStringLiteral("VESK"), QStringLiteral("frame")), nullptr) << describe(lastNodes);
        for (const QString& section : kSections) {
            EXPECT_NE(node(section, kPageTab), nullptr) << section.toStdString() << "\n" << describe(lastNodes);
        }
        // The first section is the one shown: its page's heading.
        EXPECT_NE(node(kSections[0], QStringLiteral("heading")), nullptr) << describe(lastNodes);
        EXPECT_EQ(node(kEmailField), nullptr);
    }
};

class SandboxSignInPaletteTest : public SandboxSignInTest, public ::testing::WithParamInterface<const char*> {};

// The logged code signs in through the real screens after a refused one; the
// next start with the same folders is signed in at once.
TEST_P(SandboxSignInPaletteTest, TheLoggedCodeSignsInAndTheNextStartIsSignedIn)
{
    const QString palette = QString::fromLatin1(GetParam());
    startSandbox();
    choosePalette(palette);
    startProgram();
    const WId window = waitForWindow();
    ASSERT_NE(window, WId(0)) << "no window titled VESK\n" << programDiagnostics();
    ASSERT_TRUE(waitForNode(kEmailField)) << programDiagnostics();
    (void)grab(window, QStringLiteral("e2e-1-email-") + palette);

    askForCode(kAnna);
    (void)grab(window, QStringLiteral("e2e-2-code-") + palette);
    // A wrong code: the sandbox refuses it as the service would, the form says so and stays.
    const QString code = loggedCode(kAnna);
    enterCode(code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
    ASSERT_TRUE(waitUntil([&] { return sandboxAnswered(QStringLiteral("POST"), QStringLiteral("/auth/email/confirm/"), 400); }, 30s))
        << programDiagnostics();
    ASSERT_TRUE(waitUntil([&] {
        return waitForNode(kCodeField, {}, 2s) && !node(kCodeField)->description.isEmpty();
    }, 30s)) << programDiagnostics();
    // The sandbox's "invalid_code", in the words the form gives it.
    EXPECT_EQ(node(kCodeField)->description,
              QStringLiteral("Проверьте код из последнего письма. Если он не подходит, запросите новый."));
    EXPECT_EQ(node(kSections[0], kPageTab), nullptr);
    (void)grab(window, QStringLiteral("e2e-3-wrong-code-") + palette);

    enterCode(code);
    expectShell();
    // The account's profile is what the shell was opened for.
    EXPECT_TRUE(sandboxAnswered(QStringLiteral("GET"), QStringLiteral("/profile/"), 200));
    (void)grab(window, QStringLiteral("e2e-4-shell-") + palette);
    stopProgram();

    // Signed in at the next start: the shell without a code asked for.
    const int codesAsked = sandboxAnswers(QStringLiteral("POST"), QStringLiteral("/auth/email/send-code/"));
    startProgram();
    ASSERT_NE(waitForWindow(), WId(0)) << programDiagnostics();
    expectShell();
    EXPECT_EQ(sandboxAnswers(QStringLiteral("POST"), QStringLiteral("/auth/email/send-code/")), codesAsked);
}

INSTANTIATE_TEST_SUITE_P(Palettes, SandboxSignInPaletteTest, ::testing::Values("light", "dark"));

// A document edition raised in the sandbox puts the re-consent gate before
// the shell at the next start; its sign-out ends the session on the sandbox;
// signing in again shows the gate, and accepting reaches the shell.
TEST_F(SandboxSignInTest, ARaisedEditionShowsTheGateWhoseSignOutAndAcceptanceWork)
{
    startSandbox();
    choosePalette(QStringLiteral("light"));
    startProgram();
    ASSERT_NE(waitForWindow(), WId(0)) << programDiagnostics();
    signIn(kAnna);
    expectShell();
    stopProgram();
    stopSandbox();

    startSandbox({QStringLiteral("--raise-document"), QStringLiteral("terms-of-use")});
    startProgram();
    const WId window = waitForWindow();
    ASSERT_NE(window, WId(0)) << programDiagnostics();
    ASSERT_TRUE(waitForNode(QStringLiteral("Принимаю правила и условия"))) << programDiagnostics();
    EXPECT_EQ(node(kSections[0], kPageTab), nullptr);
    (void)grab(window, QStringLiteral("e2e-reconsent-gate"));

    clickUntilShown(QStringLiteral("Выйти"), kEmailField);
    EXPECT_TRUE(waitUntil([&] { return sandboxAnswered(QStringLiteral("POST"), QStringLiteral("/auth/logout/"), 200); }, 30s))
        << sandboxLog().toStdString();
    EXPECT_TRUE(sandboxLog().contains(QStringLiteral("signed out: ") + kAnna)) << sandboxLog().toStdString();

    signIn(kAnna);
    ASSERT_TRUE(waitForNode(QStringLiteral("Принимаю правила и условия"))) << programDiagnostics();
    tick(QStringLiteral("Принимаю правила и условия"));
    const int accepted = sandboxAnswers(QStringLiteral("POST"), QStringLiteral("/legal/acceptances/"));
    // The gate's continue button carries the state's label: the lowest push
    // button below the box.
    const AccessibleNode* box = node(QStringLiteral("Принимаю правила и условия"));
    const AccessibleNode* proceed = nullptr;
    for (const AccessibleNode& candidate : lastNodes) {
        if (candidate.role == QStringLiteral("push button") && candidate.extents.top() > box->extents.bottom()
            && candidate.name != QStringLiteral("Выйти")
            && (!proceed || candidate.extents.top() > proceed->extents.top())) {
            proceed = &candidate;
        }
    }
    ASSERT_NE(proceed, nullptr) << describe(lastNodes);
    clickAt(proceed->extents.center());
    ASSERT_TRUE(waitUntil([&] { return sandboxAnswers(QStringLiteral("POST"), QStringLiteral("/legal/acceptances/")) > accepted; }, 30s))
        << programDiagnostics();
    expectShell();
}

// The sandbox ended every session while the program was away: the start's
// refresh is refused, the program ends its side and is back on the sign-in
// screen, and the code signs in anew.
TEST_F(SandboxSignInTest, AnEndedSessionGoesBackToSignInThroughTheRefresh)
{
    startSandbox();
    choosePalette(QStringLiteral("light"));
    startProgram();
    ASSERT_NE(waitForWindow(), WId(0)) << programDiagnostics();
    signIn(kAnna);
    expectShell();
    stopProgram();
    stopSandbox();

    startSandbox({QStringLiteral("--expire-sessions")});
    startProgram();
    const WId window = waitForWindow();
    ASSERT_NE(window, WId(0)) << programDiagnostics();
    ASSERT_TRUE(waitForNode(kEmailField)) << programDiagnostics();
    EXPECT_TRUE(sandboxAnswered(QStringLiteral("GET"), QStringLiteral("/profile/"), 401)) << sandboxLog().toStdString();
    // The program ends its side of the session too.
    EXPECT_TRUE(waitUntil([&] { return sandboxLog().contains(QStringLiteral("sign-out with an unknown or ended session")); }, 30s))
        << sandboxLog().toStdString();
    EXPECT_EQ(node(kSections[0], kPageTab), nullptr);
    (void)grab(window, QStringLiteral("e2e-session-ended"));
    signIn(kAnna);
    expectShell();
}

// A new address registers through the real screens: the profile step's
// links list the sandbox's documents, one opens in the document viewer, and
// with both consents the registration completes into the shell.
TEST_F(SandboxSignInTest, ARegistrationListsTheDocumentsOpensOneAndCompletes)
{
    const QString email = QStringLiteral("olga.new@vesk.sandbox.test");
    startSandbox();
    choosePalette(QStringLiteral("light"));
    startProgram();
    const WId window = waitForWindow();
    ASSERT_NE(window, WId(0)) << programDiagnostics();
    askForCode(email);
    enterCode(loggedCode(email));

    ASSERT_TRUE(waitForNode(QStringLiteral("Имя"))) << programDiagnostics();
    click(QStringLiteral("Имя"));
    type(QStringLiteral("Ольга Новикова"));
    click(QStringLiteral("username"));
    type(QStringLiteral("olga.novikova"));
    clickUntilShown(QStringLiteral("Укажите дату рождения"), QStringLiteral("Выбрать"));
    // The dialog opens on the day eighteen years back.
    click(QStringLiteral("Выбрать"));
    ASSERT_TRUE(waitUntil([&] {
        return waitForNode(QStringLiteral("Имя"), {}, 2s) && node(QStringLiteral("Укажите дату рождения")) == nullptr;
    }, 30s)) << programDiagnostics();
    (void)grab(window, QStringLiteral("e2e-registration-profile"));

    // The terms link, read under its label: the legal centre lists the documents it names.
    const QString centre = QStringLiteral("Документы и правила");
    const QString heading = QStringLiteral("heading");
    clickUntilShown(QStringLiteral("Условия и правила"), centre, heading);
    ASSERT_TRUE(waitForNode(centre, heading)) << programDiagnostics();
    ASSERT_TRUE(waitUntil([&] { return sandboxAnswered(QStringLiteral("GET"), QStringLiteral("/legal/documents/"), 200); }, 30s))
        << sandboxLog().toStdString();
    // Its tiles, each read under its document's title.
    const QStringList titles{QStringLiteral("Условия использования"), QStringLiteral("Правила сообщества"),
                             QStringLiteral("Политика конфиденциальности"),
                             QStringLiteral("Согласие на обработку персональных данных")};
    QList<QRect> tiles;
    ASSERT_TRUE(waitUntil([&] {
        tiles.clear();
        lastNodes = shownNodes();
        const AccessibleNode* title = node(centre, heading);
        for (const AccessibleNode& candidate : lastNodes) {
            if (title && candidate.role == QStringLiteral("push button") && titles.contains(candidate.name)
                && candidate.extents.top() > title->extents.bottom()) {
                tiles.append(candidate.extents);
            }
        }
        return tiles.size() >= 2;
    }, 30s)) << describe(lastNodes);
    (void)grab(window, QStringLiteral("e2e-registration-documents"));

    // The first tile opens its edition in the document viewer, titled with it.
    clickAt(tiles.first().center());
    QString opened;
    ASSERT_TRUE(waitUntil([&] {
        lastNodes = shownNodes();
        for (const AccessibleNode& candidate : lastNodes) {
            if (candidate.role == heading && titles.contains(candidate.name)) {
                opened = candidate.name;
            }
        }
        return !opened.isEmpty() && node(centre, heading) == nullptr;
    }, 60s)) << programDiagnostics();
    EXPECT_GE(sandboxAnswers(QStringLiteral("GET"), QStringLiteral("/legal/documents/")), 2) << sandboxLog().toStdString();
    (void)grab(window, QStringLiteral("e2e-registration-document"));
    clickUntilShown(QStringLiteral("Назад"), centre, heading);
    clickUntilShown(QStringLiteral("Назад"), QStringLiteral("Имя"));
    tick(QStringLiteral("Принимаю правила и условия"));
    tick(QStringLiteral("Согласен на обработку персональных данных"));
    click(QStringLiteral("Завершить"));
    ASSERT_TRUE(waitUntil([&] { return sandboxLog().contains(QStringLiteral("registered: ") + email); }, 30s))
        << sandboxLog().toStdString();
    EXPECT_TRUE(sandboxLog().contains(QStringLiteral("(@olga.novikova)"))) << sandboxLog().toStdString();
    expectShell();
}

// Envelopes whose signatures do not check: the program keeps no route and no
// binding, asks for no code and shows its connection failure.
TEST_F(SandboxSignInTest, TamperedEnvelopesFailClosed)
{
    startSandbox({QStringLiteral("--tamper-signed-envelopes")});
    choosePalette(QStringLiteral("light"));
    startProgram();
    const WId window = waitForWindow();
    ASSERT_NE(window, WId(0)) << programDiagnostics();
    ASSERT_TRUE(waitForNode(QStringLiteral("Повторить"))) << programDiagnostics();
    EXPECT_TRUE(sandboxAnswers(QStringLiteral("GET"), QStringLiteral("/backend/binding/resolve/")) > 0) << sandboxLog().toStdString();
    EXPECT_EQ(node(kEmailField), nullptr);
    EXPECT_EQ(sandboxAnswers(QStringLiteral("POST"), QStringLiteral("/auth/")), 0);
    (void)grab(window, QStringLiteral("e2e-tampered-envelopes"));
}

} // namespace
} // namespace vesk::test
