#include "shared/lifecycle/lifecycle_service.h"

#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using S = AppLifecycleState;

QList<S> reported(const QSignalSpy& spy)
{
    QList<S> states;
    for (const QList<QVariant>& call : spy) {
        states.append(call.at(0).value<S>());
    }
    return states;
}

TEST(AppLifecycleState, TheWindowMapsOntoTheStates)
{
    struct Row {
        WindowLifecycleInput input;
        S state;
    };
    const Row rows[] = {
        {{.exists = true, .visible = true, .minimized = false, .active = true}, S::Resumed},
        {{.exists = true, .visible = true, .minimized = false, .active = false}, S::Inactive},
        {{.exists = true, .visible = true, .minimized = true, .active = false}, S::Hidden},
        {{.exists = true, .visible = true, .minimized = true, .active = true}, S::Hidden},
        {{.exists = true, .visible = false, .minimized = false, .active = false}, S::Hidden},
        {{.exists = false, .visible = true, .minimized = false, .active = true}, S::Detached},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.state));
        EXPECT_EQ(lifecycleStateFor(row.input), row.state);
    }
}

TEST(AppLifecycleState, TransitionsPassThroughTheStatesBetween)
{
    EXPECT_EQ(lifecycleTransitions(S::Resumed, S::Hidden), (QList<S>{S::Inactive, S::Hidden}));
    EXPECT_EQ(lifecycleTransitions(S::Hidden, S::Resumed), (QList<S>{S::Inactive, S::Resumed}));
    EXPECT_EQ(lifecycleTransitions(S::Resumed, S::Inactive), (QList<S>{S::Inactive}));
    EXPECT_EQ(lifecycleTransitions(S::Paused, S::Resumed), (QList<S>{S::Hidden, S::Inactive, S::Resumed}));
    EXPECT_EQ(lifecycleTransitions(S::Resumed, S::Detached), (QList<S>{S::Detached}));
    EXPECT_TRUE(lifecycleTransitions(S::Hidden, S::Hidden).isEmpty());
}

TEST(LifecycleService, FocusLostIsInactiveAndMinimisedIsHidden)
{
    LifecycleService service;
    QSignalSpy spy(&service, &LifecycleService::stateChanged);
    EXPECT_TRUE(service.inForeground());
    service.feed({.exists = true, .visible = true, .minimized = false, .active = false});
    service.feed({.exists = true, .visible = true, .minimized = true, .active = false});
    EXPECT_FALSE(service.inForeground());
    service.feed({.exists = true, .visible = true, .minimized = false, .active = true});
    EXPECT_EQ(reported(spy), (QList<S>{S::Inactive, S::Hidden, S::Inactive, S::Resumed}));
    EXPECT_EQ(service.state(), S::Resumed);
}

TEST(LifecycleService, TheSameInputTwiceReportsOnce)
{
    LifecycleService service;
    QSignalSpy spy(&service, &LifecycleService::stateChanged);
    const WindowLifecycleInput minimized{.exists = true, .visible = true, .minimized = true, .active = false};
    service.feed(minimized);
    service.feed(minimized);
    EXPECT_EQ(reported(spy), (QList<S>{S::Inactive, S::Hidden}));
}

TEST(LifecycleService, FollowsAnAttachedWindowUntilItGoes)
{
    LifecycleService service;
    auto window = std::make_unique<QWindow>();
    QSignalSpy spy(&service, &LifecycleService::stateChanged);
    // Not shown yet: about to be, so nothing changes and nothing is reported.
    service.attach(window.get());
    EXPECT_EQ(service.state(), S::Resumed);
    EXPECT_TRUE(spy.isEmpty());
    window->show();
    window->showMinimized();
    EXPECT_EQ(service.state(), S::Hidden);
    EXPECT_EQ(reported(spy).last(), S::Hidden);
    window.reset();
    EXPECT_EQ(service.state(), S::Detached);
    EXPECT_EQ(reported(spy).last(), S::Detached);
}

TEST(LifecycleService, AttachingToAHiddenShownWindowTakesItsStateSilently)
{
    LifecycleService service;
    QWindow window;
    window.show();
    window.showMinimized();
    QSignalSpy spy(&service, &LifecycleService::stateChanged);
    service.attach(&window);
    EXPECT_EQ(service.state(), S::Hidden);
    EXPECT_TRUE(spy.isEmpty());
    window.showNormal();
    window.requestActivate();
    EXPECT_NE(service.state(), S::Hidden);
}

TEST(LifecycleService, DetachingStopsFollowing)
{
    LifecycleService service;
    QWindow window;
    service.attach(&window);
    service.attach(nullptr);
    const S before = service.state();
    window.show();
    EXPECT_EQ(service.state(), before);
}

} // namespace
} // namespace vesk
