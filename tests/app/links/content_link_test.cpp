#include "tests/app/links/link_router_fixture.h"

namespace vesk::test {
namespace {

TEST_F(LinkRouterTest, AWebLinkGoesToTheLauncherNormalised)
{
    RecordingLauncher launcher;
    Running<bool> opening(openTolvaneContentLink(context(), QStringLiteral("(пример.рф/путь)."), *state, launcher.launcher()));
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
    ASSERT_EQ(launcher.opened->size(), 1);
    EXPECT_EQ(launcher.opened->first().host(QUrl::EncodeUnicode), QStringLiteral("xn--e1afmkfd.xn--p1ai"));
    EXPECT_EQ(launcher.opened->first().scheme(), QStringLiteral("https"));
    EXPECT_TRUE(state->errorText().isEmpty());
    EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(LinkRouterTest, AServiceLinkOpensInsideAndWaitsForItsScreen)
{
    RecordingLauncher launcher;
    Running<bool> opening(openTolvaneContentLink(context(), QStringLiteral("https://web.vesk.test/post/p1."), *state,
                                                 launcher.launcher()));
    ASSERT_EQ(navigator.request(navigator.top())->name, QStringLiteral("PostReaderScreen"));
    EXPECT_FALSE(opening.done());
    navigator.answer(navigator.top(), QVariant());
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
    EXPECT_TRUE(launcher.opened->isEmpty());
}

struct FailureCase {
    const char* name;
    const char* text;
    bool launcherAnswer;
    // Whether the launcher is asked at all.
    bool launched;
    const char* error;
    const char* message;
};

class ContentLinkFailures : public LinkRouterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ContentLinkFailures, AreReportedInTheStateAndASnackBar)
{
    const FailureCase& failure = GetParam();
    RecordingLauncher launcher;
    launcher.answer = failure.launcherAnswer;
    Running<bool> opening(openTolvaneContentLink(context(), QString::fromUtf8(failure.text), *state, launcher.launcher()));
    ASSERT_TRUE(opening.finish());
    EXPECT_FALSE(opening.value());
    EXPECT_EQ(launcher.opened->size(), failure.launched ? 1 : 0);
    EXPECT_EQ(state->errorText(), QString::fromUtf8(failure.error));
    EXPECT_EQ(snackText(), QString::fromUtf8(failure.message));
    EXPECT_EQ(lastPush(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCode, ContentLinkFailures,
    ::testing::Values(
        FailureCase{"script_scheme", "javascript:alert(1)", true, false, "link_router:unsafe_or_unsupported",
                    "Эту ссылку нельзя безопасно открыть."},
        FailureCase{"loopback_host", "http://localhost/admin", true, false, "link_router:unsafe_or_unsupported",
                    "Эту ссылку нельзя безопасно открыть."},
        FailureCase{"address_like_path", "example.com/a@b", true, false, "link_router:unsafe_or_unsupported",
                    "Эту ссылку нельзя безопасно открыть."},
        FailureCase{"browser_fails", "https://example.com/page", false, true, "link_router:external_open_failed",
                    "Не удалось открыть ссылку в браузере."},
        FailureCase{"mail_fails", "mailto:Someone@Example.com", false, true, "link_router:external_open_failed",
                    "Не удалось открыть почтовое приложение."},
        FailureCase{"bare_mail_fails", "someone@example.com", false, true, "link_router:external_open_failed",
                    "Не удалось открыть почтовое приложение."},
        // "@" texts that are no mention never reach the launcher.
        FailureCase{"at_with_bang_inside", "@b!d", true, false, "link_router:internal_unavailable",
                    "Материал удалён, недоступен или скрыт настройками."},
        FailureCase{"at_with_hyphen", "@bad-name", true, false, "link_router:internal_unavailable",
                    "Материал удалён, недоступен или скрыт настройками."},
        FailureCase{"at_too_short", "@ab", true, false, "link_router:internal_unavailable",
                    "Материал удалён, недоступен или скрыт настройками."},
        FailureCase{"missing_post", "https://web.vesk.test/post/gone", true, false, "link_router:internal_unavailable",
                    "Материал удалён, недоступен или скрыт настройками."},
        FailureCase{"missing_vesk", "/vesk/gone", true, false, "link_router:internal_unavailable",
                    "Материал удалён, недоступен или скрыт настройками."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(LinkRouterTest, AMailAddressGoesToTheLauncherAsAMailtoUri)
{
    RecordingLauncher launcher;
    Running<bool> opening(openTolvaneContentLink(context(), QStringLiteral("MAILTO:info@почта.рф"), *state, launcher.launcher()));
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
    ASSERT_EQ(launcher.opened->size(), 1);
    EXPECT_EQ(launcher.opened->first().scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(launcher.opened->first().path().endsWith(QStringLiteral("@xn--80a1acny.xn--p1ai")));
}

TEST_F(LinkRouterTest, AnAtTextEndingInPunctuationIsAMentionAndNeverReachesTheLauncher)
{
    // "@bad!" strips to "@bad": the name's preview, with only the name.
    RecordingLauncher launcher;
    navigator.scriptAnswer(QStringLiteral("UserProfilePreview"), QVariant());
    Running<bool> opening(openTolvaneContentLink(context(), QStringLiteral("@bad!"), *state, launcher.launcher()));
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
    EXPECT_TRUE(launcher.opened->isEmpty());
    ASSERT_NE(lastPush(), nullptr);
    EXPECT_EQ(argumentsOf(lastPush()->request).value(QStringLiteral("username")).toString(), QStringLiteral("bad"));
}

TEST_F(LinkRouterTest, ADismissedCollisionReportsNothing)
{
    RecordingLauncher launcher;
    state->setError(QStringLiteral("earlier"));
    Running<bool> opening(openTolvaneContentLink(context(), QStringLiteral("@both"), *state, launcher.launcher()));
    ASSERT_EQ(navigator.request(navigator.top())->kind, RouteKind::Dialog);
    navigator.answer(navigator.top(), QVariant());
    ASSERT_TRUE(opening.finish());
    EXPECT_FALSE(opening.value());
    EXPECT_EQ(state->errorText(), QStringLiteral("earlier"));
    EXPECT_TRUE(snackText().isEmpty());
    EXPECT_TRUE(launcher.opened->isEmpty());
}

TEST_F(LinkRouterTest, AFailureOffScreenSetsTheErrorWithoutASnackBar)
{
    RecordingLauncher launcher;
    OneShot<void> gate;
    state.content->sharedPost = [gate](QString, QString) { return answerWhenOpened(gate, std::optional<PostItem>()); };
    Running<bool> opening(openTolvaneContentLink(context(), QStringLiteral("/post/p1"), *state, launcher.launcher()));
    mounted = false;
    gate.complete();
    ASSERT_TRUE(opening.finish());
    EXPECT_FALSE(opening.value());
    EXPECT_EQ(state->errorText(), QStringLiteral("link_router:internal_unavailable"));
    EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(LinkRouterTest, WithoutSnackBarsOnlyTheErrorIsSet)
{
    navigator.removeSnackBars();
    RecordingLauncher launcher;
    Running<bool> opening(openTolvaneContentLink(context(), QStringLiteral("javascript:void(0)"), *state, launcher.launcher()));
    ASSERT_TRUE(opening.finish());
    EXPECT_EQ(state->errorText(), QStringLiteral("link_router:unsafe_or_unsupported"));
}

TEST_F(LinkRouterTest, AQrLoginLinkWhileSignedOutIsAnOrdinaryWebLink)
{
    RecordingLauncher launcher;
    const QString link = QStringLiteral(
        "https://web.vesk.test/qr-login#id=0f8fad5b-d9cb-469f-a165-70867728950e&secret=abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456");
    Running<bool> opening(openTolvaneContentLink(context(), link, *state, launcher.launcher()));
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
    ASSERT_EQ(launcher.opened->size(), 1);
    EXPECT_EQ(launcher.opened->first().path(), QStringLiteral("/qr-login"));
    EXPECT_EQ(lastPush(), nullptr);
}

TEST_F(LinkRouterTest, NothingLeftAfterStrippingAnswersFalseSilently)
{
    RecordingLauncher launcher;
    Running<bool> opening(openTolvaneContentLink(context(), QStringLiteral(" (). "), *state, launcher.launcher()));
    ASSERT_TRUE(opening.finish());
    EXPECT_FALSE(opening.value());
    EXPECT_TRUE(state->errorText().isEmpty());
    EXPECT_TRUE(launcher.opened->isEmpty());
}

} // namespace
} // namespace vesk::test
