#include "notification_fixture.h"

#include "tests/support/qml_harness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)

namespace vesk {
namespace {

// The root wires the card to the part the way the root widget does.
const QByteArray kRoot = R"(
import QtQuick
import Vesk.App
Item {
    width: 480; height: 300
    property QtObject part
    InAppNotificationBanner {
        notification: part ? part.banner : ({})
        onTapped: part.openBanner(part.banner.id)
        onClosed: part.closeBanner()
    }
}
)";

class BannerQmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.loadText(kRoot, {{QStringLiteral("part"), QVariant::fromValue<QObject*>(f.part.get())}}))
            << harness.errors().toStdString();
        f.part->presentNewNotifications();
        InAppNotificationItem::Fields fields =
            test::fieldsOf(QStringLiteral("new_comment"), QStringLiteral("Анна"), QStringLiteral("<b>Классно</b>"));
        fields.id = QStringLiteral("n5");
        fields.createdAt = f.clock.now();
        f.chat->notifications = {InAppNotificationItem(fields)};
        f.part->presentNewNotifications();
        ASSERT_TRUE(f.part->bannerNotification());
    }

    [[nodiscard]] QString textOf(const QString& objectName) const
    {
        QQuickItem* item = harness.findItem(objectName);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    test::NotificationFixture f;
    test::QmlHarness harness{QSize(480, 300)};
};

TEST_F(BannerQmlTest, ShowsItsTextsUnderItsKeys)
{
    QQuickItem* card = harness.findItem(QStringLiteral("notification-n5"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->x(), 12);
    EXPECT_EQ(card->y(), 10);
    EXPECT_EQ(card->width(), 480 - 24);
    EXPECT_EQ(textOf(QStringLiteral("notification-n5-kind")), QStringLiteral("Обсуждение"));
    EXPECT_EQ(textOf(QStringLiteral("notification-n5-title")), QStringLiteral("Анна"));
    EXPECT_EQ(textOf(QStringLiteral("notification-n5-preview")), QStringLiteral("<b>Классно</b>"));
    EXPECT_EQ(harness.findItem(QStringLiteral("notification-n5-preview"))->property("textFormat").toInt(),
              static_cast<int>(Qt::PlainText));
    EXPECT_FALSE(harness.findItem(QStringLiteral("notification-n5-sticker"))->isVisible());
}

TEST_F(BannerQmlTest, TheCloseButtonHidesTheBanner)
{
    ASSERT_TRUE(harness.click(QStringLiteral("notification-n5-close")));
    EXPECT_FALSE(f.part->bannerNotification());
    EXPECT_TRUE(f.chat->markedRead.isEmpty());
    QQuickItem* card = harness.findItem(QStringLiteral("notification-banner"));
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isVisible());
}

TEST_F(BannerQmlTest, ATapOpensTheNotification)
{
    QQuickItem* title = harness.findItem(QStringLiteral("notification-n5-title"));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(harness.click(title));
    EXPECT_EQ(f.chat->markedRead, QStringList{QStringLiteral("n5")});
    EXPECT_FALSE(f.part->bannerNotification());
    ASSERT_FALSE(f.navigator.calls().isEmpty());
    EXPECT_EQ(f.navigator.calls().back().request.name, QStringLiteral("VeskNotificationsScreen"));
}

TEST_F(BannerQmlTest, ANewerStickerBannerReplacesItWithTheStickerBoxAndNoPreview)
{
    const JsonObject sticker{{QStringLiteral("code"), JsonValue(QStringLiteral("🐱"))}};
    InAppNotificationItem::Fields fields = test::fieldsOf(
        QStringLiteral("dm_message"), QStringLiteral("Борис"), QString(),
        JsonObject{{QStringLiteral("message_type"), JsonValue(QStringLiteral("sticker"))},
                   {QStringLiteral("sticker"), JsonValue(sticker)}});
    fields.id = QStringLiteral("s1");
    fields.createdAt = f.clock.now().plusMicros(1000);
    f.chat->notifications = {InAppNotificationItem(fields)};
    f.part->presentNewNotifications();
    EXPECT_EQ(harness.findItem(QStringLiteral("notification-n5")), nullptr);
    QQuickItem* box = harness.findItem(QStringLiteral("notification-s1-sticker"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(harness.findItem(QStringLiteral("notification-s1-preview"))->isVisible());
    EXPECT_EQ(textOf(QStringLiteral("notification-s1-kind")), QStringLiteral("Сообщение"));
}

TEST_F(BannerQmlTest, AnUpwardSwipeCloses)
{
    QQuickItem* card = harness.findItem(QStringLiteral("notification-n5"));
    ASSERT_NE(card, nullptr);
    const QPoint start = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
    QTest::mousePress(harness.window(), Qt::LeftButton, {}, start);
    for (int dy = 8; dy <= 64; dy += 8) {
        QTest::mouseMove(harness.window(), start - QPoint(0, dy));
    }
    QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, start - QPoint(0, 64));
    EXPECT_FALSE(f.part->bannerNotification());
    EXPECT_TRUE(f.chat->markedRead.isEmpty());
}

} // namespace
} // namespace vesk
