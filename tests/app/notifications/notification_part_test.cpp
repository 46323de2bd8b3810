#include "notification_fixture.h"

#include "app/notifications/presented_notifications.h"

#include "core/util/async/blocking_wait.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::callNotice;
using test::notice;

class NotificationPartTest : public ::testing::Test {
protected:
    Instant secondsAgo(qint64 seconds) const { return f.clock.now().plusMicros(-seconds * 1'000'000); }
    void update(const QList<InAppNotificationItem>& list)
    {
        f.chat->notifications = list;
        f.part->presentNewNotifications();
    }
    [[nodiscard]] QString shownId() const { return f.part->bannerNotification() ? f.part->bannerNotification()->id() : QString(); }

    test::NotificationFixture f;
};

TEST_F(NotificationPartTest, NothingAtSignInThenANewOneOnceAlsoAfterARestart)
{
    const auto old = notice(QStringLiteral("old"), secondsAgo(60));
    update({old});
    EXPECT_EQ(shownId(), QString());

    const auto fresh = notice(QStringLiteral("fresh"), secondsAgo(1));
    update({fresh, old});
    EXPECT_EQ(shownId(), QStringLiteral("fresh"));
    EXPECT_EQ(f.part->banner().value(QStringLiteral("objectName")).toString(), QStringLiteral("notification-fresh"));

    // A restart: the considered set is new, the ledger's record is not.
    f.restartPart();
    update({});
    update({fresh, old});
    EXPECT_EQ(shownId(), QString());
    f.restartPart();
    update({old});
    update({fresh, old});
    EXPECT_EQ(shownId(), QString());
    EXPECT_TRUE(f.preferences->contains(presentedNotificationsKey(QStringLiteral("42"))));
}

TEST_F(NotificationPartTest, TheBannerGivesTheEngineOnlyTrustedImages)
{
    struct Row {
        const char* imageUrl;
        const char* shown;
    };
    const Row rows[] = {
        {"https://cdn.vesk.test/avatars/a.png", "https://cdn.vesk.test/avatars/a.png"},
        {"http://198.51.100.7:8080/p.png", ""},
        {"file:///etc/hostname", ""},
        {"http://127.0.0.1:631/", ""},
        {"https://cdn.vesk.test:8443/a.png", ""},
        {"https://web.vesk.test/api/content-media/users/1/avatar/", ""},
    };
    update({});
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.imageUrl);
        InAppNotificationItem::Fields fields = test::fieldsOf(
            QStringLiteral("post_like"), QStringLiteral("Новая отметка"), QStringLiteral("Понравилось"),
            JsonObject{{QStringLiteral("image_url"), JsonValue(QString::fromLatin1(row.imageUrl))}});
        fields.id = QStringLiteral("img-%1").arg(++n);
        fields.createdAt = secondsAgo(1);
        update({InAppNotificationItem(fields)});
        ASSERT_EQ(shownId(), fields.id);
        EXPECT_EQ(f.part->banner().value(QStringLiteral("avatarUrl")).toString(), QString::fromLatin1(row.shown));
    }
}

TEST_F(NotificationPartTest, AStickerFromAnUntrustedAddressShowsAsOneThatFailed)
{
    update({});
    InAppNotificationItem::Fields fields = test::fieldsOf(
        QStringLiteral("dm_message"), QStringLiteral("Анна"), QString(),
        JsonObject{{QStringLiteral("message_type"), JsonValue(QStringLiteral("sticker"))},
                   {QStringLiteral("sticker"), JsonValue(JsonObject{{QStringLiteral("image_url"),
                                                                     JsonValue(QStringLiteral("file:///etc/hostname"))}})}});
    fields.id = QStringLiteral("st");
    fields.createdAt = secondsAgo(1);
    update({InAppNotificationItem(fields)});
    ASSERT_EQ(shownId(), QStringLiteral("st"));
    const QVariantMap banner = f.part->banner();
    EXPECT_TRUE(banner.value(QStringLiteral("hasSticker")).toBool());
    EXPECT_TRUE(banner.value(QStringLiteral("stickerImage")).toString().isEmpty());
    EXPECT_TRUE(banner.value(QStringLiteral("stickerImageRefused")).toBool());
}

TEST_F(NotificationPartTest, TheBannerHidesAfterOneSecond)
{
    update({});
    update({notice(QStringLiteral("a"), secondsAgo(1))});
    ASSERT_EQ(shownId(), QStringLiteral("a"));
    EXPECT_TRUE(f.part->notificationOverlayTimerPending());
    f.clock.advance(999'999);
    EXPECT_EQ(shownId(), QStringLiteral("a"));
    f.clock.advance(1);
    EXPECT_EQ(shownId(), QString());
    EXPECT_FALSE(f.part->notificationOverlayTimerPending());
}

TEST_F(NotificationPartTest, ANewerBannerReplacesTheOldAndRestartsTheTimer)
{
    update({});
    update({notice(QStringLiteral("a"), secondsAgo(2))});
    f.clock.advance(600'000);
    update({notice(QStringLiteral("b"), secondsAgo(1)), notice(QStringLiteral("a"), secondsAgo(2))});
    EXPECT_EQ(shownId(), QStringLiteral("b"));
    f.clock.advance(600'000);
    EXPECT_EQ(shownId(), QStringLiteral("b"));
    f.clock.advance(400'000);
    EXPECT_EQ(shownId(), QString());
}

// A banner that cannot be shown (locked, background, unmounted, no
// navigator) must not be recorded as presented.
TEST_F(NotificationPartTest, ABannerThatCannotBeShownIsNotConsumed)
{
    const auto item = notice(QStringLiteral("a"), secondsAgo(1));
    const std::function<void(bool)> blockers[] = {
        [this](bool on) { f.state->passcode().locked = on; },
        [this](bool on) { f.host->foreground = !on; },
        [this](bool on) { f.host->mounted = !on; },
        [this](bool on) { f.host->navigator = on ? nullptr : &f.navigator; },
    };
    for (const auto& block : blockers) {
        block(true);
        blockingWait(f.part->showNotificationOverlayOnce(item));
        EXPECT_EQ(shownId(), QString());
        block(false);
    }
    blockingWait(f.part->showNotificationOverlayOnce(item));
    EXPECT_EQ(shownId(), QStringLiteral("a"));
    f.part->hideNotificationOverlay();
    blockingWait(f.part->showNotificationOverlayOnce(item));
    EXPECT_EQ(shownId(), QString());
}

TEST_F(NotificationPartTest, ABlankOrZeroAccountNeverShowsAnOrdinaryNotification)
{
    for (const QString& userId : {QStringLiteral("0"), QString()}) {
        f.signIn(userId);
        f.restartPart();
        update({});
        update({notice(QStringLiteral("a"), secondsAgo(1))});
        EXPECT_EQ(shownId(), QString()) << userId.toStdString();
    }
}

TEST_F(NotificationPartTest, AFreshCallOpensTheOverlayAndBypassesTheLedger)
{
    f.chat->inbox = {test::thread(QStringLiteral("t-1"), QStringLiteral("Борис"))};
    const auto call = callNotice(QStringLiteral("c"), secondsAgo(70), QStringLiteral("ringing"));
    update({call});
    ASSERT_EQ(f.callOverlays.opened.size(), 1);
    EXPECT_EQ(f.callOverlays.opened[0].chat.id(), QStringLiteral("t-1"));
    EXPECT_EQ(f.callOverlays.opened[0].callId, QStringLiteral("call-1"));
    EXPECT_TRUE(f.callOverlays.opened[0].incoming);
    EXPECT_FALSE(f.preferences->contains(presentedNotificationsKey(QStringLiteral("42"))));

    // Another run shows it again.
    f.restartPart();
    update({call});
    EXPECT_EQ(f.callOverlays.opened.size(), 2);

    // 75 s: no longer fresh, and seeded away.
    f.restartPart();
    update({callNotice(QStringLiteral("late"), secondsAgo(75), QStringLiteral("ringing"))});
    EXPECT_EQ(f.callOverlays.opened.size(), 2);
}

TEST_F(NotificationPartTest, ACallOnAThreadNotLoadedUsesThePlaceholderAndPulses)
{
    update({callNotice(QStringLiteral("c"), secondsAgo(1), QStringLiteral("ringing"), QStringLiteral("k"),
                       QStringLiteral("t-9"), QStringLiteral("@Vera"))});
    ASSERT_EQ(f.callOverlays.opened.size(), 1);
    EXPECT_EQ(f.callOverlays.opened[0].chat.id(), QStringLiteral("t-9"));
    EXPECT_EQ(f.callOverlays.opened[0].chat.title(), QStringLiteral("Vera"));
    EXPECT_TRUE(f.chat->calls.contains(QStringLiteral("pollChatPulse")));
}

TEST_F(NotificationPartTest, TheNativeCallNotificationIsAskedForAndItsFailureSwallowed)
{
    BinaryMessenger messenger;
    MethodChannel served(QStringLiteral("tolvane/calls"), &messenger);
    QVariantMap received;
    served.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        received = call.arguments.toMap();
        received.insert(QStringLiteral("method"), call.method);
        result.notImplemented();
    });
    TolvaneAppNotifications part(*f.host, f.callOverlays, f.links, *f.timers, f.clock, &messenger);
    const auto call = callNotice(QStringLiteral("c"), Instant::fromMicros(-1), QStringLiteral("ringing"));
    blockingWait(part.showNativeIncomingCallNotification(call));
    EXPECT_EQ(received.value(QStringLiteral("method")).toString(), QStringLiteral("showIncomingCallNotification"));
    EXPECT_EQ(received.value(QStringLiteral("callId")).toString(), QStringLiteral("call-1"));
    EXPECT_EQ(received.value(QStringLiteral("threadId")).toString(), QStringLiteral("t-1"));
    EXPECT_EQ(received.value(QStringLiteral("username")).toString(), QStringLiteral("bob"));
    EXPECT_EQ(received.value(QStringLiteral("body")).toString(), QStringLiteral("bob звонит в Vesk"));
    EXPECT_EQ(received.value(QStringLiteral("issuedAtMillis")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(received.value(QStringLiteral("issuedAtMillis")).toLongLong(), -1);

    // No handler at all: "not implemented", swallowed; the overlay still opens.
    served.setMethodCallHandler({});
    f.chat->inbox = {test::thread(QStringLiteral("t-1"), QStringLiteral("Борис"))};
    part.showIncomingCall(callNotice(QStringLiteral("c2"), secondsAgo(1), QStringLiteral("ringing")));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.callOverlays.opened.size(), 1);
    EXPECT_TRUE(f.spawnErrors.isEmpty()) << f.spawnErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NotificationPartTest, ACallWithoutACallIdFallsBackToTheBanner)
{
    update({});
    f.part->showIncomingCall(callNotice(QStringLiteral("c"), secondsAgo(1), QStringLiteral("ringing"), QString()));
    EXPECT_TRUE(f.callOverlays.opened.isEmpty());
    EXPECT_EQ(shownId(), QStringLiteral("c"));
}

TEST_F(NotificationPartTest, TheConsideredSetIsForgottenAndSeededAgain)
{
    update({notice(QStringLiteral("a"), secondsAgo(1))});
    EXPECT_TRUE(f.part->consideredIdsSeeded());
    f.part->forgetConsideredNotifications();
    EXPECT_FALSE(f.part->consideredIdsSeeded());
    EXPECT_EQ(f.part->consideredNotificationIds().size(), 0);
    update({notice(QStringLiteral("b"), secondsAgo(1)), notice(QStringLiteral("a"), secondsAgo(1))});
    EXPECT_EQ(shownId(), QString());
}

TEST_F(NotificationPartTest, DisposalHidesAndStopsPresenting)
{
    update({});
    update({notice(QStringLiteral("a"), secondsAgo(1))});
    f.part->dispose();
    EXPECT_EQ(shownId(), QString());
    EXPECT_FALSE(f.part->notificationOverlayTimerPending());
    update({notice(QStringLiteral("b"), secondsAgo(1))});
    EXPECT_EQ(shownId(), QString());
}

} // namespace
} // namespace vesk
