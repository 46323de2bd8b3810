#include "tests/app/wiring/wiring_fixture.h"

#include "app/update/update_keys.h"
#include "core/models/in_app_notification_item.h"
#include "core/util/async/completed_task.h"
#include "shared/navigation/tolvane_navigator.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

TEST_F(WiringTest, AMandatoryOfferIsInForceBeforeTheLoadAndCoversTheApplication)
{
    publish({.body = body, .forced = true, .minimumBuild = 165});
    start();
    QList<bool> requiredAtLoad;
    // The state outlives every facet call, the root harness not (disposal).
    AppState* state = &root->state();
    root->recorder->load = [state, &requiredAtLoad](QString) {
        requiredAtLoad.append(state->updateRequired());
        return completedTask();
    };
    ASSERT_TRUE(showRoot());
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(root->state().updateRequired());
    ASSERT_FALSE(requiredAtLoad.isEmpty());
    EXPECT_TRUE(requiredAtLoad.first()) << "in force before the load's first step";
    EXPECT_TRUE((*root)->mandatoryUpdateShown());

    ASSERT_TRUE(waitShown(update_keys::key(u"mandatory-overlay"_s)));
    EXPECT_EQ(qml->findItem(update_keys::key(u"mandatory-button"_s))->property("text").toString(), u"Обновить"_s);
    QQuickItem* mainStack = qml->findItem(u"root-main-stack"_s);
    ASSERT_NE(mainStack, nullptr);
    EXPECT_FALSE(mainStack->isEnabled()) << "the application below takes no input";
    root->recorder->load = [](QString) { return completedTask(); };
}

TEST_F(WiringTest, ANewNotificationShowsTheBannerAndItsTapOpensTheCentre)
{
    start(101);
    ASSERT_TRUE(showRoot());
    ASSERT_TRUE(waitLoaded());
    root->signIn(u"tok-a"_s, u"1"_s);
    ASSERT_TRUE(waitShown(u"tolvane-shell"_s));
    ASSERT_NE(root->chat, nullptr);

    InAppNotificationItem::Fields fields;
    fields.id = u"n7"_s;
    fields.kind = u"post_like"_s;
    fields.title = u"Новая отметка"_s;
    fields.body = u"Ваша публикация понравилась"_s;
    fields.createdAt = root->clock.now();
    root->chat->notifications = {InAppNotificationItem(fields)};
    root->state().emit();
    ASSERT_TRUE(waitShown(u"notification-n7"_s)) << "the banner layer shows through the root";
    EXPECT_EQ(qml->findItem(u"notification-n7-title"_s)->property("text").toString(), u"Новая отметка"_s);

    auto* navigator = qobject_cast<TolvaneNavigator*>(qml->findObject(u"main-navigator"_s));
    ASSERT_NE(navigator, nullptr);
    const int depth = navigator->depth();
    ASSERT_TRUE(qml->click(u"notification-n7"_s));
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == depth + 1; }));
    EXPECT_TRUE(waitShown(u"VeskNotificationsScreen"_s));
    EXPECT_FALSE(qml->findItem(u"notification-n7"_s) && qml->findItem(u"notification-n7"_s)->isVisible());
}

} // namespace
} // namespace vesk::test
