#include "tests/tools/sandbox/sandbox_fixture.h"

#include "core/models/creator_channel_post_item.h"
#include "core/state/app_state.h"
#include "core/state/content/content_part.h"
#include "core/state/parts/account_parts.h"
#include "core/state/people/people_search.h"
#include "core/state/vesks/app_state_vesks.h"
#include "tests/support/task_probe.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

class SandboxContentTest : public SandboxTest {
protected:
    void signInToTheShell()
    {
        startSandbox();
        startClient();
        ASSERT_TRUE(waitHome(RootHome::EmailAuth));
        ASSERT_TRUE(signInByCode(u"anna@vesk.sandbox.test"_s)) << state().authMessage().toStdString();
        ASSERT_TRUE(waitHome(RootHome::Shell));
    }
};

// The content part over the signed-in state reads the sandbox's feeds.
TEST_F(SandboxContentTest, TheDemoFeedsReachTheContentPart)
{
    ASSERT_NO_FATAL_FAILURE(signInToTheShell());
    ContentPart content(state(), state().vesks());
    TaskProbe<void> feed(content.loadFeed());
    ASSERT_TRUE(feed.wait());
    ASSERT_FALSE(feed.failed()) << feed.errorText().toStdString();
    ASSERT_FALSE(content.posts().isEmpty());
    EXPECT_EQ(content.posts()[0].id(), u"p-baikal"_s);
    ASSERT_NE(content.posts()[0].vesk(), nullptr);
    EXPECT_EQ(content.posts()[0].vesk()->title(), u"Путешествия по России"_s);
    EXPECT_EQ(content.recentUnseenHours(), 48);

    ASSERT_TRUE(TaskProbe<void>(content.loadShorts()).wait());
    EXPECT_EQ(content.clipLists().shorts.size(), 3);
    EXPECT_FALSE(content.clipLists().shorts[0].author().displayName().isEmpty());
    TaskProbe<void> following(content.setShortFeedMode(u"following"_s));
    ASSERT_TRUE(following.wait());
    EXPECT_EQ(content.shortFeedMode(), u"following"_s);
    EXPECT_EQ(content.homeClipsFollowing().size(), 3);

    ASSERT_TRUE(TaskProbe<void>(content.loadInsights()).wait());
    EXPECT_EQ(content.creatorInsights().followers(), 12480);
    EXPECT_EQ(content.creatorInsights().shorts(), 3);
    ASSERT_TRUE(TaskProbe<void>(content.loadAds()).wait());
    EXPECT_EQ(content.wallet().adBalance(), 320);
    ASSERT_TRUE(TaskProbe<void>(content.loadCreatorStudio()).wait());
    EXPECT_EQ(requestLog().count(u"/social/creator/studio/"_s), 1);
}

// The person picker's search finds the seeded people by name, in Russian,
// and remembers them as interlocutors.
TEST_F(SandboxContentTest, TheChannelsVideoReleasesReachTheContentPart)
{
    ASSERT_NO_FATAL_FAILURE(signInToTheShell());
    ContentPart content(state(), state().vesks());
    TaskProbe<void> loading(content.loadChannelPosts());
    ASSERT_TRUE(loading.wait());
    ASSERT_FALSE(loading.failed()) << loading.errorText().toStdString();
    const auto& posts = content.channelPosts();
    ASSERT_EQ(posts.size(), 3);
    int locked = 0;
    for (const CreatorChannelPostItem& post : posts) {
        EXPECT_TRUE(post.isVideoRelease()) << post.id().toStdString();
        EXPECT_TRUE(post.videoUrl().endsWith(u".mp4"_s)) << post.videoUrl().toStdString();
        EXPECT_FALSE(post.title().isEmpty());
        ASSERT_NE(post.vesk(), nullptr);
        locked += post.isLocked() ? 1 : 0;
    }
    EXPECT_EQ(locked, 1);
}

TEST_F(SandboxTest, PeopleSearchFindsTheDemoPeople)
{
    startSandbox();
    startClient();
    ASSERT_TRUE(waitHome(RootHome::EmailAuth));
    ASSERT_TRUE(signInByCode(u"anna@vesk.sandbox.test"_s)) << state().authMessage().toStdString();
    ASSERT_TRUE(waitHome(RootHome::Shell));

    TaskProbe<QList<TolvaneUser>> found(state().accountParts().search().searchUsers(u"Орлов"_s, 40));
    ASSERT_TRUE(found.wait());
    ASSERT_EQ(found.value().size(), 1);
    EXPECT_EQ(found.value()[0].username(), u"dmitry.orlov"_s);
    EXPECT_EQ(found.value()[0].displayName(), u"Дмитрий Орлов"_s);

    TaskProbe<QList<TolvaneUser>> olga(state().accountParts().search().searchUsers(u"@olga"_s, 40));
    ASSERT_TRUE(olga.wait());
    ASSERT_EQ(olga.value().size(), 1);
    EXPECT_EQ(olga.value()[0].avatarUrl(), u"demo://city-evening"_s);
    QStringList interlocutors;
    for (const TolvaneUser& user : state().chatInterlocutors()) {
        interlocutors.append(user.username());
    }
    EXPECT_TRUE(interlocutors.contains(u"dmitry.orlov"_s));
    EXPECT_TRUE(interlocutors.contains(u"olga.kuznetsova"_s));
}

// The catalog, a vesk's pages and timeline, its statistics and the live
// list, read from the sandbox through the real client.
TEST_F(SandboxContentTest, TheCatalogAndVeskPagesReachTheContentPart)
{
    ASSERT_NO_FATAL_FAILURE(signInToTheShell());
    ContentPart content(state(), state().vesks());
    TaskProbe<void> catalog(content.loadCatalogRecommendations(true));
    ASSERT_TRUE(catalog.wait());
    ASSERT_FALSE(catalog.failed()) << catalog.errorText().toStdString();
    EXPECT_FALSE(content.catalogPosts().isEmpty());
    EXPECT_EQ(content.clips().catalogShorts.size(), 3);
    EXPECT_TRUE(content.catalogNextCursors().isEmpty());

    VeskItem::Fields travel;
    travel.slug = u"puteshestviya"_s;
    TaskProbe<QList<PostItem>> posts(content.fetchVeskPosts(VeskItem(travel)));
    ASSERT_TRUE(posts.wait());
    ASSERT_FALSE(posts.failed()) << posts.errorText().toStdString();
    ASSERT_FALSE(posts.value().isEmpty());
    EXPECT_EQ(posts.value()[0].vesk()->title(), u"Путешествия по России"_s);

    travel.id = u"v-travel"_s;
    TaskProbe<VeskTimelinePage> first(content.loadVeskTimelinePage(VeskItem(travel), {}, {}, 2));
    ASSERT_TRUE(first.wait());
    ASSERT_FALSE(first.failed()) << first.errorText().toStdString();
    EXPECT_EQ(first.value().keys.size(), 2);
    EXPECT_TRUE(first.value().hasMore);
    TaskProbe<VeskTimelinePage> rest(content.loadVeskTimelinePage(VeskItem(travel), {}, {}, 100));
    ASSERT_TRUE(rest.wait());
    ASSERT_FALSE(rest.failed()) << rest.errorText().toStdString();
    EXPECT_FALSE(content.veskTimelineHasMore(u"v-travel"_s));
    const std::optional<qint64> count = content.veskTimelinePublicationCount(u"v-travel"_s);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(*count, first.value().keys.size() + rest.value().keys.size());

    ASSERT_TRUE(TaskProbe<void>(content.loadVeskStats(VeskItem(travel))).wait());
    EXPECT_GT(content.veskStats().value(u"v-travel"_s).value(u"posts"_s), 0);
    ASSERT_TRUE(TaskProbe<void>(content.loadLiveStreams()).wait());
    EXPECT_EQ(requestLog().count(u"/live/streams/"_s), 1);
}

} // namespace
} // namespace vesk::test
