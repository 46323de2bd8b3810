#include "shared/guard/editor_exit_guard.h"
#include "shared/navigation/tolvane_navigator.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "core/util/async/async_runtime.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vesk {
namespace {

const QByteArray kNavigatorRoot = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 480; height: 640
    property alias navigator: nav
    TolvaneNavigator {
        id: nav
        initialUrl: "qrc:/test_pages/TestPage.qml"
        initialProperties: ({ label: "home" })
    }
    TolvaneNavigatorView { anchors.fill: parent; navigator: nav }
}
)";

RouteRequest testPage(const QString& label, RouteKind kind = RouteKind::Page)
{
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/test_pages/TestPage.qml"));
    request.properties = {{QStringLiteral("label"), label}};
    request.kind = kind;
    return request;
}

class QmlNavigatorTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // With and without animations: results wait for the transition either way.
        UiServices::forEngine(&harness.engine())->theme().setReduceMotion(!GetParam());
        ASSERT_TRUE(harness.loadText(kNavigatorRoot)) << harness.errors().toStdString();
        navigator = harness.root()->property("navigator").value<TolvaneNavigator*>();
        ASSERT_NE(navigator, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("test-page-home")); }));
    }

    [[nodiscard]] bool visible(const QString& name) const
    {
        QQuickItem* item = harness.findItem(name);
        return item && item->isVisible();
    }

    test::QmlHarness harness{QSize(480, 640)};
    TolvaneNavigator* navigator = nullptr;
};

TEST_P(QmlNavigatorTest, APushedPageClosesFromItsButtonAndItsResultComesAfterItHasGone)
{
    const RouteId detail = navigator->push(testPage(QStringLiteral("detail")));
    std::optional<QVariant> result;
    [](TolvaneNavigator* nav, RouteId id, std::optional<QVariant>& out) -> QCoro::Task<> {
        out = co_await nav->whenClosed(id);
    }(navigator, detail, result);
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("test-page-detail")); }));
    // Once fully open, the page below is no longer drawn.
    ASSERT_TRUE(test::waitUntil([&] { return !visible(QStringLiteral("test-page-home")); }));
    EXPECT_TRUE(navigator->isCurrent(detail));
    ASSERT_TRUE(harness.click(QStringLiteral("test-page-close-detail")));
    EXPECT_FALSE(navigator->isCurrent(detail));
    EXPECT_TRUE(visible(QStringLiteral("test-page-home")));
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QVariant(QStringLiteral("closed:detail")));
    // Gone from the view by the time the result arrived.
    EXPECT_EQ(harness.findItem(QStringLiteral("test-page-detail")), nullptr);
}

TEST_P(QmlNavigatorTest, TheBarrierOfADismissibleDialogClosesItWithoutAResult)
{
    const RouteId dialog = navigator->push(testPage(QStringLiteral("dialog"), RouteKind::Dialog));
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("test-page-dialog")); }));
    // The page below stays in view under a dialog.
    EXPECT_TRUE(visible(QStringLiteral("test-page-home")));
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("test-page-dialog")) == nullptr; }));
    EXPECT_FALSE(navigator->isOpen(dialog));
}

TEST_P(QmlNavigatorTest, EscapeClosesASheetButNotAPage)
{
    navigator->push(testPage(QStringLiteral("sheet"), RouteKind::Sheet));
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("test-page-sheet")); }));
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("test-page-sheet")) == nullptr; }));
    EXPECT_EQ(navigator->depth(), 1);
    navigator->push(testPage(QStringLiteral("page")));
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("test-page-page")); }));
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_P(QmlNavigatorTest, PopToFirstLeavesOnlyTheFirstPage)
{
    navigator->push(testPage(QStringLiteral("a")));
    navigator->push(testPage(QStringLiteral("b")));
    navigator->push(testPage(QStringLiteral("c"), RouteKind::Dialog));
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("test-page-c")); }));
    navigator->popToFirst();
    ASSERT_TRUE(test::waitUntil([&] {
        return harness.findItem(QStringLiteral("test-page-a")) == nullptr &&
               harness.findItem(QStringLiteral("test-page-b")) == nullptr &&
               harness.findItem(QStringLiteral("test-page-c")) == nullptr;
    }));
    EXPECT_TRUE(visible(QStringLiteral("test-page-home")));
}

TEST_P(QmlNavigatorTest, TheExitGuardsDialogDiscardsAndLeavesTheEditor)
{
    UiServices* services = UiServices::forEngine(&harness.engine());
    services->attachWindow(harness.window());
    const RouteId editor = navigator->push(testPage(QStringLiteral("editor")));
    int discarded = 0;
    EditorExitGuard guard(*navigator, editor, services->frameClock(), services->asyncRuntime(),
                          {.message = QStringLiteral("Сохранить публикацию вместе с выбранными медиа перед выходом?"),
                           .onSave = []() -> QCoro::Task<bool> { co_return true; },
                           .onDiscard = [&]() -> QCoro::Task<void> {
                               ++discarded;
                               co_return;
                           }});
    guard.setDirty(true);
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("test-page-editor")); }));
    EXPECT_FALSE(navigator->back());
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("editor-exit-discard")); }));
    EXPECT_TRUE(visible(QStringLiteral("editor-exit-stay")));
    EXPECT_TRUE(visible(QStringLiteral("editor-exit-save")));
    ASSERT_TRUE(harness.click(QStringLiteral("editor-exit-discard")));
    ASSERT_TRUE(test::waitUntil([&] { return !navigator->isOpen(editor); }));
    EXPECT_EQ(discarded, 1);
    ASSERT_TRUE(test::waitUntil([&] { return harness.findItem(QStringLiteral("test-page-editor")) == nullptr; }));
}

TEST_P(QmlNavigatorTest, StayingKeepsTheEditorOpen)
{
    UiServices* services = UiServices::forEngine(&harness.engine());
    const RouteId editor = navigator->push(testPage(QStringLiteral("editor")));
    EditorExitGuard guard(*navigator, editor, services->frameClock(), services->asyncRuntime(),
                          {.message = QStringLiteral("Текст, настройки и выбранные файлы пока не сохранены.")});
    guard.setDirty(true);
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("test-page-editor")); }));
    navigator->back();
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("editor-exit-stay")); }));
    EXPECT_FALSE(visible(QStringLiteral("editor-exit-save"))); // no save callback
    ASSERT_TRUE(harness.click(QStringLiteral("editor-exit-stay")));
    ASSERT_TRUE(test::waitUntil([&] { return !guard.resolving(); }));
    EXPECT_TRUE(navigator->isCurrent(editor));
}

INSTANTIATE_TEST_SUITE_P(Motion, QmlNavigatorTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Animated") : std::string("Instant");
                         });

} // namespace
} // namespace vesk
