#include "shared/navigation/tolvane_navigator.h"
#include "shared/navigation/route_list_model.h"
#include "shared/snack/app_snack_bars.h"

#include "core/util/async/blocking_wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vesk {
namespace {

RouteRequest page(const char* name, RouteKind kind = RouteKind::Page)
{
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/test/") + QString::fromLatin1(name) + QStringLiteral(".qml"));
    request.name = QString::fromLatin1(name);
    request.kind = kind;
    return request;
}

// Records a route's result once it arrives.
struct Awaited {
    std::optional<QVariant> result;
};

QCoro::Task<> awaitInto(QCoro::Task<QVariant> task, std::shared_ptr<Awaited> into)
{
    into->result = co_await std::move(task);
}

std::shared_ptr<Awaited> watch(UiHost& host, RouteId route)
{
    auto awaited = std::make_shared<Awaited>();
    awaitInto(host.whenClosed(route), awaited);
    return awaited;
}

int rowOf(const QAbstractItemModel& model, RouteId id)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data(RouteListModel::RouteIdRole).toULongLong() == id) {
            return row;
        }
    }
    return -1;
}

TEST(TolvaneNavigator, PushPopAndTheCurrentRoute)
{
    TolvaneNavigator navigator;
    const RouteId home = navigator.push(page("home"));
    EXPECT_TRUE(navigator.isCurrent(home));
    EXPECT_FALSE(navigator.canPop());
    EXPECT_FALSE(navigator.maybePop()); // the first route stays
    const RouteId detail = navigator.push(page("detail"));
    EXPECT_FALSE(navigator.isCurrent(home));
    EXPECT_TRUE(navigator.isCurrent(detail));
    EXPECT_TRUE(navigator.canPop());
    EXPECT_EQ(navigator.depth(), 2);
    const auto result = watch(navigator, detail);
    EXPECT_TRUE(navigator.maybePop(QStringLiteral("done")));
    ASSERT_TRUE(result->result.has_value());
    EXPECT_EQ(*result->result, QVariant(QStringLiteral("done")));
    EXPECT_TRUE(navigator.isCurrent(home));
    EXPECT_FALSE(navigator.isOpen(detail));
}

TEST(TolvaneNavigator, AResultArrivesOnlyAfterTheClosingTransition)
{
    TolvaneNavigator navigator;
    navigator.setViewAttached(true);
    navigator.push(page("home"));
    const RouteId dialog = navigator.push(page("dialog", RouteKind::Dialog));
    const auto result = watch(navigator, dialog);
    QSignalSpy closed(&navigator, &TolvaneNavigator::routeClosed);
    ASSERT_TRUE(navigator.close(static_cast<qlonglong>(dialog), QStringLiteral("save")));
    // Closed but still drawn while it fades out; no longer current.
    EXPECT_FALSE(result->result.has_value());
    EXPECT_FALSE(navigator.isOpen(dialog));
    EXPECT_FALSE(navigator.isCurrent(dialog));
    const int row = rowOf(*navigator.routes(), dialog);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(navigator.routes()->index(row, 0).data(RouteListModel::ExitingRole).toBool());
    EXPECT_EQ(closed.count(), 0);
    navigator.exitFinished(static_cast<qlonglong>(dialog));
    ASSERT_TRUE(result->result.has_value());
    EXPECT_EQ(*result->result, QVariant(QStringLiteral("save")));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(rowOf(*navigator.routes(), dialog), -1);
}

TEST(TolvaneNavigator, ReplaceClosesTheTopRouteWithItsResult)
{
    TolvaneNavigator navigator;
    navigator.push(page("home"));
    const RouteId first = navigator.push(page("first"));
    const auto result = watch(navigator, first);
    const RouteId second = navigator.replace(page("second"), 7);
    EXPECT_EQ(*result->result, QVariant(7));
    EXPECT_TRUE(navigator.isCurrent(second));
    EXPECT_EQ(navigator.depth(), 2);
}

TEST(TolvaneNavigator, PopToFirstClosesEverythingAboveWithoutAskingGuards)
{
    TolvaneNavigator navigator;
    const RouteId home = navigator.push(page("home"));
    const RouteId a = navigator.push(page("a"));
    const RouteId sheet = navigator.push(page("sheet", RouteKind::Sheet));
    bool asked = false;
    navigator.setPopGuard(sheet, {.canPop = [&] { asked = true; return false; }, .onPopBlocked = {}});
    const auto aResult = watch(navigator, a);
    const auto sheetResult = watch(navigator, sheet);
    navigator.popToFirst();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(aResult->result.has_value());
    EXPECT_TRUE(sheetResult->result.has_value());
    EXPECT_FALSE(sheetResult->result->isValid());
    EXPECT_TRUE(navigator.isCurrent(home));
    EXPECT_EQ(navigator.depth(), 1);
}

TEST(TolvaneNavigator, AGuardThatRefusesStopsMaybePopAndHearsAboutIt)
{
    TolvaneNavigator navigator;
    navigator.push(page("home"));
    const RouteId editor = navigator.push(page("editor"));
    int blocked = 0;
    bool allow = false;
    navigator.setPopGuard(editor, {.canPop = [&] { return allow; }, .onPopBlocked = [&] { ++blocked; }});
    EXPECT_FALSE(navigator.back());
    EXPECT_EQ(blocked, 1);
    EXPECT_TRUE(navigator.isOpen(editor));
    // pop() is the route's own decision and asks nobody.
    allow = true;
    EXPECT_TRUE(navigator.back());
    EXPECT_EQ(blocked, 1);
    EXPECT_FALSE(navigator.isOpen(editor));
}

TEST(TolvaneNavigator, PagesBelowAFullyOpenedPageAreCoveredButOverlaysLeaveThemInView)
{
    TolvaneNavigator navigator;
    navigator.setViewAttached(true);
    const RouteId home = navigator.push(page("home"));
    navigator.enterFinished(static_cast<qlonglong>(home));
    const RouteId dialog = navigator.push(page("dialog", RouteKind::Dialog));
    navigator.enterFinished(static_cast<qlonglong>(dialog));
    const auto covered = [&](RouteId id) {
        return navigator.routes()->index(rowOf(*navigator.routes(), id), 0).data(RouteListModel::CoveredRole).toBool();
    };
    EXPECT_FALSE(covered(home));
    navigator.close(static_cast<qlonglong>(dialog));
    navigator.exitFinished(static_cast<qlonglong>(dialog));
    const RouteId next = navigator.push(page("next"));
    EXPECT_FALSE(covered(home)); // still opening
    navigator.enterFinished(static_cast<qlonglong>(next));
    EXPECT_TRUE(covered(home));
    navigator.close(static_cast<qlonglong>(next));
    EXPECT_FALSE(covered(home)); // the closing page shows what lies below
    navigator.exitFinished(static_cast<qlonglong>(next));

    // A full-screen dialog covers what lies below only when it is opaque.
    RouteRequest seeThrough = page("gallery", RouteKind::FullScreenDialog);
    seeThrough.opaque = false;
    const RouteId gallery = navigator.push(seeThrough);
    navigator.enterFinished(static_cast<qlonglong>(gallery));
    EXPECT_FALSE(covered(home));
    navigator.close(static_cast<qlonglong>(gallery));
    navigator.exitFinished(static_cast<qlonglong>(gallery));
    const RouteId sheet = navigator.push(page("sign-in", RouteKind::FullScreenDialog));
    navigator.enterFinished(static_cast<qlonglong>(sheet));
    EXPECT_TRUE(covered(home));
    EXPECT_TRUE(navigator.routes()->index(rowOf(*navigator.routes(), sheet), 0).data(RouteListModel::OpaqueRole).toBool());
}

TEST(TolvaneNavigator, WhenClosedOfARouteThatIsNotOpenAnswersAtOnce)
{
    TolvaneNavigator navigator;
    EXPECT_FALSE(blockingWait(navigator.whenClosed(42)).isValid());
    EXPECT_FALSE(navigator.pop(42));
    EXPECT_FALSE(navigator.isCurrent(42));
}

TEST(TolvaneNavigator, DetachingTheViewFinishesTheClosingRoutes)
{
    TolvaneNavigator navigator;
    navigator.setViewAttached(true);
    navigator.push(page("home"));
    const RouteId sheet = navigator.push(page("sheet", RouteKind::Sheet));
    const auto result = watch(navigator, sheet);
    navigator.close(static_cast<qlonglong>(sheet), 3);
    EXPECT_FALSE(result->result.has_value());
    navigator.setViewAttached(false);
    EXPECT_EQ(*result->result, QVariant(3));
}

TEST(TolvaneNavigator, DestroyingTheNavigatorEndsTheWaits)
{
    auto navigator = std::make_unique<TolvaneNavigator>();
    navigator->push(page("home"));
    const RouteId open = navigator->push(page("open"));
    const auto result = watch(*navigator, open);
    navigator.reset();
    ASSERT_TRUE(result->result.has_value());
    EXPECT_FALSE(result->result->isValid());
}

TEST(TolvaneNavigator, AWaiterMayNavigateFromItsResult)
{
    TolvaneNavigator navigator;
    navigator.push(page("home"));
    const RouteId first = navigator.push(page("first"));
    std::optional<RouteId> pushedAfter;
    [](UiHost& host, RouteId route, std::optional<RouteId>& out) -> QCoro::Task<> {
        co_await host.whenClosed(route);
        out = host.push(page("after"));
    }(navigator, first, pushedAfter);
    navigator.maybePop();
    ASSERT_TRUE(pushedAfter.has_value());
    EXPECT_TRUE(navigator.isCurrent(*pushedAfter));
}

TEST(TolvaneNavigator, RequestsFromQmlCarryTheirOptions)
{
    const RouteRequest request = routeRequestFrom(
        RouteKind::Sheet, QUrl(QStringLiteral("qrc:/x.qml")), {{QStringLiteral("a"), 1}},
        {{QStringLiteral("dismissible"), false}, {QStringLiteral("heightFraction"), 0.5},
         {QStringLiteral("draggable"), false}, {QStringLiteral("scrollControlled"), true}});
    EXPECT_EQ(request.kind, RouteKind::Sheet);
    EXPECT_FALSE(request.dismissible);
    EXPECT_FALSE(request.draggable);
    EXPECT_TRUE(request.scrollControlled);
    EXPECT_DOUBLE_EQ(request.sheetHeightFraction, 0.5);
    EXPECT_EQ(request.properties.value(QStringLiteral("a")), QVariant(1));
    const RouteRequest plain = routeRequestFrom(RouteKind::Dialog, QUrl(QStringLiteral("qrc:/y.qml")), {}, {});
    EXPECT_TRUE(plain.dismissible);
    EXPECT_TRUE(plain.draggable);
}

TEST(TolvaneNavigator, OwnsItsSnackBars)
{
    TolvaneNavigator navigator;
    ASSERT_NE(navigator.snackBars(), nullptr);
    EXPECT_EQ(navigator.snackBars()->parent(), &navigator);
}

TEST(TolvaneNavigatorBackEntries, BackClosesTheCurrentRoutesViewBeforeTheRoute)
{
    TolvaneNavigator navigator;
    navigator.push(page("home"));
    const RouteId detail = navigator.push(page("detail"));
    int closedViews = 0;
    const RouteId first = navigator.addBackEntry([&] { ++closedViews; });
    navigator.addBackEntry([&] { closedViews += 10; });
    // The newest entry goes first, then the older one, then the route.
    EXPECT_TRUE(navigator.back());
    EXPECT_EQ(closedViews, 10);
    EXPECT_EQ(navigator.depth(), 2);
    navigator.removeBackEntry(static_cast<qlonglong>(first));
    EXPECT_TRUE(navigator.back());
    EXPECT_EQ(closedViews, 10);
    EXPECT_FALSE(navigator.isOpen(detail));

    // Entries of a route under the current one wait; a closed route's are dropped untold.
    const RouteId second = navigator.push(page("second"));
    navigator.addBackEntry([&] { ++closedViews; });
    navigator.push(page("third"));
    EXPECT_TRUE(navigator.back());
    EXPECT_EQ(closedViews, 10);
    EXPECT_TRUE(navigator.isOpen(second));
    navigator.pop(second);
    EXPECT_EQ(navigator.backEntryCount(), 0);
    EXPECT_EQ(closedViews, 10);
}

} // namespace
} // namespace vesk
