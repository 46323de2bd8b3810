#include "app/notifications/notification_presentation_ledger.h"
#include "app/notifications/presented_notifications.h"

#include "core/storage/in_memory_preferences_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QString kAccount = QStringLiteral("42");

class LedgerTest : public ::testing::Test {
protected:
    [[nodiscard]] std::unique_ptr<NotificationPresentationLedger> makeLedger()
    {
        return std::make_unique<NotificationPresentationLedger>([this] { return preferences; }, clock);
    }
    bool claim(const QString& id, qint64 millis, const QString& account = kAccount)
    {
        return blockingWait(ledger->claim(account, Instant::fromMillis(millis), id));
    }
    [[nodiscard]] std::optional<PresentedNotifications> stored(const QString& account = kAccount) const
    {
        const auto text = preferences->getString(presentedNotificationsKey(account));
        return text ? decodePresentedNotifications(*text) : std::nullopt;
    }

    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    FakeClock clock{Instant::fromMillis(1'700'000'000'000)};
    std::unique_ptr<NotificationPresentationLedger> ledger = makeLedger();
};

TEST_F(LedgerTest, ClaimsOnceAndRemembersAcrossRestarts)
{
    EXPECT_TRUE(claim(QStringLiteral("n1"), 1000));
    EXPECT_FALSE(claim(QStringLiteral("n1"), 1000));
    ledger = makeLedger();
    EXPECT_FALSE(claim(QStringLiteral("n1"), 1000));
    EXPECT_TRUE(claim(QStringLiteral("n2"), 900));
    const auto record = stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->cutoff, 0);
    EXPECT_EQ(record->ids.value(QStringLiteral("n1")), 1000);
    EXPECT_EQ(record->ids.value(QStringLiteral("n2")), 900);
}

TEST_F(LedgerTest, AccountsAreKeptApartUnderEncodedKeys)
{
    const QString account = QStringLiteral("user:a b/ё");
    EXPECT_TRUE(claim(QStringLiteral("n1"), 1000, account));
    EXPECT_TRUE(claim(QStringLiteral("n1"), 1000, QStringLiteral("7")));
    EXPECT_EQ(presentedNotificationsKey(account), QStringLiteral("notification_presented_v1.user%3Aa%20b%2F%D1%91"));
    EXPECT_EQ(encodeUriComponent(QStringLiteral("A-z_0.!~*'()")), QStringLiteral("A-z_0.!~*'()"));
    EXPECT_TRUE(preferences->contains(presentedNotificationsKey(account)));
    EXPECT_TRUE(preferences->contains(QStringLiteral("notification_presented_v1.7")));
}

TEST_F(LedgerTest, NoAccountOrNoIdentifierNeverClaims)
{
    struct Case {
        QString account;
        QString id;
    } cases[] = {
        {QStringLiteral("0"), QStringLiteral("n1")},
        {QString(), QStringLiteral("n1")},
        {QStringLiteral("  "), QStringLiteral("n1")},
        {kAccount, QString()},
        {kAccount, QStringLiteral("   ")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(claim(c.id, 1000, c.account)) << c.account.toStdString() << "/" << c.id.toStdString();
    }
    EXPECT_TRUE(preferences->keys().isEmpty());
}

TEST_F(LedgerTest, TimeNotLaterThanTheCutoffIsNeverPresented)
{
    preferences->setString(presentedNotificationsKey(kAccount), QStringLiteral(R"({"cutoff":5000,"ids":{}})"));
    EXPECT_FALSE(claim(QStringLiteral("old"), 4999));
    EXPECT_FALSE(claim(QStringLiteral("equal"), 5000));
    EXPECT_TRUE(claim(QStringLiteral("new"), 5001));
}

TEST_F(LedgerTest, The2049thEvictsTheEarliestAndRaisesTheCutoff)
{
    PresentedNotifications full;
    for (int i = 0; i < 2048; ++i) {
        full.ids.insert(QStringLiteral("n%1").arg(i), 10'000 + 2 * i);
    }
    preferences->setString(presentedNotificationsKey(kAccount), encodePresentedNotifications(full));

    EXPECT_TRUE(claim(QStringLiteral("newest"), 50'000));
    auto record = stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ids.size(), 2048);
    EXPECT_FALSE(record->ids.contains(QStringLiteral("n0")));
    EXPECT_TRUE(record->ids.contains(QStringLiteral("newest")));
    EXPECT_EQ(record->cutoff, 10'000);
    // Evicted, but below the cutoff: still never presented again.
    EXPECT_FALSE(claim(QStringLiteral("n0"), 10'000));

    // The new one is itself the earliest: evicted at once, still claimed.
    EXPECT_TRUE(claim(QStringLiteral("early"), 10'000 + 1));
    record = stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ids.size(), 2048);
    EXPECT_FALSE(record->ids.contains(QStringLiteral("early")));
    EXPECT_EQ(record->cutoff, 10'001);
    EXPECT_TRUE(record->ids.contains(QStringLiteral("n1")));
}

TEST_F(LedgerTest, TimesBefore1970RoundTowardMinusInfinity)
{
    // With nothing stored the cutoff is 0, which no time before 1970 passes.
    EXPECT_FALSE(blockingWait(ledger->claim(kAccount, Instant::fromMicros(-1), QStringLiteral("n0"))));
    preferences->setString(presentedNotificationsKey(kAccount), QStringLiteral(R"({"cutoff":-1000,"ids":{}})"));
    ledger = makeLedger();
    EXPECT_TRUE(blockingWait(ledger->claim(kAccount, Instant::fromMicros(-1), QStringLiteral("n1"))));
    const auto record = stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ids.value(QStringLiteral("n1")), -1);
}

TEST_F(LedgerTest, AFailedWriteAnswersFalseAndKeepsTheCachedRecord)
{
    EXPECT_TRUE(claim(QStringLiteral("n1"), 1000));
    preferences->failWrites = true;
    EXPECT_FALSE(claim(QStringLiteral("n2"), 2000));
    preferences->failWrites = false;
    ASSERT_NE(ledger->cached(kAccount), nullptr);
    EXPECT_FALSE(ledger->cached(kAccount)->ids.contains(QStringLiteral("n2")));
    EXPECT_TRUE(claim(QStringLiteral("n2"), 2000));
}

TEST_F(LedgerTest, ClaimsRunInCallOrder)
{
    auto first = ledger->claim(kAccount, Instant::fromMillis(1000), QStringLiteral("same"));
    auto second = ledger->claim(kAccount, Instant::fromMillis(1000), QStringLiteral("same"));
    EXPECT_TRUE(blockingWait(std::move(first)));
    EXPECT_FALSE(blockingWait(std::move(second)));
}

// A stored record that does not decode is replaced by an empty one dated
// now, instead of refusing every claim of the account for good.
TEST_F(LedgerTest, AnUndecodableStoredRecordIsReplacedByAnEmptyOneFromNow)
{
    const QString damaged[] = {
        QStringLiteral("not json"),
        QStringLiteral("[1,2]"),
        QStringLiteral(R"({"cutoff":"x","ids":{}})"),
        QStringLiteral(R"({"cutoff":1,"ids":[]})"),
        QStringLiteral(R"({"cutoff":1,"ids":{"a":"b"}})"),
    };
    const qint64 now = clock.now().millis();
    for (const QString& text : damaged) {
        preferences->setString(presentedNotificationsKey(kAccount), text);
        ledger = makeLedger();
        EXPECT_FALSE(claim(QStringLiteral("older"), now - 1)) << text.toStdString();
        EXPECT_FALSE(claim(QStringLiteral("same-time"), now)) << text.toStdString();
        EXPECT_TRUE(claim(QStringLiteral("later"), now + 1)) << text.toStdString();
        const auto record = stored();
        ASSERT_TRUE(record) << text.toStdString();
        EXPECT_EQ(record->cutoff, now);
        EXPECT_EQ(record->ids.keys(), QStringList{QStringLiteral("later")});
    }
}

TEST(PresentedNotificationsTest, DecodesNumbersTruncated)
{
    const auto record = decodePresentedNotifications(QStringLiteral(R"({"cutoff":12.9,"ids":{"a":-3.7,"b":5}})"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->cutoff, 12);
    EXPECT_EQ(record->ids.value(QStringLiteral("a")), -3);
    EXPECT_EQ(record->ids.value(QStringLiteral("b")), 5);
    EXPECT_EQ(decodePresentedNotifications(encodePresentedNotifications(*record)), record);
}

} // namespace
} // namespace vesk
