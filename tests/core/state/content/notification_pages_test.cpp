#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"
#include "core/state/chat/neutral_app_state_chat.h"
#include "tests/support/wait_until.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kNotifications = u"/api/notifications/"_s;

JsonObject parseJsonObject(const QByteArray& body)
{
    return parseJson(body).toObject();
}

QByteArray row(int id)
{
    // Higher ids are newer.
    return QByteArray(R"({"id":")") + QByteArray::number(id) + R"(","kind":"like","created_at":"2026-01-01T10:)"
        + QByteArray::number(10 + id % 50) + R"(:00Z"})";
}

QByteArray rows(int from, int to)
{
    QByteArray out;
    for (int id = to; id >= from; --id) {
        out += (out.isEmpty() ? "" : ",") + row(id);
    }
    return out;
}

class NotificationPagesTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        content.setChatPort(&chat);
    }

    void answer(const QByteArray& body, int status = 200)
    {
        service.enqueue("GET", kNotifications, ScriptedResponse::json(status, body));
    }

    void run(QCoro::Task<void> task) { ASSERT_TRUE(TaskProbe<void>(std::move(task)).wait()); }

    std::string lastQuery() const { return service.requestsTo(kNotifications).last().rawQuery.toStdString(); }

    QStringList ids() const
    {
        QStringList out;
        for (const InAppNotificationItem& item : chat.notifications) {
            out << item.id();
        }
        return out;
    }

    NeutralAppStateChat chat{host};
};

TEST_F(NotificationPagesTest, OffsetsAreClampedIntoTheirRange)
{
    struct Case {
        qint64 offset;
        const char* query;
    };
    const Case cases[] = {
        {20000, "category=all&unread_only=0&limit=50&offset=10000"},
        {-5, "category=all&unread_only=0&limit=50&offset=0"},
        {120, "category=all&unread_only=0&limit=50&offset=120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        answer(R"({"results":[]})");
        run(content.loadNotificationPage(u"all"_s, {}, {}, c.offset));
        EXPECT_EQ(lastQuery(), std::string(c.query));
    }
    answer(R"({"results":[]})");
    run(content.loadNotificationPage(u"all"_s, u"c&d=1"_s));
    EXPECT_EQ(lastQuery(), std::string("category=all&unread_only=0&limit=50&cursor=c%26d%3D1"));
}

TEST_F(NotificationPagesTest, AStaleCursorStopsPagingAndAsksForARefresh)
{
    answer(R"({"results":[)" + rows(1, 3) + R"(],"has_more":true,"next_cursor":"n1"})");
    run(content.loadNotifications());
    ASSERT_TRUE(content.notificationsHasMore());
    EXPECT_EQ(ids(), (QStringList{u"3"_s, u"2"_s, u"1"_s}));
    EXPECT_EQ(chat.notificationHeadId(), u"3"_s);

    answer(R"({"detail":"bad cursor"})", 400);
    run(content.loadMoreNotifications());
    EXPECT_EQ(lastQuery(), std::string("category=all&unread_only=0&limit=50&cursor=n1"));
    EXPECT_EQ(content.notificationPageError(), u"Обновите уведомления, чтобы продолжить загрузку."_s);
    EXPECT_EQ(chat.notificationsError(), content.notificationPageError());
    EXPECT_FALSE(content.notificationsHasMore());
    EXPECT_FALSE(content.notificationsLoading());
    EXPECT_EQ(ids().size(), 3);

    run(content.loadMoreNotifications());
    EXPECT_EQ(service.requestsTo(kNotifications).size(), 2);
}

TEST_F(NotificationPagesTest, FailedPagesSayWhichPageFailed)
{
    answer("{}", 400);
    run(content.loadNotificationPage(u"all"_s, {}, {}, 50));
    EXPECT_EQ(content.notificationPageError(), u"Не удалось загрузить более ранние уведомления. Попробуйте ещё раз."_s);
    answer("{}", 500);
    run(content.loadNotifications());
    EXPECT_EQ(content.notificationPageError(), u"Не удалось обновить уведомления. Попробуйте ещё раз."_s);
}

TEST_F(NotificationPagesTest, HasMoreFollowsTheCursorOrTheOffset)
{
    answer(R"({"results":[)" + rows(1, 2) + R"(],"has_more":true,"next_cursor":"  "})");
    run(content.loadNotifications());
    EXPECT_FALSE(content.notificationsHasMore());

    answer(R"({"results":[)" + rows(1, 2) + R"(],"has_more":true})");
    run(content.loadNotifications());
    EXPECT_TRUE(content.notificationsHasMore());
    EXPECT_EQ(content.notificationsOffset(), 2);
    answer(R"({"results":[)" + rows(3, 3) + R"(],"has_more":true})");
    run(content.loadMoreNotifications());
    EXPECT_EQ(lastQuery(), std::string("category=all&unread_only=0&limit=50&offset=2"));
    EXPECT_EQ(content.notificationsOffset(), 3);

    answer(R"({"results":[],"has_more":true})");
    run(content.loadMoreNotifications());
    EXPECT_FALSE(content.notificationsHasMore());
}

TEST_F(NotificationPagesTest, APulseOfTwelveWithoutTheHeadOpensAGapThatAHeadLoadDrains)
{
    answer(R"({"results":[)" + rows(1, 3) + R"(],"has_more":true,"next_cursor":"old"})");
    run(content.loadNotifications());

    run(content.reconcileNotificationPulseHead(
        parseJsonObject(R"({"results":[)" + rows(10, 20) + "]}"), u"3"_s));
    EXPECT_TRUE(content.notificationHeadGapAnchor().isEmpty());
    EXPECT_EQ(service.requestsTo(kNotifications).size(), 1);

    answer(R"({"results":[)" + rows(3, 40) + R"(],"has_more":true,"next_cursor":"fresh"})");
    run(content.reconcileNotificationPulseHead(
        parseJsonObject(R"({"latest_results":[)" + rows(29, 40) + "]}"), u"3"_s));
    ASSERT_EQ(service.requestsTo(kNotifications).size(), 2);
    EXPECT_EQ(lastQuery(), std::string("category=all&unread_only=0&limit=50&offset=0"));
    EXPECT_TRUE(content.notificationHeadGapAnchor().isEmpty());
    // The gap page merged; the anchor was in it, so the paging stays.
    EXPECT_EQ(ids().size(), 40);
    EXPECT_EQ(content.notificationsNextCursor(), u"old"_s);
}

TEST_F(NotificationPagesTest, ARowAddedDuringAFirstPageLoadSurvives)
{
    service.enqueue("GET", kNotifications,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[)" + rows(1, 2) + "]}")));
    TaskProbe<void> running(content.loadNotifications());
    ASSERT_TRUE(service.waitForHeld(1));
    chat.upsertNotifications({InAppNotificationItem::fromJson(parseJsonObject(row(9)))});
    service.releaseHeld();
    ASSERT_TRUE(running.wait());
    EXPECT_EQ(ids(), (QStringList{u"9"_s, u"2"_s, u"1"_s}));
    EXPECT_EQ(chat.notificationHeadId(), u"9"_s);
}

TEST_F(NotificationPagesTest, AnotherCategoryStartsTheListAfresh)
{
    answer(R"({"results":[)" + rows(1, 2) + R"(],"has_more":true})");
    run(content.loadNotifications());
    service.enqueue("GET", kNotifications, ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[]})")));
    TaskProbe<void> running(content.loadNotificationPage(u" social "_s));
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_TRUE(chat.notifications.isEmpty());
    EXPECT_EQ(content.notificationsOffset(), 0);
    EXPECT_TRUE(content.notificationsLoading());
    service.releaseHeld();
    ASSERT_TRUE(running.wait());
    EXPECT_EQ(content.notificationCategory(), u"social"_s);
    EXPECT_EQ(lastQuery(), std::string("category=social&unread_only=0&limit=50&offset=0"));
}

TEST_F(NotificationPagesTest, AnAnswerAfterASwitchTouchesNothing)
{
    service.enqueue("GET", kNotifications,
                    ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[)" + rows(1, 2) + "]}")));
    TaskProbe<void> running(content.loadNotifications());
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(running.wait());
    EXPECT_TRUE(chat.notifications.isEmpty());
}

TEST_F(NotificationPagesTest, ThePulseArmsOneTimerAndPauseKeepsTheStreak)
{
    content.startNotificationPulse();
    content.startNotificationPulse();
    ASSERT_EQ(chat.pulseDelays.size(), 1);
    EXPECT_GE(chat.pulseDelays[0], 0);
    EXPECT_LT(chat.pulseDelays[0], 5000);
    EXPECT_TRUE(chat.pulse.active);
    EXPECT_TRUE(chat.realtimeRunning);
    EXPECT_EQ(chat.callEndFlushes, 2);

    chat.pulse.failureStreak = 3;
    chat.pulse.chatPulseCursor = u"c"_s;
    content.pauseNotificationPulse();
    EXPECT_FALSE(chat.pulse.active);
    EXPECT_FALSE(chat.pulse.timer.isPending());
    EXPECT_FALSE(chat.realtimeRunning);
    EXPECT_EQ(chat.pulse.failureStreak, 3);
    EXPECT_EQ(chat.pulse.chatPulseCursor, u"c"_s);

    content.startNotificationPulse();
    EXPECT_EQ(chat.pulseDelays.size(), 2);
    content.stopNotificationPulse();
    EXPECT_EQ(chat.pulse.failureStreak, 0);
    EXPECT_TRUE(chat.pulse.chatPulseCursor.isEmpty());
}

TEST_F(NotificationPagesTest, ThePulseDoesNotStartLockedOrRefused)
{
    host.locked = true;
    content.startNotificationPulse();
    EXPECT_FALSE(chat.pulse.active);
    host.locked = false;
    content.setPulseRefusal([] { return true; });
    content.startNotificationPulse();
    EXPECT_FALSE(chat.pulse.active);
    EXPECT_TRUE(chat.pulseDelays.isEmpty());
}

TEST_F(NotificationPagesTest, SignedOutTheGuardedLoadClearsWithoutARequest)
{
    answer(R"({"results":[)" + rows(1, 2) + R"(],"has_more":true})");
    run(content.loadNotifications());
    host.signOut();
    run(content.loadNotificationsGuarded());
    EXPECT_TRUE(chat.notifications.isEmpty());
    EXPECT_TRUE(chat.notificationHeadId().isEmpty());
    EXPECT_FALSE(content.notificationsHasMore());
    EXPECT_EQ(service.requestsTo(kNotifications).size(), 1);
}

TEST_F(NotificationPagesTest, APulseCycleRepairsTheHeadAndArmsTheNextCycleWithItsBackOff)
{
    const QString pulsePath = u"/api/notifications/pulse/"_s;
    chat.setPulseHeadReconciler([this](JsonObject answer, QString knownHeadId) {
        return content.reconcileNotificationPulseHead(std::move(answer), std::move(knownHeadId));
    });
    chat.setNotificationCategoryQuery([this] { return content.notificationCategory(); });
    answer(R"({"results":[)" + rows(1, 3) + "]}");
    run(content.loadNotifications());

    content.startNotificationPulse();
    ASSERT_EQ(chat.pulseDelays.size(), 1);
    // Twelve rows without the known head: a gap, drained by a head page.
    service.enqueue("GET", pulsePath, ScriptedResponse::json(200, R"({"results":[)" + rows(29, 40) + "]}"));
    answer(R"({"results":[)" + rows(3, 40) + "]}");
    host.advanceMillis(chat.pulseDelays[0]);
    host.fakeTimers().fireDue();
    ASSERT_TRUE(waitUntil([&] { return chat.pulseDelays.size() == 2; }));
    ASSERT_EQ(service.requestsTo(pulsePath).size(), 1);
    EXPECT_TRUE(service.requestsTo(pulsePath)[0].rawQuery.startsWith("limit=12&known_top_id=3&known_top_updated_at="));
    EXPECT_EQ(service.requestsTo(kNotifications).size(), 2);
    EXPECT_EQ(ids().size(), 40);
    EXPECT_EQ(chat.notificationHeadId(), u"40"_s);
    EXPECT_FALSE(chat.pulse.cycleRunning);
    EXPECT_EQ(chat.pulse.failureStreak, 0);
    EXPECT_GE(chat.pulseDelays[1], 90'000);
    EXPECT_LE(chat.pulseDelays[1], 98'000);

    // Failures in a row double the wait up to five minutes, plus up to 15 s.
    const qint64 bases[] = {180, 300, 300};
    for (const qint64 base : bases) {
        SCOPED_TRACE(base);
        service.enqueue("GET", pulsePath, ScriptedResponse::json(503, R"({"detail":"busy"})"));
        const qsizetype armed = chat.pulseDelays.size();
        host.advanceMillis(chat.pulseDelays.last());
        host.fakeTimers().fireDue();
        ASSERT_TRUE(waitUntil([&] { return chat.pulseDelays.size() == armed + 1; }));
        EXPECT_GE(chat.pulseDelays.last(), base * 1000);
        EXPECT_LE(chat.pulseDelays.last(), (base + 15) * 1000);
    }
    EXPECT_EQ(chat.pulse.failureStreak, 3);
    const qsizetype sent = service.requestsTo(pulsePath).size();
    content.pauseNotificationPulse();
    host.advanceMillis(400'000);
    host.fakeTimers().fireDue();
    EXPECT_EQ(service.requestsTo(pulsePath).size(), sent);
    EXPECT_EQ(chat.pulse.failureStreak, 3);
}

} // namespace
} // namespace vesk::test
