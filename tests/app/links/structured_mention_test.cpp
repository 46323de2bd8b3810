#include "tests/app/links/link_router_fixture.h"

namespace vesk::test {
namespace {

[[nodiscard]] MentionTarget mention(MentionEntityType type, const QString& id, const QString& handle)
{
    MentionTarget::Fields fields;
    fields.entityType = type;
    fields.entityId = id;
    fields.handle = handle;
    return MentionTarget(fields);
}

TEST_F(LinkRouterTest, AVeskMentionOpensTheVeskWithItsIdentifierAndWaits)
{
    Running<bool> opening(openStructuredMention(context(), mention(MentionEntityType::Vesk, QStringLiteral("v-news"),
                                                                   QStringLiteral("news")),
                                                *state));
    const RouteRequest* screen = navigator.request(navigator.top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->name, QStringLiteral("VeskChannelScreen"));
    EXPECT_EQ(argumentsOf(*screen).value(QStringLiteral("veskId")).toString(), QStringLiteral("v-news"));
    EXPECT_FALSE(opening.done());
    navigator.answer(navigator.top(), QVariant());
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
    EXPECT_EQ(state.recorder->count(QStringLiteral("vesks.resolveSharedVesk:v-news")), 1);
}

TEST_F(LinkRouterTest, AVeskFoundUnderAnotherIdentifierIsNotOpened)
{
    // The mention's identifier is now the slug of another vesk.
    vesks.insert(QStringLiteral("v-old"), vesk(QStringLiteral("v-new"), QStringLiteral("v-old")));
    Running<bool> opening(openStructuredMention(context(), mention(MentionEntityType::Vesk, QStringLiteral("v-old"),
                                                                   QStringLiteral("old")),
                                                *state));
    ASSERT_TRUE(opening.finish());
    EXPECT_FALSE(opening.value());
    EXPECT_EQ(lastPush(), nullptr);
}

TEST_F(LinkRouterTest, AUserMentionOpensThePublicationPageOnlyForTheSameUser)
{
    struct Case {
        QString entityId;
        bool opens;
    };
    const Case cases[] = {{QStringLiteral("u-alice"), true}, {QStringLiteral("u-someone-else"), false}};
    for (const Case& target : cases) {
        SCOPED_TRACE(target.entityId.toStdString());
        navigator.scriptAnswer(QStringLiteral("PersonalPublicationScreen"), QVariant());
        const int pushesBefore = navigator.countOf(QStringLiteral("push"));
        Running<bool> opening(
            openStructuredMention(context(), mention(MentionEntityType::User, target.entityId, QStringLiteral("alice")),
                                  *state));
        ASSERT_TRUE(opening.finish());
        EXPECT_EQ(opening.value(), target.opens);
        EXPECT_EQ(navigator.countOf(QStringLiteral("push")) - pushesBefore, target.opens ? 1 : 0);
        if (target.opens) {
            EXPECT_EQ(lastPush()->request.name, QStringLiteral("PersonalPublicationScreen"));
            EXPECT_EQ(argumentsOf(lastPush()->request).value(QStringLiteral("userId")).toString(), target.entityId);
        }
    }
}

TEST_F(LinkRouterTest, AMentionWhoseContextWentAwayOrWhoseLookupFailedOpensNothing)
{
    OneShot<void> gate;
    state.vesks->sharedVesk = [this, gate](QString idOrSlug) {
        return answerWhenOpened(gate, std::optional<VeskItem>(vesks.value(idOrSlug)));
    };
    Running<bool> gone(openStructuredMention(context(), mention(MentionEntityType::Vesk, QStringLiteral("v-news"),
                                                                QStringLiteral("news")),
                                             *state));
    mounted = false;
    gate.complete();
    ASSERT_TRUE(gone.finish());
    EXPECT_FALSE(gone.value());

    mounted = true;
    state.vesks->sharedVesk = [](QString) { return failNow<std::optional<VeskItem>>(); };
    Running<bool> failing(openStructuredMention(context(), mention(MentionEntityType::Vesk, QStringLiteral("v-news"),
                                                                   QStringLiteral("news")),
                                                *state));
    ASSERT_TRUE(failing.finish());
    EXPECT_FALSE(failing.failed());
    EXPECT_FALSE(failing.value());
    EXPECT_EQ(lastPush(), nullptr);
}

} // namespace
} // namespace vesk::test
