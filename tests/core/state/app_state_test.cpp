#include "core/api/account_bound_tolvane_api.h"
#include "core/api/recommendations/recommendation_client.h"
#include "core/state/app_realtime_events.h"
#include "core/util/async/blocking_wait.h"
#include "tests/core/state/running_task.h"
#include "tests/core/state/state_harness.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::StateHarness;

ShortItem clip(const char* id, const char* repostId = "")
{
    ShortItem::Fields fields;
    fields.id = QString::fromUtf8(id);
    fields.repostId = QString::fromUtf8(repostId);
    return ShortItem(fields);
}

RecommendationEventPayload impression()
{
    return RecommendationEventPayload(RecommendationEventFields{.surface = QStringLiteral("home"),
                                                                .contentKind = QStringLiteral("post"),
                                                                .objectId = QStringLiteral("p1"),
                                                                .eventType = QStringLiteral("impression"),
                                                                .requestId = QStringLiteral("r1")});
}

QStringList ids(const QList<ShortItem>& clips)
{
    QStringList out;
    for (const ShortItem& item : clips) {
        out.append(item.id());
    }
    return out;
}

TEST(AppState, ErrorIgnoresStaleAccountTexts)
{
    StateHarness h;
    struct Row {
        std::optional<QString> set;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {QStringLiteral("TolvaneApiException(500): boom"), QStringLiteral("TolvaneApiException(500): boom")},
        {QStringLiteral("TolvaneApiException(0): stale_auth_context"), QStringLiteral("TolvaneApiException(500): boom")},
        {QStringLiteral("STALE_AUTH_CONTEXT happened"), QStringLiteral("TolvaneApiException(500): boom")},
        {std::nullopt, std::nullopt},
        {QStringLiteral("x Stale_Auth_Context"), std::nullopt},
        {QString(), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.set.value_or(QStringLiteral("<none>")).toStdString());
        h->setError(row.set);
        EXPECT_EQ(h->error(), row.expected);
    }
}

TEST(AppState, ConstructionIsSignedOutAndLoading)
{
    StateHarness h;
    EXPECT_TRUE(h->loading());
    EXPECT_FALSE(h->isAuthenticated());
    EXPECT_EQ(h->authScheme(), QStringLiteral("Token"));
    EXPECT_TRUE(h->user().id().isEmpty());
    EXPECT_EQ(h->themePreference(), AppThemePreference::System);
    EXPECT_FALSE(h->error().has_value());
    // Nothing is read or requested at construction.
    EXPECT_TRUE(h.secure->calls.isEmpty());
    EXPECT_TRUE(h.preferences->values.isEmpty());
    h->setSessionCredentials(QStringLiteral(""), QStringLiteral("Token"), std::nullopt);
    EXPECT_FALSE(h->isAuthenticated());
    h->setSessionCredentials(QStringLiteral(" "), QStringLiteral("Token"), std::nullopt);
    EXPECT_TRUE(h->isAuthenticated());
}

TEST(AppState, EmitRemovesDeletedClipsByIdAndPublicationKey)
{
    StateHarness h;
    AppStateClipLists& lists = h.content->clips;
    lists.shorts = {clip("a"), clip("b"), clip("c", "repost:77"), clip("d")};
    lists.veskShorts = {clip("b"), clip("e")};
    lists.catalogShorts = {clip("x", "k:9")};
    lists.rememberedShorts = {{QStringLiteral("a"), clip("a")}, {QStringLiteral("c"), clip("c", "repost:77")},
                         {QStringLiteral("e"), clip("e")}};
    // Nothing deleted: the lists are left as they are.
    const QList<ShortItem> before = lists.shorts;
    const quint64 revision = lists.shorts.revision();
    h->emit();
    EXPECT_TRUE(lists.shorts.items().isSharedWith(before));
    EXPECT_EQ(lists.shorts.revision(), revision);

    lists.deletedShortIds = {QStringLiteral("b")};
    lists.deletedShortKeys = {QStringLiteral("short-repost:77"), QStringLiteral("short:a"),
                                         QStringLiteral("short-repost:9")};
    QSignalSpy changed(h.state.get(), &AppState::changed);
    h->emit();
    EXPECT_GT(lists.shorts.revision(), revision);
    EXPECT_EQ(ids(lists.shorts), (QStringList{QStringLiteral("d")}));
    EXPECT_EQ(ids(lists.veskShorts), (QStringList{QStringLiteral("e")}));
    EXPECT_TRUE(lists.catalogShorts.isEmpty());
    EXPECT_EQ(lists.rememberedShorts.keys(), (QStringList{QStringLiteral("e")}));
    EXPECT_EQ(changed.count(), 1);
}

TEST(AppState, EmitRunsItsStepsInOrderBeforeNotifying)
{
    StateHarness h;
    QStringList atNotify;
    QObject::connect(h.state.get(), &AppState::changed, [&] { atNotify = h.recorder->calls; });
    h.recorder->calls.clear();
    h->emit();
    EXPECT_EQ(atNotify, (QStringList{QStringLiteral("chat.scheduleChatHistoryPersistence"),
                                     QStringLiteral("content.pruneDeletedPostCopies"),
                                     QStringLiteral("content.applyReportedContentVisibility"),
                                     QStringLiteral("content.scheduleStoryExpiry")}));
}

TEST(AppState, ListenersArmAndCancelTheStoryExpiryTimer)
{
    StateHarness h;
    EXPECT_FALSE(h->hasListeners());
    auto first = QObject::connect(h.state.get(), &AppState::changed, [] {});
    EXPECT_TRUE(test::waitUntil([&] { return h.content->storyExpiryArmed; }));
    auto second = QObject::connect(h.state.get(), &AppState::changed, [] {});
    QObject::disconnect(first);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(20));
    // One listener is left: the timer stays.
    EXPECT_TRUE(h.content->storyExpiryArmed);
    QObject::disconnect(second);
    EXPECT_TRUE(test::waitUntil([&] { return !h.content->storyExpiryArmed; }));
    EXPECT_FALSE(h->hasListeners());
    QObject::connect(h.state.get(), &AppState::changed, [] {});
    EXPECT_TRUE(test::waitUntil([&] { return h.content->storyExpiryArmed; }));
}

TEST(AppState, DisposeRunsItsStepsInOrderAndSilencesEverything)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    RecommendationClient& recommendations = h->recommendationClient();
    test::Running<bool> queued(recommendations.sendEvent(impression()));
    const AppAccountBoundary boundary = h->captureAccountBoundary();
    ASSERT_TRUE(h->isCurrentAccountBoundary(boundary));
    QSignalSpy changed(h.state.get(), &AppState::changed);
    QSignalSpy ended(&h->realtimeEvents(), &AppRealtimeEvents::ended);
    h.recorder->calls.clear();

    h->dispose();
    EXPECT_TRUE(h->isDisposed());
    EXPECT_EQ(h.recorder->calls,
              (QStringList{QStringLiteral("content.cancelStoryExpiry"),
                           QStringLiteral("chat.resetConnectionStatus"), QStringLiteral("chat.stopAllLiveLocations"),
                           QStringLiteral("chat.cancelTypingTimers"), QStringLiteral("chat.cancelCallEndRetryTimer"),
                           QStringLiteral("content.stopNotificationPulse"),
                           QStringLiteral("chat.clearTemporaryChatPlaintext:release")}));
    EXPECT_TRUE(recommendations.isDisposed());
    ASSERT_TRUE(queued.finish());
    EXPECT_FALSE(queued.value());
    EXPECT_TRUE(h->realtimeEvents().isClosed());
    EXPECT_TRUE(h->api()->isClosed());
    EXPECT_FALSE(h->hasListeners());
    EXPECT_FALSE(h->isCurrentAccountBoundary(boundary));
    h->emit();
    h->notifyListeners();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return ended.count() == 1; }));
    // Final: a second call does nothing more.
    h.recorder->calls.clear();
    h->dispose();
    EXPECT_TRUE(h.recorder->calls.isEmpty());
}

TEST(AppState, RealtimeEventsReachEveryListenerInOrder)
{
    StateHarness h;
    QList<qint64> first;
    QList<qint64> second;
    QObject::connect(&h->realtimeEvents(), &AppRealtimeEvents::received,
                     [&](const JsonObject& frame) { first.append(frame.value(u"n").toInt()); });
    QObject::connect(&h->realtimeEvents(), &AppRealtimeEvents::received,
                     [&](const JsonObject& frame) { second.append(frame.value(u"n").toInt()); });
    for (int n = 1; n <= 3; ++n) {
        h->addRealtimeEvent(JsonObject{{QStringLiteral("type"), JsonValue(QStringLiteral("event"))},
                                       {QStringLiteral("n"), JsonValue(n)}});
    }
    // Delivered on a later turn, never inside add.
    EXPECT_TRUE(first.isEmpty());
    h->dispose();
    h->addRealtimeEvent(JsonObject{{QStringLiteral("n"), JsonValue(9)}});
    EXPECT_TRUE(test::waitUntil([&] { return first.size() == 3 && second.size() == 3; }));
    EXPECT_EQ(first, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(second, first);
}

TEST(AppState, BoundaryFollowsTheSessionAndTheUser)
{
    StateHarness h;
    h.signIn(QStringLiteral(" tok "), QStringLiteral("sid"));
    const AppAccountBoundary beforeProfile = h->captureAccountBoundary();
    EXPECT_EQ(beforeProfile.token, QStringLiteral("tok"));
    EXPECT_TRUE(beforeProfile.userId.isEmpty());
    h->setUser(test::userNamed(QStringLiteral("42"), QStringLiteral("ivan")));
    EXPECT_TRUE(h->isCurrentAccountBoundary(beforeProfile));
    const AppAccountBoundary known = h->captureAccountBoundary();
    h->setUser(test::userNamed(QStringLiteral("43"), QStringLiteral("petr")));
    EXPECT_FALSE(h->isCurrentAccountBoundary(known));
    EXPECT_TRUE(h->isCurrentAccountBoundary(beforeProfile));
    EXPECT_EQ(h->accountPrefsKey(u"vesk_saved_vesks_v1"), QStringLiteral("vesk_saved_vesks_v1:id:43"));

    // Signed out with the default scheme: a boundary taken before is stale.
    h.signIn(QStringLiteral("tok"), QString());
    const AppAccountBoundary signedIn = h->captureAccountBoundary();
    h->setSessionCredentials(std::nullopt, QStringLiteral("Token"), std::nullopt);
    EXPECT_FALSE(h->isCurrentAccountBoundary(signedIn));
    EXPECT_FALSE(h->captureAuthenticatedAccountBoundary().has_value());
    EXPECT_EQ(h->accountPrefsSuffix(), QStringLiteral("anonymous"));
}

TEST(AppState, AccountBoundApiRefusesAfterTheAccountChanged)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    auto bound = h->accountApi(h->captureAccountBoundary());
    h.signIn(QStringLiteral("other"), QStringLiteral("sid"), QStringLiteral("42"));
    try {
        (void)blockingWait(bound->getJson(QStringLiteral("/profile/")));
        FAIL() << "a request for the old account went out";
    } catch (const VeskError& error) {
        EXPECT_EQ(error.toString(), QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    }
}

TEST(AppState, EnterRealModeRunsEveryStepInOrderThroughEveryFacet)
{
    StateHarness h;
    h.signIn(QStringLiteral("tok"), QStringLiteral("sid"), QStringLiteral("42"));
    test::Running<bool> queued(h->recommendationClient().sendEvent(impression()));
    EXPECT_EQ(h->recommendationClient().queuedEvents(), 1);
    h->setError(QStringLiteral("old"));
    h.recorder->calls.clear();
    h->enterRealMode();
    // Events of the account left behind are dropped, not sent for the next.
    EXPECT_EQ(h->recommendationClient().queuedEvents(), 0);
    ASSERT_TRUE(queued.finish());
    EXPECT_FALSE(queued.value());
    EXPECT_FALSE(h->recommendationClient().isDisposed());

    QStringList expected;
    for (const AccountResetStep step : kAccountResetSteps) {
        for (const char* facet : {"content", "chat", "vesks", "community"}) {
            expected.append(QString::fromUtf8(facet) + QStringLiteral(".reset:") + test::resetStepName(step));
        }
    }
    EXPECT_EQ(h.recorder->calls, expected);
    EXPECT_FALSE(h->error().has_value());
    EXPECT_TRUE(h->user().id().isEmpty());
    EXPECT_TRUE(h->awaitingInitialProfile());
    EXPECT_FALSE(h->legalAccessBlocked());
    // The session itself is not touched.
    EXPECT_EQ(h->token(), QStringLiteral("tok"));
    EXPECT_EQ(h->sessionId(), QStringLiteral("sid"));

    h->setSessionCredentials(std::nullopt, QStringLiteral("Token"), std::nullopt);
    h->enterRealMode();
    EXPECT_FALSE(h->remoteStatus().initialProfilePending);
}

TEST(AppState, AppearanceIsShownFirstAndWrittenBoth)
{
    StateHarness h;
    QStringList storedAtNotify;
    QObject::connect(h.state.get(), &AppState::changed, [&] { storedAtNotify = h.preferences->keys(); });
    blockingWait(h->updateThemePreference(AppThemePreference::System));
    EXPECT_TRUE(storedAtNotify.isEmpty());
    EXPECT_TRUE(h->themeChoiceCompleted());
    EXPECT_EQ(h.preferences->getString(QStringLiteral("vesk_theme_preference_v1")), QStringLiteral("system"));
    EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_theme_choice_completed_v1")), true);

    blockingWait(h->updateAccessibility(true, std::nullopt));
    EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_accessibility_large_text_v1")), true);
    EXPECT_EQ(h.preferences->getBool(QStringLiteral("vesk_accessibility_reduce_motion_v1")), false);
    blockingWait(h->updateAccessibility(std::nullopt, true));
    EXPECT_TRUE(h->largeText());
    EXPECT_TRUE(h->reduceMotion());

    // A failed write leaves the state changed for this run.
    h.preferences->failWrites = true;
    blockingWait(h->updateThemePreference(AppThemePreference::Dark));
    EXPECT_EQ(h->themePreference(), AppThemePreference::Dark);
    EXPECT_EQ(h.preferences->getString(QStringLiteral("vesk_theme_preference_v1")), QStringLiteral("system"));
}

TEST(AppState, StoredThemeTableAndPreferenceDefaults)
{
    struct Row {
        std::optional<QString> stored;
        AppThemePreference expected;
    };
    const Row rows[] = {
        {QStringLiteral(" DARK "), AppThemePreference::Dark}, {QStringLiteral("light"), AppThemePreference::Light},
        {QStringLiteral("system"), AppThemePreference::System}, {QStringLiteral("sepia"), AppThemePreference::System},
        {std::nullopt, AppThemePreference::System},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(appThemePreferenceFromStorage(row.stored), row.expected);
    }
    InMemoryPreferencesStore preferences;
    EXPECT_EQ(AppAppearancePreferences::fromPreferences(preferences), AppAppearancePreferences{});
    preferences.setString(QStringLiteral("vesk_theme_preference_v1"), QStringLiteral("Light"));
    preferences.setBool(QStringLiteral("vesk_accessibility_reduce_motion_v1"), true);
    // Stored with another type: the default.
    preferences.setString(QStringLiteral("vesk_theme_choice_completed_v1"), QStringLiteral("true"));
    const AppAppearancePreferences read = AppAppearancePreferences::fromPreferences(preferences);
    EXPECT_EQ(read.themePreference, AppThemePreference::Light);
    EXPECT_FALSE(read.themeChoiceCompleted);
    EXPECT_TRUE(read.reduceMotion);
    EXPECT_FALSE(read.largeText);
}

TEST(AppState, ThemePromptWaitsForTheSessionTheLoadAndTheLock)
{
    StateHarness h;
    EXPECT_FALSE(h->shouldPromptThemeChoice());
    h.signIn(QStringLiteral("tok"));
    // Still loading.
    EXPECT_FALSE(h->shouldPromptThemeChoice());
    h.secure->values.insert(QStringLiteral("tolvane_token"), QStringLiteral("tok"));
    h->setUpdateRequired(true); // no refresh: nothing goes out in this test
    blockingWait(h->load());
    EXPECT_TRUE(h->isAuthenticated());
    EXPECT_FALSE(h->loading());
    EXPECT_TRUE(h->shouldPromptThemeChoice());
    h->passcode().locked = true;
    EXPECT_FALSE(h->shouldPromptThemeChoice());
    h->passcode().locked = false;
    EXPECT_TRUE(h->shouldPromptThemeChoice());
    blockingWait(h->updateThemePreference(AppThemePreference::Light));
    EXPECT_FALSE(h->shouldPromptThemeChoice());
}

} // namespace
} // namespace vesk
