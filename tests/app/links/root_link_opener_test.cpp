#include "tests/app/links/link_router_fixture.h"

#include "app/links/tolvane_root_link_opener.h"

namespace vesk::test {
namespace {

TEST_F(LinkRouterTest, TheRootOpenerOpensOnItsNavigatorOnlyWhileTheRootIsMounted)
{
    bool rootMounted = true;
    OneShot<void> gate;
    state.content->sharedPost = [this, gate](QString id, QString) {
        return answerWhenOpened(gate, std::optional<PostItem>(posts.value(id)));
    };
    TolvaneRootLinkOpener opener([&rootMounted] { return rootMounted; });

    Running<bool> opening(opener.openTolvaneAppLink(navigator, QStringLiteral("/post/p1"), *state, false));
    gate.complete();
    ASSERT_TRUE(opening.finish());
    EXPECT_TRUE(opening.value());
    ASSERT_NE(lastPush(), nullptr);
    EXPECT_EQ(lastPush()->request.name, QStringLiteral("PostReaderScreen"));
    navigator.popToFirst();

    OneShot<void> later;
    state.content->sharedPost = [this, later](QString id, QString) {
        return answerWhenOpened(later, std::optional<PostItem>(posts.value(id)));
    };
    Running<bool> disposed(opener.openTolvaneAppLink(navigator, QStringLiteral("/post/p1"), *state, false));
    rootMounted = false;
    later.complete();
    ASSERT_TRUE(disposed.finish());
    EXPECT_FALSE(disposed.value());
    EXPECT_EQ(navigator.openRoutes(), QList<RouteId>{home});
}

} // namespace
} // namespace vesk::test
