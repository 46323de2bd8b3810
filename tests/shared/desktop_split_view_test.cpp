#include "shared/layout/desktop_split_view_layout.h"
#include "shared/layout/desktop_split_view_state.h"
#include "shared/navigation/ui_keys.h"
#include "shared/services/preference_values.h"

#include "core/util/async/async_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/one_shot.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

const QString kKey = QStringLiteral("chat_desktop_list_pane_width_v1");

TEST(DesktopSplitViewLayout, TheBoundsTable)
{
    struct Row {
        double width;
        double requested;
        double divider, available, minimum, maximum, leading, trailing;
        bool resizable, canShrink, canGrow;
    };
    const Row rows[] = {
        {1000, 360, 12, 988, 280, 480, 360, 628, true, true, true},
        {1000, 300, 12, 988, 280, 480, 300, 688, true, true, true},
        {1000, 600, 12, 988, 280, 480, 480, 508, true, true, false},
        {1000, 100, 12, 988, 280, 480, 280, 708, true, false, true},
        // M = 688 − 420 = 268, raised to m: nothing to resize.
        {700, 360, 12, 688, 280, 280, 280, 408, false, false, false},
        {10, 360, 10, 0, 0, 0, 0, 0, false, false, false},
        {0, 360, 0, 0, 0, 0, 0, 0, false, false, false},
        // 280 + 420 + 12 = 712: the first width with 1 px of play… not yet.
        {712, 360, 12, 700, 280, 280, 280, 420, false, false, false},
        {713, 360, 12, 701, 280, 281, 281, 420, true, true, false},
        {912, 360, 12, 900, 280, 480, 360, 540, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "W=" << row.width << " requested=" << row.requested);
        const SplitViewLayout layout = layoutSplitView(row.width, row.requested);
        EXPECT_DOUBLE_EQ(layout.dividerWidth, row.divider);
        EXPECT_DOUBLE_EQ(layout.available, row.available);
        EXPECT_DOUBLE_EQ(layout.minimum, row.minimum);
        EXPECT_DOUBLE_EQ(layout.maximum, row.maximum);
        EXPECT_DOUBLE_EQ(layout.leadingWidth, row.leading);
        EXPECT_DOUBLE_EQ(layout.trailingWidth, row.trailing);
        EXPECT_EQ(layout.resizable, row.resizable);
        EXPECT_EQ(layout.canShrink, row.canShrink);
        EXPECT_EQ(layout.canGrow, row.canGrow);
    }
}

TEST(DesktopSplitViewLayout, StepTargetsStayWithinTheBounds)
{
    const SplitViewLayout layout = layoutSplitView(1000, 290);
    EXPECT_DOUBLE_EQ(layout.shrinkTarget, 280);
    EXPECT_DOUBLE_EQ(layout.growTarget, 314);
    const SplitViewLayout top = layoutSplitView(1000, 470);
    EXPECT_DOUBLE_EQ(top.growTarget, 480);
}

class SplitViewStateTest : public ::testing::Test {
protected:
    SplitViewStateTest() : state(kKey, {}, &store, &runtime)
    {
        state.setAvailableWidth(1000);
    }

    // Lets spawned writes finish.
    void settle() { QCoreApplication::processEvents(); }

    [[nodiscard]] QVariant stored() const { return store.values.value(kKey); }

    AsyncRuntime runtime;
    InMemoryPreferenceValues store;
    DesktopSplitViewState state;
};

TEST_F(SplitViewStateTest, AStoredWidthIsRestored)
{
    store.values.insert(kKey, 300.0);
    blockingWait(state.restore());
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 300);
    EXPECT_FALSE(state.userAdjusted());
}

TEST_F(SplitViewStateTest, StoredValuesAreClampedOrIgnored)
{
    struct Row {
        const char* what;
        QVariant value;
        double requested;
    };
    const Row rows[] = {
        {"too wide", 600.0, 480},
        {"too narrow", 100, 280},
        {"text", QStringLiteral("300"), 360},
        {"infinite", std::numeric_limits<double>::infinity(), 360},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 360},
        {"bool", true, 360},
        {"absent", QVariant(), 360},
        {"integer", 320, 320},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AsyncRuntime ownRuntime;
        InMemoryPreferenceValues ownStore;
        if (row.value.isValid()) {
            ownStore.values.insert(kKey, row.value);
        }
        DesktopSplitViewState view(kKey, {}, &ownStore, &ownRuntime);
        blockingWait(view.restore());
        EXPECT_DOUBLE_EQ(view.requestedWidth(), row.requested);
    }
}

TEST_F(SplitViewStateTest, AFailingReadKeepsTheDefault)
{
    store.failReads = true;
    blockingWait(state.restore());
    EXPECT_DOUBLE_EQ(state.requestedWidth(), 360);
}

TEST_F(SplitViewStateTest, ArrowKeysStepBy24AndStopAtTheBoundsYetStayHandled)
{
    const double expected[] = {336, 312, 288, 280, 280};
    for (const double width : expected) {
        EXPECT_TRUE(state.handleKey(Qt::Key_Left));
        EXPECT_DOUBLE_EQ(state.leadingWidth(), width);
    }
    settle();
    EXPECT_EQ(stored(), QVariant(280.0));
    EXPECT_EQ(stored().typeId(), QMetaType::Double);
    EXPECT_TRUE(state.handleKey(Qt::Key_End));
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 480);
    EXPECT_TRUE(state.handleKey(Qt::Key_Right));
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 480);
    EXPECT_TRUE(state.handleKey(Qt::Key_Home));
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 280);
    EXPECT_FALSE(state.handleKey(Qt::Key_Up));
    EXPECT_FALSE(state.handleKey(Qt::Key_Tab));
    EXPECT_TRUE(state.userAdjusted());
}

TEST_F(SplitViewStateTest, ADragMovesTheDividerWithinTheBoundsAndStoresAtTheEnd)
{
    state.beginDrag();
    EXPECT_TRUE(state.dragging());
    state.updateDrag(40);
    state.updateDrag(-10);
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 390);
    settle();
    EXPECT_FALSE(stored().isValid()); // nothing during the drag
    state.updateDrag(500);
    EXPECT_DOUBLE_EQ(state.requestedWidth(), 480);
    state.endDrag();
    settle();
    EXPECT_FALSE(state.dragging());
    EXPECT_EQ(stored(), QVariant(480.0));
}

TEST_F(SplitViewStateTest, ADragStartSnapsAnOutOfBoundsRequestToTheLaidOutWidth)
{
    state.handleKey(Qt::Key_End); // 480
    state.setAvailableWidth(800); // M = 368
    EXPECT_DOUBLE_EQ(state.requestedWidth(), 480);
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 368);
    state.beginDrag();
    EXPECT_DOUBLE_EQ(state.requestedWidth(), 368);
    state.updateDrag(-8);
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 360);
    state.cancelDrag();
    EXPECT_FALSE(state.dragging());
}

TEST_F(SplitViewStateTest, ANarrowWindowHasNoDragAndNoSteps)
{
    state.setAvailableWidth(700);
    EXPECT_FALSE(state.resizable());
    state.beginDrag();
    EXPECT_FALSE(state.dragging());
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 280);
    EXPECT_DOUBLE_EQ(state.trailingWidth(), 408);
    EXPECT_TRUE(state.decreasedValue().isEmpty());
    EXPECT_TRUE(state.increasedValue().isEmpty());
}

TEST_F(SplitViewStateTest, DoubleClickStoresTheDefaultEvenWhenLessIsShown)
{
    state.setAvailableWidth(750); // M = 318
    state.reset();
    settle();
    EXPECT_EQ(stored(), QVariant(360.0));
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 318);
    EXPECT_TRUE(state.userAdjusted());
}

TEST_F(SplitViewStateTest, AccessibilityActionsStepAndDescribeTheWidth)
{
    EXPECT_EQ(state.accessibleValue(), QStringLiteral("360 px"));
    EXPECT_EQ(state.decreasedValue(), QStringLiteral("336 px"));
    EXPECT_EQ(state.increasedValue(), QStringLiteral("384 px"));
    state.increase();
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 384);
    state.decrease();
    state.decrease();
    EXPECT_DOUBLE_EQ(state.leadingWidth(), 336);
    EXPECT_EQ(state.accessibleLabel(), QStringLiteral("Ширина панели разделов"));
}

TEST_F(SplitViewStateTest, TheDividerLineAndFillFollowDragHoverAndFocus)
{
    EXPECT_EQ(state.lineWidth(), 1);
    EXPECT_EQ(state.fillOpacity(), 0);
    state.setHovered(true);
    EXPECT_EQ(state.lineWidth(), 2);
    EXPECT_EQ(state.fillOpacity(), 0.06);
    state.beginDrag();
    EXPECT_EQ(state.fillOpacity(), 0.12);
    state.endDrag();
    state.setHovered(false);
    state.setFocused(true);
    EXPECT_EQ(state.fillOpacity(), 0.06);
    EXPECT_TRUE(state.userAdjusted()); // the drag, not the hover
}

// A store whose read waits until the test lets it go.
class HeldPreferenceValues final : public PreferenceValues {
public:
    QCoro::Task<QVariant> read(QString key) override
    {
        co_await release.wait();
        co_return values.value(key);
    }
    QCoro::Task<void> write(QString key, QVariant value) override
    {
        values.insert(key, value);
        co_return;
    }

    OneShot<void> release;
    QHash<QString, QVariant> values;
};

TEST(DesktopSplitViewState, ADragBeforeTheRestoreLandsWins)
{
    AsyncRuntime runtime;
    HeldPreferenceValues store;
    store.values.insert(kKey, 300.0);
    DesktopSplitViewState view(kKey, {}, &store, &runtime);
    view.setAvailableWidth(1000);
    auto restoring = view.restore();
    view.beginDrag();
    view.updateDrag(20);
    view.endDrag();
    store.release.complete();
    blockingWait(std::move(restoring));
    EXPECT_DOUBLE_EQ(view.leadingWidth(), 380);
}

TEST(DesktopSplitViewState, ARestoreThatOutlivesItsViewDoesNothing)
{
    AsyncRuntime runtime;
    HeldPreferenceValues store;
    store.values.insert(kKey, 300.0);
    auto view = std::make_unique<DesktopSplitViewState>(kKey, SplitViewBounds{}, &store, &runtime);
    auto restoring = view->restore();
    view.reset();
    store.release.complete();
    blockingWait(std::move(restoring));
}

TEST(DesktopSplitViewState, PartKeysFollowTheStorageKey)
{
    using ui_keys::SplitViewPart;
    const struct {
        SplitViewPart part;
        const char* suffix;
    } rows[] = {{SplitViewPart::LeadingPane, "-leading-pane"},
                {SplitViewPart::Divider, "-divider"},
                {SplitViewPart::DividerFocus, "-divider-focus"},
                {SplitViewPart::DividerMouseRegion, "-divider-mouse-region"},
                {SplitViewPart::DividerLine, "-divider-line"},
                {SplitViewPart::TrailingPane, "-trailing-pane"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.suffix);
        EXPECT_EQ(ui_keys::splitView(kKey, row.part), kKey + QString::fromLatin1(row.suffix));
        EXPECT_EQ(UiKeys().splitView(kKey, QString::fromLatin1(row.suffix + 1)), kKey + QString::fromLatin1(row.suffix));
    }
}

} // namespace
} // namespace vesk
