#include "features/shell/floating_nav_geometry.h"
#include "features/shell/shell_keys.h"
#include "features/shell/shell_sections.h"
#include "features/shell/tolvane_shell_state.h"
#include "shared/layout/tolvane_adaptive_metrics.h"
#include "core/json/json_parser.h"
#include "tests/core/state/state_harness.h"

#include "core/util/async/blocking_wait.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(TolvaneShellState, StartsOnTheFeedWithAHistoryOfIt)
{
    const TolvaneShellState shell;
    EXPECT_EQ(shell.selectedIndex(), kFeedSection);
    EXPECT_EQ(shell.history(), QList<int>{0});
    EXPECT_TRUE(shell.clipsOverlayVisible());
    EXPECT_TRUE(shell.canPop());
}

TEST(TolvaneShellState, ThirteenSwitchesKeepTheLastTwelveVisitsAndBackWalksThem)
{
    TolvaneShellState shell;
    const int visits[] = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3};
    for (const int index : visits) {
        shell.selectTab(index);
    }
    EXPECT_EQ(shell.history(), (QList<int>{2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3}));
    const QList<int> expectedBack{2, 1, 0, 4, 3, 2, 1, 0, 4, 3, 2};
    for (const int expected : expectedBack) {
        SCOPED_TRACE(expected);
        // Back in the feed is passed on; walk past it with the state itself.
        shell.returnToPreviousTab();
        EXPECT_EQ(shell.selectedIndex(), expected);
    }
    // The oldest kept entry stays.
    shell.returnToPreviousTab();
    EXPECT_EQ(shell.selectedIndex(), 2);
    EXPECT_EQ(shell.history(), QList<int>{2});
}

TEST(TolvaneShellState, BackInTheFeedIsPassedOnAndElsewhereReturnsToThePreviousSection)
{
    TolvaneShellState shell;
    EXPECT_FALSE(shell.handleBack());
    shell.selectTab(kCatalogSection);
    shell.selectTab(kClipsSection);
    EXPECT_FALSE(shell.canPop());
    EXPECT_TRUE(shell.handleBack());
    EXPECT_EQ(shell.selectedIndex(), kCatalogSection);
    EXPECT_TRUE(shell.handleBack());
    EXPECT_EQ(shell.selectedIndex(), kFeedSection);
    EXPECT_FALSE(shell.handleBack());
}

TEST(TolvaneShellState, SelectingTheSelectedFeedScrollsItToTheStartWhenAttached)
{
    TolvaneShellState shell;
    QSignalSpy scroll(&shell, &TolvaneShellState::scrollFeedToStart);
    QSignalSpy changed(&shell, &TolvaneShellState::changed);
    shell.selectTab(kFeedSection);
    EXPECT_EQ(scroll.count(), 0); // nothing attached
    shell.setFeedScrollAttached(true);
    changed.clear();
    shell.selectTab(kFeedSection);
    EXPECT_EQ(scroll.count(), 1);
    EXPECT_EQ(changed.count(), 0); // no rebuild, no history entry
    EXPECT_EQ(shell.history(), QList<int>{0});
    shell.selectTab(kCatalogSection);
    shell.selectTab(kCatalogSection);
    EXPECT_EQ(scroll.count(), 1); // only the feed scrolls
}

TEST(TolvaneShellState, OutOfRangeSelectionsAreIgnored)
{
    TolvaneShellState shell;
    shell.selectTab(5);
    shell.selectTab(-1);
    EXPECT_EQ(shell.selectedIndex(), 0);
    EXPECT_EQ(shell.history(), QList<int>{0});
}

TEST(TolvaneShellState, ShortcutsWorkOnlyOnTheDesktopLayout)
{
    struct Row {
        double width;
        bool bound;
    };
    const Row rows[] = {{839.9, false}, {600, false}, {840, true}, {1320, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        TolvaneShellState shell;
        shell.setWindowWidth(row.width);
        EXPECT_EQ(shell.shortcutsEnabled(), row.bound);
        EXPECT_EQ(shell.handleShortcut(kClipsSection), row.bound);
        EXPECT_EQ(shell.selectedIndex(), row.bound ? kClipsSection : kFeedSection);
    }
}

// Feeds a run of scroll deltas to the feed, from position start.
void scrollFeed(TolvaneShellState& shell, double& position, std::initializer_list<double> deltas)
{
    for (const double delta : deltas) {
        position += delta;
        shell.onNavigationScroll(shell.selectedIndex(), 0, true, delta, position, 0);
    }
}

TEST(TolvaneShellState, TheNavigationTurnsCompactAfterTwelvePixelsDownInOneRun)
{
    TolvaneShellState shell;
    double position = 200;
    scrollFeed(shell, position, {5, 5});
    EXPECT_FALSE(shell.compactNavigation()); // 10 px
    scrollFeed(shell, position, {2});
    EXPECT_FALSE(shell.compactNavigation()); // 12 px: not yet more than 12
    scrollFeed(shell, position, {1});
    EXPECT_TRUE(shell.compactNavigation()); // 13 px
    scrollFeed(shell, position, {-4, -4});
    EXPECT_TRUE(shell.compactNavigation()); // 8 px up: not yet below -8
    scrollFeed(shell, position, {-1});
    EXPECT_FALSE(shell.compactNavigation()); // 9 px up
}

TEST(TolvaneShellState, ReachingTheTopAlwaysRestoresTheFullNavigation)
{
    TolvaneShellState shell;
    double position = 0;
    scrollFeed(shell, position, {20});
    EXPECT_TRUE(shell.compactNavigation());
    scrollFeed(shell, position, {-19});
    EXPECT_FALSE(shell.compactNavigation()); // position 1: within 1 px of the start
}

TEST(TolvaneShellState, OnlyTheSelectedFeedOrCatalogsOwnVerticalScrollCounts)
{
    TolvaneShellState shell;
    EXPECT_FALSE(shell.onNavigationScroll(0, 1, true, 50, 50, 0)); // nested
    EXPECT_FALSE(shell.onNavigationScroll(0, 0, false, 50, 50, 0)); // horizontal
    EXPECT_FALSE(shell.onNavigationScroll(1, 0, true, 50, 50, 0)); // another section
    EXPECT_FALSE(shell.onNavigationScroll(0, 0, true, 0, 50, 0)); // no movement
    EXPECT_FALSE(shell.compactNavigation());
    // Never handled, even when it changes something.
    EXPECT_FALSE(shell.onNavigationScroll(0, 0, true, 50, 50, 0));
    EXPECT_TRUE(shell.compactNavigation());

    shell.selectTab(kChatsSection);
    EXPECT_FALSE(shell.onNavigationScroll(kChatsSection, 0, true, 50, 100, 0));
    EXPECT_FALSE(shell.compactNavigation());
    shell.selectTab(kCatalogSection);
    EXPECT_EQ(shell.scrollRun(), 0); // a switch restarts the run
    shell.onNavigationScroll(kCatalogSection, 0, true, 13, 100, 0);
    EXPECT_TRUE(shell.compactNavigation());
    shell.selectTab(kFeedSection);
    EXPECT_TRUE(shell.compactNavigation()); // each section keeps its flag
    EXPECT_TRUE(shell.sectionCompact(kCatalogSection));
}

TEST(TolvaneShellState, ClipsAreAlwaysCompactAndFollowTheOverlayOnlyWithClipsPresent)
{
    TolvaneShellState shell;
    shell.selectTab(kClipsSection);
    EXPECT_TRUE(shell.compactNavigation());
    // Empty clips feed: always shown.
    shell.setClipsOverlayVisible(false);
    EXPECT_FALSE(shell.immersiveClips());
    EXPECT_TRUE(shell.navigationShown());
    shell.setClipsFeedEmpty(false);
    EXPECT_TRUE(shell.immersiveClips());
    EXPECT_FALSE(shell.navigationShown());
    // Selecting clips again shows it.
    shell.selectTab(kClipsSection);
    EXPECT_TRUE(shell.navigationShown());
    shell.selectTab(kProfileSection);
    EXPECT_FALSE(shell.compactNavigation());
}

TEST(TolvaneShellState, TheChatBadgeCountsUnreadAndMarkedThreads)
{
    EXPECT_EQ(shellChatBadge({{2, false}, {0, false}, {0, true}}), 3);
    EXPECT_EQ(shellChatBadge({{4, true}}), 4);
    EXPECT_EQ(shellChatBadge({}), 0);
    const struct {
        int count;
        const char* text;
    } rows[] = {{0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {1500, "99+"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        TolvaneShellState shell;
        shell.setChatBadge(row.count);
        EXPECT_EQ(shell.chatBadgeText(), QString::fromLatin1(row.text));
    }
    TolvaneShellState shell;
    shell.setChatThreads({{2, false}, {0, true}});
    EXPECT_EQ(shell.navButtonLabel(kChatsSection), QStringLiteral("Чаты, непрочитанных: 3"));
    EXPECT_EQ(shell.navButtonLabel(kFeedSection), QStringLiteral("Лента"));
    shell.setChatBadge(0);
    EXPECT_EQ(shell.navButtonLabel(kChatsSection), QStringLiteral("Чаты"));
}

TEST(TolvaneShellState, SectionsCarryTheirLabelsAndDesktopFrames)
{
    const QList<ShellSection>& sections = shellSections();
    ASSERT_EQ(sections.size(), kShellSectionCount);
    const struct {
        const char* label;
        double maxWidth;
        double bottomPadding;
    } rows[] = {{"Лента", 760, 0}, {"Каталог", 960, 0}, {"Чаты", 1320, 86}, {"Клипы", 620, 0}, {"Профиль", 760, 0}};
    for (int i = 0; i < kShellSectionCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sections[i].label, QString::fromUtf8(rows[i].label));
        EXPECT_EQ(sections[i].maxWidth, rows[i].maxWidth);
        EXPECT_EQ(sections[i].bottomPadding, rows[i].bottomPadding);
        EXPECT_EQ(sections[i].background.has_value(), i == kClipsSection);
    }
    EXPECT_EQ(sections[kClipsSection].background->rgba(), 0xFF050608u);
}

TEST(FloatingNavGeometry, SizesFollowTheCompactFlagAndTheMetrics)
{
    const TolvaneAdaptiveMetrics wide = TolvaneAdaptiveMetrics::fromWidth(1320, true);
    const FloatingNavGeometry full = floatingNavGeometry(1320, wide, false, false, true);
    EXPECT_NEAR(full.height, 73.92, 1e-9);
    EXPECT_EQ(full.width, 500);
    EXPECT_EQ(full.x, 410);
    EXPECT_EQ(full.insetBottom, 14);
    EXPECT_NEAR(full.buttonHeight, 58, 1e-9);
    EXPECT_NEAR(full.iconSize, 30, 1e-9);
    EXPECT_EQ(full.miniPlayerBottom, 92);

    const FloatingNavGeometry compact = floatingNavGeometry(1320, wide, true, false, true);
    EXPECT_EQ(compact.height, 54);
    EXPECT_EQ(compact.width, 340);
    EXPECT_EQ(compact.buttonHeight, 44);
    EXPECT_EQ(compact.iconSize, 24);
    EXPECT_EQ(compact.paddingHorizontal, 5);
    EXPECT_EQ(compact.miniPlayerBottom, 80);

    const TolvaneAdaptiveMetrics phone = TolvaneAdaptiveMetrics::fromWidth(380, true);
    const FloatingNavGeometry narrow = floatingNavGeometry(380, phone, true, false, true);
    EXPECT_NEAR(narrow.width, 0.84 * 380, 1e-9);
    const FloatingNavGeometry narrowFull = floatingNavGeometry(380, phone, false, false, true);
    EXPECT_EQ(narrowFull.width, 380 - 2 * 16); // the room between the insets
    EXPECT_EQ(narrowFull.height, 66);

    const FloatingNavGeometry clips = floatingNavGeometry(1320, wide, true, true, false);
    EXPECT_EQ(clips.insetBottom, 12);
    EXPECT_EQ(clips.x, 62 + (1320 - 62 - 14 - 340) / 2.0);
    EXPECT_EQ(clips.miniPlayerBottom, 14);
}

TEST(TolvaneShellState, TheBarIsImmersiveOnClipsOrADarkPalette)
{
    TolvaneShellState shell;
    EXPECT_FALSE(shell.navImmersiveStyle());
    EXPECT_EQ(shell.navBarColor().alpha(), 219); // glass at 0.86
    EXPECT_EQ(shell.navIconColor(true).rgba(), 0xFF5262F5u);
    shell.setPaletteDark(true);
    EXPECT_TRUE(shell.navImmersiveStyle());
    EXPECT_EQ(shell.navBarColor(), QColor(7, 10, 16, 163));
    EXPECT_EQ(shell.navIconColor(true).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(shell.navIconColor(false).alpha(), 199);
    EXPECT_EQ(shell.badgeBorderColor().rgba(), 0xFF11131Au);
}

TEST(ShellKeys, NameTheNavigationAndEachSection)
{
    EXPECT_EQ(QString::fromUtf16(shell_keys::kFloatingNavigation), QStringLiteral("shell-floating-navigation"));
    EXPECT_EQ(shell_keys::navButton(kChatsSection), QStringLiteral("shell-nav-chats"));
    EXPECT_EQ(shell_keys::section(kClipsSection), QStringLiteral("shell-section-clips"));
    const ShellKeys keys;
    EXPECT_EQ(keys.navButton(0), QStringLiteral("shell-nav-feed"));
}

ChatThread threadWith(const QString& id, qint64 unread, bool markedUnread = false)
{
    ChatThread::Fields fields;
    fields.id = id;
    fields.unread = unread;
    fields.markedUnread = markedUnread;
    return ChatThread(std::move(fields));
}

TEST(TolvaneShellStateFromTheState, TheBadgeAndTheClipsModeFollowEveryNotification)
{
    test::StateHarness h;
    TolvaneShellState shell;
    shell.setAppState(h.state.get());
    EXPECT_EQ(shell.chatBadge(), 0);
    EXPECT_TRUE(shell.clipsFeedEmpty());

    h.chat->threads = {threadWith(QStringLiteral("a"), 60), threadWith(QStringLiteral("b"), 40)};
    h->emit();
    EXPECT_EQ(shell.chatBadge(), 100);
    EXPECT_EQ(shell.chatBadgeText(), QStringLiteral("99+"));
    EXPECT_EQ(shell.navButtonLabel(kChatsSection), QStringLiteral("Чаты, непрочитанных: 100"));
    h.chat->threads = {threadWith(QStringLiteral("a"), 2), threadWith(QStringLiteral("b"), 0), threadWith(QStringLiteral("c"), 0, true)};
    h->emit();
    EXPECT_EQ(shell.chatBadgeText(), QStringLiteral("3"));

    shell.selectTab(kClipsSection);
    EXPECT_FALSE(shell.immersiveClips()) << "an empty clips feed";
    h.content->clips.shorts = {ShortItem::fromJson(parseJson(QByteArrayLiteral(R"({"id":"c1"})")).toObject())};
    h->emit();
    EXPECT_TRUE(shell.immersiveClips());
    shell.setClipsOverlayVisible(false);
    EXPECT_FALSE(shell.navigationShown());
}

TEST(TolvaneShellStateFromTheState, GuardsTheStatesItCanMeetUnderIt)
{
    struct Row {
        const char* name;
        bool loading;
        bool token;
        bool secureStorageUnavailable;
        ShellGuard guard;
        const char16_t* guardName;
    };
    const Row rows[] = {
        {"loading", true, true, false, ShellGuard::Loading, u"loading"},
        {"unreadable saved session", false, false, true, ShellGuard::SessionUnreadable, u"session-unreadable"},
        {"no session", false, false, false, ShellGuard::SignedOut, u"signed-out"},
        {"signed in", false, true, false, ShellGuard::None, u""},
        // A session set wins over an earlier failed read.
        {"signed in after a failed read", false, true, true, ShellGuard::None, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::StateHarness h;
        TolvaneShellState shell;
        shell.setAppState(h.state.get());
        if (row.secureStorageUnavailable) {
            h.secure->failReads = true;
            h->setUpdateRequired(true);
            blockingWait(h->load());
            h.secure->failReads = false;
        } else if (!row.loading) {
            h->setUpdateRequired(true);
            blockingWait(h->load());
        }
        if (row.token) {
            h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("1"));
        }
        h->emit();
        EXPECT_EQ(h->loading(), row.loading);
        EXPECT_EQ(shell.guard(), row.guard);
        EXPECT_EQ(shell.guardName(), QString::fromUtf16(row.guardName));
    }
}

TEST(TolvaneShellStateFromTheState, RetryReadsTheSavedSessionAgain)
{
    test::StateHarness h;
    TolvaneShellState shell;
    shell.setAppState(h.state.get());
    h.secure->failReads = true;
    h->setUpdateRequired(true);
    blockingWait(h->load());
    ASSERT_EQ(shell.guard(), ShellGuard::SessionUnreadable);
    h.secure->failReads = false;
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    shell.retrySecureSession();
    ASSERT_TRUE(test::waitUntil([&] { return h->token() == QStringLiteral("tok") && !h->loading(); }));
    EXPECT_EQ(shell.guard(), ShellGuard::None);
}

} // namespace
} // namespace vesk
