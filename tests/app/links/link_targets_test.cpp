#include "tests/app/links/link_router_fixture.h"

#include "app/links/link_target_routes.h"

namespace vesk::test {
namespace {

struct TargetCase {
    const char* name;
    const char* link;
    const char* screen;
    RouteKind kind;
    // Arguments the route must carry (a subset of its arguments).
    QVariantMap arguments;
};

void PrintTo(const TargetCase& target, std::ostream* out)
{
    *out << target.name;
}

class LinkTargets : public LinkRouterTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(LinkTargets, ReachTheirScreenWithItsArguments)
{
    const TargetCase& target = GetParam();
    // Sheets wait for their closing whatever waitForClose says: close them at once.
    navigator.scriptAnswer(QStringLiteral("UserProfilePreview"), QVariant());
    Running<bool> opening(openTolvaneAppLink(context(), QString::fromUtf8(target.link), *state, false));
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
    const FakeUiHost::Call* push = lastPush();
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->request.name, QString::fromUtf8(target.screen));
    EXPECT_EQ(push->request.kind, target.kind);
    const QVariantMap arguments = argumentsOf(push->request);
    for (auto it = target.arguments.cbegin(); it != target.arguments.cend(); ++it) {
        EXPECT_EQ(arguments.value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(navigator.countOf(QStringLiteral("push")), 2) << "one target, on top of home";
}

const QString kPhoto = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

INSTANTIATE_TEST_SUITE_P(
    EveryKind, LinkTargets,
    ::testing::Values(
        TargetCase{"post", "https://web.vesk.test/post/p1", "PostReaderScreen", RouteKind::Page,
                   {{QStringLiteral("postId"), QStringLiteral("p1")}}},
        TargetCase{"short", "/clip/c1", "ShortsScreen", RouteKind::Page,
                   {{QStringLiteral("shortId"), QStringLiteral("c1")},
                    {QStringLiteral("standalone"), true},
                    {QStringLiteral("startIndex"), 0}}},
        TargetCase{"story", "web.vesk.test/story/s1", "StoryViewerScreen", RouteKind::Page,
                   {{QStringLiteral("storyId"), QStringLiteral("s1")}, {QStringLiteral("initialIndex"), 0}}},
        TargetCase{"live", "/live/l1", "LiveScreen", RouteKind::Page, {{QStringLiteral("streamId"), QStringLiteral("l1")}}},
        TargetCase{"vesk", "/vesk/news", "VeskChannelScreen", RouteKind::Page,
                   {{QStringLiteral("veskId"), QStringLiteral("v-news")},
                    {QStringLiteral("sectionId"), QString()},
                    {QStringLiteral("channelId"), QString()}}},
        TargetCase{"vesk_section_channel", "/vesk/news/community/sec1/channel/ch1", "VeskChannelScreen", RouteKind::Page,
                   {{QStringLiteral("veskId"), QStringLiteral("v-news")},
                    {QStringLiteral("sectionId"), QStringLiteral("sec1")},
                    {QStringLiteral("channelId"), QStringLiteral("ch1")}}},
        TargetCase{"vesk_channel", "/vesk/news/channel/ch2", "VeskChannelScreen", RouteKind::Page,
                   {{QStringLiteral("sectionId"), QString()}, {QStringLiteral("channelId"), QStringLiteral("ch2")}}},
        TargetCase{"profile_path", "/@Alice", "PersonalPublicationScreen", RouteKind::Page,
                   {{QStringLiteral("userId"), QStringLiteral("u-alice")}}},
        TargetCase{"profile_photo", "/@alice?photo=0f8fad5b-d9cb-469f-a165-70867728950e", "ProfilePhotoViewer",
                   RouteKind::Page,
                   {{QStringLiteral("userId"), QStringLiteral("u-alice")}, {QStringLiteral("photoId"), kPhoto}}},
        // A mention followed by punctuation is a profile link, not a bare mention.
        TargetCase{"mention_with_comma", "@both,", "PersonalPublicationScreen", RouteKind::Page,
                   {{QStringLiteral("userId"), QStringLiteral("u-both")}}},
        TargetCase{"bare_mention_only_vesk", "@news", "VeskChannelScreen", RouteKind::Page,
                   {{QStringLiteral("veskId"), QStringLiteral("v-news")}}},
        TargetCase{"bare_mention_only_user", "@alice", "UserProfilePreview", RouteKind::Sheet,
                   {{QStringLiteral("userId"), QStringLiteral("u-alice")}}},
        TargetCase{"bare_mention_nobody", "@nobody", "UserProfilePreview", RouteKind::Sheet,
                   {{QStringLiteral("userId"), QString()}, {QStringLiteral("username"), QStringLiteral("nobody")}}},
        TargetCase{"unknown_profile_path", "/@nobody", "UserProfilePreview", RouteKind::Sheet,
                   {{QStringLiteral("username"), QStringLiteral("nobody")}}}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

struct MissingCase {
    const char* name;
    const char* link;
};

class MissingTargets : public LinkRouterTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTargets, OpenNothingAndAnswerFalse)
{
    Running<TolvaneAppLinkOutcome> opening(
        openTolvaneAppLinkWithOutcome(context(), QString::fromUtf8(GetParam().link), *state, false));
    ASSERT_TRUE(opening.finish());
    EXPECT_EQ(opening.value(), TolvaneAppLinkOutcome::notFound);
    EXPECT_EQ(lastPush(), nullptr);
    EXPECT_TRUE(state->errorText().isEmpty()) << "the app link itself reports nothing";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MissingTargets,
                         ::testing::Values(MissingCase{"post", "/post/gone"}, MissingCase{"short", "/clip/gone"},
                                           MissingCase{"story", "/story/gone"}, MissingCase{"live", "/live/gone"},
                                           MissingCase{"vesk", "/vesk/gone"},
                                           MissingCase{"not_a_link", "https://example.com/post/p1"},
                                           MissingCase{"empty", "   "}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST_F(LinkRouterTest, AFailingLookupOpensNothing)
{
    state.content->sharedPost = [](QString, QString) { return failNow<std::optional<PostItem>>(); };
    Running<bool> opening(openTolvaneAppLink(context(), QStringLiteral("/post/p1"), *state, false));
    ASSERT_TRUE(opening.finish());
    EXPECT_FALSE(opening.failed());
    EXPECT_FALSE(opening.value());
    EXPECT_EQ(lastPush(), nullptr);
}

TEST_F(LinkRouterTest, TheRepostIdentifierReachesTheLookup)
{
    Running<bool> opening(openTolvaneAppLink(context(), QStringLiteral("/post/p1?repost=r9"), *state, false));
    ASSERT_TRUE(opening.finish());
    EXPECT_EQ(state.recorder->count(QStringLiteral("content.resolveSharedPost:p1:r9")), 1);
}

TEST_F(LinkRouterTest, WaitForCloseEndsOnlyWhenThePushedScreenCloses)
{
    Running<bool> opening(openTolvaneAppLink(context(), QStringLiteral("/post/p1"), *state, true));
    const RouteId reader = navigator.top();
    ASSERT_NE(reader, home);
    EXPECT_FALSE(opening.done());
    navigator.answer(reader, QVariant());
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
}

TEST_F(LinkRouterTest, WithoutWaitForCloseItEndsRightAfterThePush)
{
    Running<bool> opening(openTolvaneAppLink(context(), QStringLiteral("/post/p1"), *state, false));
    EXPECT_TRUE(opening.done());
    EXPECT_TRUE(opening.value());
    EXPECT_EQ(navigator.openRoutes().size(), 2) << "the reader stays open";
}

struct InterruptionCase {
    const char* name;
    bool switchAccount;
    bool unmount;
};

class InterruptedLinks : public LinkRouterTest, public ::testing::WithParamInterface<InterruptionCase> {};

TEST_P(InterruptedLinks, ALinkResolvedAfterwardsPushesNothing)
{
    state.signIn(QStringLiteral("token-a"), QStringLiteral("sid-a"), QStringLiteral("1"));
    OneShot<void> gate;
    state.content->sharedPost = [this, gate](QString id, QString) {
        return answerWhenOpened(gate, std::optional<PostItem>(posts.value(id)));
    };
    Running<bool> opening(openTolvaneAppLink(context(), QStringLiteral("/post/p1"), *state, false));
    EXPECT_FALSE(opening.done());
    if (GetParam().switchAccount) {
        state.signIn(QStringLiteral("token-b"), QStringLiteral("sid-b"), QStringLiteral("2"));
    }
    if (GetParam().unmount) {
        mounted = false;
    }
    gate.complete();
    ASSERT_TRUE(opening.finish());
    EXPECT_FALSE(opening.value());
    EXPECT_EQ(lastPush(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, InterruptedLinks,
                         ::testing::Values(InterruptionCase{"account_switch", true, false},
                                           InterruptionCase{"unmounted", false, true}),
                         [](const ::testing::TestParamInfo<InterruptionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LinkRouterTest, ABareMentionOfBothAsksAndOpensTheChoice)
{
    struct Choice {
        QString answer;
        QString screen;
        QString idKey;
        QString id;
    };
    const Choice choices[] = {
        {QStringLiteral("vesk"), QStringLiteral("VeskChannelScreen"), QStringLiteral("veskId"), QStringLiteral("v-both")},
        {QStringLiteral("user"), QStringLiteral("UserProfilePreview"), QStringLiteral("userId"), QStringLiteral("u-both")},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.answer.toStdString());
        Running<bool> opening(openTolvaneAppLink(context(), QStringLiteral("@both"), *state, false));
        const RouteRequest* dialog = navigator.request(navigator.top());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->kind, RouteKind::Dialog);
        EXPECT_EQ(dialog->properties.value(QStringLiteral("title")).toString(), QStringLiteral("Кого открыть: @both?"));
        EXPECT_EQ(dialog->properties.value(QStringLiteral("message")).toString(),
                  QStringLiteral("У пользователя и веска одинаковый @никнейм. Выберите нужный профиль."));
        EXPECT_FALSE(opening.done());
        navigator.answer(navigator.top(), choice.answer);
        const RouteRequest* target = navigator.request(navigator.top());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->name, choice.screen);
        EXPECT_EQ(argumentsOf(*target).value(choice.idKey).toString(), choice.id);
        if (target->kind == RouteKind::Sheet) {
            EXPECT_FALSE(opening.done()) << "the preview is waited for";
            navigator.answer(navigator.top(), QVariant());
        }
        ASSERT_TRUE(opening.finish());
        EXPECT_TRUE(opening.value());
        navigator.popToFirst();
    }
}

TEST_F(LinkRouterTest, ADismissedCollisionIsNeitherOpenedNorNotFound)
{
    Running<TolvaneAppLinkOutcome> opening(
        openTolvaneAppLinkWithOutcome(context(), QStringLiteral("@both"), *state, false));
    navigator.answer(navigator.top(), QVariant());
    ASSERT_TRUE(opening.finish());
    EXPECT_EQ(opening.value(), TolvaneAppLinkOutcome::dismissed);
    EXPECT_EQ(navigator.openRoutes(), QList<RouteId>{home});
}

// ---- locked publications ----

struct LockedCase {
    const char* name;
    bool clip;
    const char* kindLabel;
    const char* reader;
};

class LockedPublications : public LinkRouterTest, public ::testing::WithParamInterface<LockedCase> {
protected:
    void lock(bool locked)
    {
        // A repost: the vesk shown is the reposted publication's.
        const char* json = locked ? R"({"id": "x1", "repost_id": "r5", "vesk": {"id": "v-reposter"},
                                        "original_vesk": {"id": "v-origin", "slug": "origin"},
                                        "viewer": {"is_locked": true, "lock_reason": "subscription"}})"
                                  : R"({"id": "x1", "repost_id": "r5", "vesk": {"id": "v-reposter"},
                                        "original_vesk": {"id": "v-origin", "slug": "origin"}})";
        if (GetParam().clip) {
            clips.insert(QStringLiteral("x1"), clip(json));
        } else {
            posts.insert(QStringLiteral("x1"), post(json));
        }
    }
    [[nodiscard]] QString link() const
    {
        return GetParam().clip ? QStringLiteral("/clip/x1?repost=r5") : QStringLiteral("/post/x1?repost=r5");
    }
};

TEST_P(LockedPublications, OpenTheLockedScreenThenTheReaderInItsPlace)
{
    lock(true);
    Running<bool> opening(openTolvaneAppLink(context(), link(), *state, false));
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
    const RouteId locked = navigator.top();
    const RouteRequest* screen = navigator.request(locked);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->name, QStringLiteral("LockedPublicationScreen"));
    const QVariantMap arguments = argumentsOf(*screen);
    EXPECT_EQ(arguments.value(QStringLiteral("veskId")).toString(), QStringLiteral("v-origin"));
    EXPECT_EQ(arguments.value(QStringLiteral("lockReason")).toString(), QStringLiteral("subscription"));
    EXPECT_EQ(arguments.value(QStringLiteral("kindLabel")).toString(), QString::fromUtf8(GetParam().kindLabel));
    const auto recheck = arguments.value(QStringLiteral("recheck")).value<LockedPublicationRecheck>();
    ASSERT_TRUE(recheck.run);

    // Still locked: the screen stays.
    Running<bool> early(recheck.run(context().onRoute(locked)));
    ASSERT_TRUE(early.finish());
    EXPECT_FALSE(early.value());
    EXPECT_EQ(navigator.countOf(QStringLiteral("replace")), 0);

    lock(false);
    Running<bool> granted(recheck.run(context().onRoute(locked)));
    ASSERT_TRUE(granted.finish());
    EXPECT_TRUE(granted.value());
    EXPECT_EQ(navigator.countOf(QStringLiteral("replace")), 1);
    const QList<RouteId> routes = navigator.openRoutes();
    ASSERT_EQ(routes.size(), 2);
    EXPECT_EQ(routes.first(), home);
    EXPECT_FALSE(navigator.isOpen(locked));
    EXPECT_EQ(navigator.request(routes.last())->name, QString::fromUtf8(GetParam().reader));
    EXPECT_EQ(state.recorder->count(GetParam().clip ? QStringLiteral("content.resolveSharedShort:x1:r5")
                                                    : QStringLiteral("content.resolveSharedPost:x1:r5")),
              3);
}

TEST_P(LockedPublications, TheRecheckLeavesTheScreenAloneOnceTheAccountChangedOrItIsGone)
{
    state.signIn(QStringLiteral("token-a"), QStringLiteral("sid-a"), QStringLiteral("1"));
    lock(true);
    Running<bool> opening(openTolvaneAppLink(context(), link(), *state, false));
    ASSERT_TRUE(opening.finish());
    const RouteId locked = navigator.top();
    const auto recheck =
        argumentsOf(*navigator.request(locked)).value(QStringLiteral("recheck")).value<LockedPublicationRecheck>();
    lock(false);

    // Something above the locked screen: replacing the top would drop it.
    RouteRequest sheet;
    sheet.name = QStringLiteral("sheet");
    sheet.kind = RouteKind::Sheet;
    const RouteId above = navigator.push(std::move(sheet));
    Running<bool> covered(recheck.run(context().onRoute(locked)));
    ASSERT_TRUE(covered.finish());
    EXPECT_FALSE(covered.value());
    navigator.answer(above, QVariant());

    state.signIn(QStringLiteral("token-b"), QStringLiteral("sid-b"), QStringLiteral("2"));
    Running<bool> switched(recheck.run(context().onRoute(locked)));
    ASSERT_TRUE(switched.finish());
    EXPECT_FALSE(switched.value());

    navigator.answer(locked, QVariant());
    Running<bool> closed(recheck.run(context().onRoute(locked)));
    ASSERT_TRUE(closed.finish());
    EXPECT_FALSE(closed.value());
    EXPECT_EQ(navigator.countOf(QStringLiteral("replace")), 0);
}

INSTANTIATE_TEST_SUITE_P(PostAndClip, LockedPublications,
                         ::testing::Values(LockedCase{"post", false, "Публикация", "PostReaderScreen"},
                                           LockedCase{"clip", true, "Клип", "ShortsScreen"}),
                         [](const ::testing::TestParamInfo<LockedCase>& info) { return std::string(info.param.name); });

// ---- QR login links ----

const char* const kQrLink =
    "https://web.vesk.test/qr-login#id=0f8fad5b-d9cb-469f-a165-70867728950e&secret=abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456";

TEST_F(LinkRouterTest, AQrLoginLinkOpensTheScannerOnlyForASignedInUnlockedUser)
{
    Running<bool> signedOut(openTolvaneAppLink(context(), QString::fromUtf8(kQrLink), *state, false));
    ASSERT_TRUE(signedOut.finish());
    EXPECT_FALSE(signedOut.value());

    state.signIn(QStringLiteral("token-a"), QStringLiteral("sid-a"), QStringLiteral("1"));
    state->passcode().locked = true;
    Running<bool> locked(openTolvaneAppLink(context(), QString::fromUtf8(kQrLink), *state, false));
    ASSERT_TRUE(locked.finish());
    EXPECT_FALSE(locked.value());
    EXPECT_EQ(lastPush(), nullptr);

    state->passcode().locked = false;
    Running<bool> opening(openTolvaneAppLink(context(), QString::fromUtf8(kQrLink), *state, false));
    const RouteRequest* scanner = navigator.request(navigator.top());
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->name, QStringLiteral("VeskQrScannerScreen"));
    EXPECT_EQ(argumentsOf(*scanner).value(QStringLiteral("initialLoginLink")).toString(), QString::fromUtf8(kQrLink));
    EXPECT_FALSE(opening.done()) << "the scanner is waited for";
    navigator.answer(navigator.top(), QVariant());
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
}

} // namespace
} // namespace vesk::test
