#include "core/state/security/moderation_rights.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

constexpr qint64 kSecond = 1'000'000;

TEST(ModerationRights, ActionsExpiryAndTheCorrectedRestriction)
{
    FakeClock clock(Instant::fromSeconds(1'800'000'000));
    ModerationRights rights(clock);
    EXPECT_FALSE(rights.isPlatformModerator());
    EXPECT_FALSE(rights.commentsRestricted());

    // No actions: not a moderator even with an end in the future.
    rights.setPlatformModeration({}, clock.now().plusMicros(60 * kSecond));
    EXPECT_FALSE(rights.isPlatformModerator());
    EXPECT_FALSE(rights.canPlatformModerate(u"comments.remove"));

    rights.setPlatformModeration({u" Comments.Remove "_s, u"users.block"_s}, std::nullopt);
    EXPECT_TRUE(rights.isPlatformModerator());
    EXPECT_TRUE(rights.canPlatformModerate(u"  COMMENTS.remove "));
    EXPECT_FALSE(rights.canPlatformModerate(u"content.mature"));

    rights.setPlatformModeration({u"users.block"_s}, clock.now().plusMicros(10 * kSecond));
    EXPECT_TRUE(rights.canPlatformModerate(u"users.block"));
    clock.advance(10 * kSecond);
    EXPECT_FALSE(rights.isPlatformModerator());

    // 30 s ahead of the device, with the service 60 s ahead: already over.
    rights.setCommentRestriction(clock.now().plusMicros(30 * kSecond), 60 * kSecond);
    EXPECT_FALSE(rights.commentsRestricted());
    rights.setCommentRestriction(clock.now().plusMicros(30 * kSecond), -60 * kSecond);
    EXPECT_TRUE(rights.commentsRestricted());
    clock.advance(89 * kSecond);
    EXPECT_TRUE(rights.commentsRestricted());
    clock.advance(1 * kSecond);
    EXPECT_FALSE(rights.commentsRestricted());

    rights.reset();
    EXPECT_TRUE(rights.platformModerationActions().isEmpty());
    EXPECT_EQ(rights.commentRestrictionUntil(), std::nullopt);
    EXPECT_EQ(rights.serverClockOffsetMicros(), 0);
}

} // namespace
} // namespace vesk
