#include "notification_fixture.h"

#include "app/notifications/notification_selection.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::callNotice;
using test::notice;

const Instant kNow = Instant::fromSeconds(1'700'000'000);

Instant secondsAgo(double seconds)
{
    return kNow.plusMicros(static_cast<qint64>(-seconds * 1'000'000));
}

struct FreshCase {
    const char* name;
    double ageSeconds;
    const char* status;
    bool fresh;
};

class FreshCallTest : public ::testing::TestWithParam<FreshCase> {};

TEST_P(FreshCallTest, WindowAndStatus)
{
    const FreshCase& c = GetParam();
    const auto item = callNotice(QStringLiteral("c"), secondsAgo(c.ageSeconds), QString::fromUtf8(c.status));
    EXPECT_EQ(isFreshCall(item, kNow), c.fresh);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreshCallTest,
    ::testing::Values(FreshCase{"ringing70sAgo", 70, "ringing", true}, FreshCase{"ringing75sAgo", 75, "ringing", false},
                      FreshCase{"justBelow75", 74.9, "ringing", true}, FreshCase{"startedNow", 0, "started", true},
                      FreshCase{"incomingUpperCase", 1, "INCOMING", true},
                      FreshCase{"fiveSecondsAhead", -5.9, "ringing", true},
                      FreshCase{"sixSecondsAhead", -6, "ringing", false}, FreshCase{"ended", 1, "ended", false},
                      FreshCase{"noStatus", 1, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreshCallStatusTest, StatusComesFromDataThenPayload)
{
    InAppNotificationItem::Fields fields;
    fields.id = QStringLiteral("c");
    fields.kind = QStringLiteral("dm_message");
    fields.createdAt = kNow;
    fields.data = JsonObject{{QStringLiteral("payload"),
                              JsonValue(JsonObject{{QStringLiteral("call_id"), JsonValue(QStringLiteral("k"))},
                                                   {QStringLiteral("status"), JsonValue(QStringLiteral("Ringing"))}})}};
    EXPECT_TRUE(isFreshCall(InAppNotificationItem(fields), kNow));
    // An ordinary message is never a call, whatever its status.
    fields.data = JsonObject{{QStringLiteral("call_status"), JsonValue(QStringLiteral("ringing"))}};
    EXPECT_FALSE(isFreshCall(InAppNotificationItem(fields), kNow));
}

class SelectionTest : public ::testing::Test {
protected:
    std::optional<NotificationPick> pick(const QList<InAppNotificationItem>& list)
    {
        return pickNotificationToPresent(list, considered, seeded, kNow);
    }
    ConsideredNotificationIds considered;
    bool seeded = false;
};

TEST_F(SelectionTest, NotificationsPresentAtSeedingAreNeverShownButARingingCallIs)
{
    const auto old = notice(QStringLiteral("a"), secondsAgo(10));
    const auto ringing = callNotice(QStringLiteral("c"), secondsAgo(70), QStringLiteral("ringing"));
    auto first = pick({old, ringing});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->item.id(), QStringLiteral("c"));
    EXPECT_TRUE(first->incomingCall);
    EXPECT_TRUE(seeded);
    // Nothing new: nothing again.
    EXPECT_FALSE(pick({old, ringing}));
    const auto fresh = notice(QStringLiteral("b"), secondsAgo(1));
    auto second = pick({fresh, old, ringing});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->item.id(), QStringLiteral("b"));
    EXPECT_FALSE(second->incomingCall);
}

TEST_F(SelectionTest, OnlyTheLatestOfSeveralNewOnesAndAFreshCallWins)
{
    EXPECT_FALSE(pick({}));
    auto latest = pick({notice(QStringLiteral("x"), secondsAgo(30)), notice(QStringLiteral("y"), secondsAgo(5)),
                        notice(QStringLiteral("z"), secondsAgo(20))});
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->item.id(), QStringLiteral("y"));

    auto call = pick({notice(QStringLiteral("newer"), secondsAgo(1)),
                      callNotice(QStringLiteral("call"), secondsAgo(30), QStringLiteral("ringing"))});
    ASSERT_TRUE(call);
    EXPECT_EQ(call->item.id(), QStringLiteral("call"));
    EXPECT_TRUE(call->incomingCall);

    // Equal times: the later one in the list.
    auto tie = pick({notice(QStringLiteral("t1"), secondsAgo(2)), notice(QStringLiteral("t2"), secondsAgo(2))});
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->item.id(), QStringLiteral("t2"));
}

TEST_F(SelectionTest, ReadAndBlankOnesAreSkippedUnlessAFreshCall)
{
    EXPECT_FALSE(pick({}));
    EXPECT_FALSE(pick({notice(QStringLiteral("r"), secondsAgo(1), true), notice(QStringLiteral(" "), secondsAgo(1))}));
    auto readCall = callNotice(QStringLiteral("rc"), secondsAgo(3), QStringLiteral("ringing"));
    InAppNotificationItem::Fields fields = test::fieldsOf(readCall.kind(), QString(), QString(), readCall.data());
    fields.id = readCall.id();
    fields.isRead = true;
    fields.createdAt = readCall.createdAt();
    auto result = pick({InAppNotificationItem(fields)});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->incomingCall);
}

TEST_F(SelectionTest, TheConsideredSetKeepsTheNewest4096InInsertionOrder)
{
    QList<InAppNotificationItem> list;
    for (int i = 0; i < 4100; ++i) {
        list.append(notice(QStringLiteral("n%1").arg(i), secondsAgo(1)));
    }
    EXPECT_FALSE(pick(list));
    EXPECT_EQ(considered.size(), 4096);
    EXPECT_FALSE(considered.contains(QStringLiteral("n3")));
    EXPECT_TRUE(considered.contains(QStringLiteral("n4")));
    EXPECT_EQ(considered.toList().front(), QStringLiteral("n4"));
    EXPECT_EQ(considered.toList().back(), QStringLiteral("n4099"));
}

} // namespace
} // namespace vesk
