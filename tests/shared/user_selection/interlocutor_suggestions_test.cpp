// Suggestions against the people search over the fake service: the 320 ms
// pause, the generation and account guards, merging and exclusion, and the
// sheet's result.
#include "core/state/people/people_search.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "shared/testing/fake_ui_host.h"
#include "shared/user_selection/interlocutor_suggestions_state.h"
#include "shared/user_selection/people_suggestion_source.h"
#include "shared/user_selection/user_selection_rows.h"
#include "shared/user_selection/user_selection_sheet.h"
#include "tests/core/state/people/people_fixture.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

namespace vesk::test {
namespace {

// The suggestions' source over the fixture's people parts, as the state's
// own adapter is over AppState.
class FixtureSuggestions final : public PeopleSuggestionSource {
public:
    FixtureSuggestions(FakeStateHost& host, PeopleSearch& search, AppStateChat& chat)
        : m_host(host), m_search(search), m_chat(chat)
    {
    }

    [[nodiscard]] AppAccountBoundary captureAccountBoundary() const override { return m_host.captureAccountBoundary(); }
    [[nodiscard]] bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const override
    {
        return m_host.isCurrentAccountBoundary(boundary);
    }
    [[nodiscard]] QCoro::Task<QList<TolvaneUser>> searchUsers(QString query, int limit) override
    {
        QCoro::Task<QList<TolvaneUser>> search = m_search.searchUsers(std::move(query), limit);
        co_return co_await std::move(search);
    }
    [[nodiscard]] QList<TolvaneUser> searchKnownUsers(const QString& key) const override
    {
        return m_search.searchKnownUsers(key);
    }
    [[nodiscard]] QList<TolvaneUser> chatInterlocutors() const override
    {
        return m_chat.chatInterlocutors(m_search.searchableKnownUsers());
    }

private:
    FakeStateHost& m_host;
    PeopleSearch& m_search;
    AppStateChat& m_chat;
};

const QString kDiscover = QStringLiteral("/api/social/discover/");

QStringList usernamesOf(const QList<TolvaneUser>& users)
{
    QStringList names;
    for (const TolvaneUser& user : users) {
        names.append(user.username());
    }
    return names;
}

class SuggestionsTest : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        people.rememberDiscoveredUser(makeUser(QStringLiteral("11"), QStringLiteral("anna"), QStringLiteral("Анна")));
        people.rememberDiscoveredUser(makeUser(QStringLiteral("12"), QStringLiteral("boris"), QStringLiteral("Борис")));
        people.rememberDiscoveredUser(makeUser(QStringLiteral("13"), QStringLiteral("annette"), QStringLiteral("Annette")));
    }

    // The service's search answers these people for every query.
    void serviceFinds(const char* rows)
    {
        service.on("GET", kDiscover, ScriptedResponse::json(200, QByteArray(R"({"results":[)") + rows + "]}"));
    }

    [[nodiscard]] int searches() const { return requestsTo(kDiscover); }
    // Lets the debounce fire and the search answer.
    void settle(InterlocutorSuggestionsState& state, int expectedRequests)
    {
        clock.advance(InterlocutorSuggestionsState::kDebounceMicros);
        ASSERT_TRUE(waitUntil([&] { return searches() >= expectedRequests; }, std::chrono::seconds(10)));
        QSignalSpy changed(&state, &InterlocutorSuggestionsState::peopleChanged);
        ASSERT_TRUE(changed.wait(5000));
    }

    PeopleSearch search{host, people, contacts, vesks};
    FixtureSuggestions source{host, search, chat};
    FakeClock clock;
    FakeTimerSource timers{clock};
    AsyncRuntime runtime;
};

TEST_F(SuggestionsTest, OneCharacterShowsLocalMatchesAndAsksNothing)
{
    InterlocutorSuggestionsState state(source, timers, runtime);
    state.setQuery(QStringLiteral("a"));
    EXPECT_EQ(usernamesOf(state.shownPeople()), QStringList({QStringLiteral("anna"), QStringLiteral("annette")}));
    clock.advance(2'000'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(searches(), 0);
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(SuggestionsTest, KeysWithinThePauseSendOneRequestForTheLastText)
{
    serviceFinds(R"({"id":"21","username":"annabel","name":"Annabel"})");
    InterlocutorSuggestionsState state(source, timers, runtime);
    state.setQuery(QStringLiteral("a"));
    state.setQuery(QStringLiteral("an"));
    clock.advance(200'000);
    state.setQuery(QStringLiteral("ann"));
    clock.advance(300'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(searches(), 0);
    // Local matches appear before the service answers.
    EXPECT_EQ(usernamesOf(state.shownPeople()), QStringList({QStringLiteral("anna"), QStringLiteral("annette")}));
    settle(state, 1);
    ASSERT_EQ(searches(), 1);
    EXPECT_EQ(service.requestsTo(kDiscover)[0].query.queryItemValue(QStringLiteral("q")), QStringLiteral("ann"));
    EXPECT_EQ(service.requestsTo(kDiscover)[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("40"));
    EXPECT_TRUE(usernamesOf(state.shownPeople()).contains(QStringLiteral("annabel")));
}

TEST_F(SuggestionsTest, APersonFoundLocallyAndRemotelyIsListedOnceAtItsLocalPlace)
{
    serviceFinds(R"({"id":"21","username":"annabel","name":"Annabel"},{"id":"11","username":"anna","name":"Анна"})");
    InterlocutorSuggestionsState state(source, timers, runtime);
    state.setQuery(QStringLiteral("@An"));
    settle(state, 1);
    const QStringList shown = usernamesOf(state.shownPeople());
    EXPECT_EQ(shown.count(QStringLiteral("anna")), 1);
    EXPECT_EQ(shown.first(), QStringLiteral("anna"));
    EXPECT_EQ(shown.indexOf(QStringLiteral("anna")), 0);
    EXPECT_GT(shown.indexOf(QStringLiteral("annabel")), shown.indexOf(QStringLiteral("annette")));
}

TEST_F(SuggestionsTest, OnlyAtSignsListTheInterlocutorsAndTheSearchTheyStartFindsNobody)
{
    InterlocutorSuggestionsState state(source, timers, runtime);
    state.setQuery(QStringLiteral("@@"));
    // The known people, sorted by the name shown.
    EXPECT_EQ(usernamesOf(state.shownPeople()),
              QStringList({QStringLiteral("annette"), QStringLiteral("anna"), QStringLiteral("boris")}));
    clock.advance(InterlocutorSuggestionsState::kDebounceMicros);
    QCoreApplication::processEvents();
    // The search trims the "@" away and sends nothing for an empty query.
    EXPECT_EQ(searches(), 0);
    EXPECT_EQ(state.shownPeople().size(), 3);
}

TEST_F(SuggestionsTest, ExcludedPeopleMatchByIdOrByCaseBlindUsername)
{
    struct Row {
        const char* name;
        TolvaneUser excluded;
        QStringList shown;
    };
    const Row rows[] = {
        {"by id", makeUser(QStringLiteral("11"), QStringLiteral("someone")), {QStringLiteral("annette"), QStringLiteral("boris")}},
        {"by username", makeUser(QString(), QStringLiteral("BORIS")), {QStringLiteral("annette"), QStringLiteral("anna")}},
        {"neither", makeUser(QStringLiteral("99"), QStringLiteral("zed")),
         {QStringLiteral("annette"), QStringLiteral("anna"), QStringLiteral("boris")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InterlocutorSuggestionsState state(source, timers, runtime);
        state.setExcluded({row.excluded});
        EXPECT_EQ(usernamesOf(state.shownPeople()), row.shown);
    }
}

TEST_F(SuggestionsTest, AnAccountSwitchDropsTheRemoteResultsAndTheLateAnswer)
{
    serviceFinds(R"({"id":"21","username":"annabel","name":"Annabel"})");
    InterlocutorSuggestionsState state(source, timers, runtime);
    state.setQuery(QStringLiteral("ann"));
    settle(state, 1);
    ASSERT_FALSE(state.remoteResults().isEmpty());
    const qint64 before = state.generation();

    // The state forgets the account's known people on a switch, as here.
    host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other")));
    people.reset();
    Q_EMIT source.changed();
    EXPECT_TRUE(state.remoteResults().isEmpty());
    EXPECT_GT(state.generation(), before);
    EXPECT_FALSE(usernamesOf(state.shownPeople()).contains(QStringLiteral("annabel")));

    // A search under way when the account changes is dropped.
    service.on("GET", kDiscover,
               ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[{"id":"31","username":"annika"}]})")));
    state.setQuery(QStringLiteral("anni"));
    clock.advance(InterlocutorSuggestionsState::kDebounceMicros);
    ASSERT_TRUE(waitUntil([&] { return searches() >= 2; }, std::chrono::seconds(10)));
    host.signIn(QStringLiteral("token-c"), makeUser(QStringLiteral("9"), QStringLiteral("third")));
    Q_EMIT source.changed();
    service.releaseHeld();
    QTest::qWait(200);
    EXPECT_TRUE(state.remoteResults().isEmpty());
}

TEST_F(SuggestionsTest, ATenThousandCharacterQuerySendsNothingAndShowsLocalMatches)
{
    InterlocutorSuggestionsState state(source, timers, runtime);
    state.setQuery(QString(10000, u'a'));
    clock.advance(InterlocutorSuggestionsState::kDebounceMicros);
    QTest::qWait(100);
    EXPECT_EQ(searches(), 0);
    EXPECT_TRUE(state.shownPeople().isEmpty());
}

TEST_F(SuggestionsTest, RowsIgnoreTapsUnlessSelectable)
{
    InterlocutorSuggestionsState state(source, timers, runtime);
    QSignalSpy chosen(&state, &InterlocutorSuggestionsState::userSelected);
    state.setSelectable(false);
    state.choose(0);
    EXPECT_EQ(chosen.count(), 0);
    state.setSelectable(true);
    state.choose(0);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].value<TolvaneUser>().username(), QStringLiteral("annette"));
    state.choose(7);
    EXPECT_EQ(chosen.count(), 1);
}

TEST(UserSelectionList, HeightIsEightyNinePerPersonUpTo320)
{
    const std::pair<qsizetype, double> rows[] = {{0, 0}, {1, 89}, {2, 178}, {3, 267}, {4, 320}, {5, 320}, {40, 320}};
    for (const auto& [people, height] : rows) {
        EXPECT_EQ(userSelectionListHeight(people), height) << people;
    }
}

TEST_F(SuggestionsTest, TheSheetCompletesWithThePersonOnlyWhileTheAccountHolds)
{
    FakeUiHost ui;
    TolvaneUser chosenPerson = makeUser(QStringLiteral("12"), QStringLiteral("boris"), QStringLiteral("Борис"));
    {
        TaskProbe<std::optional<TolvaneUser>> picked(
            showUserSelection(ui, source, QStringLiteral("Добавить участника"), {chosenPerson}));
        ASSERT_EQ(ui.openRoutes().size(), 1);
        const RouteRequest* request = ui.request(ui.top());
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->kind, RouteKind::Sheet);
        EXPECT_EQ(request->properties.value(QStringLiteral("title")).toString(), QStringLiteral("Добавить участника"));
        EXPECT_EQ(request->properties.value(QStringLiteral("excluded")).toList().size(), 1);
        ui.answer(ui.top(), userSelectionRow(makeUser(QStringLiteral("11"), QStringLiteral("anna"))));
        ASSERT_TRUE(picked.wait());
        ASSERT_TRUE(picked.value().has_value());
        EXPECT_EQ(picked.value()->username(), QStringLiteral("anna"));
    }
    {
        TaskProbe<std::optional<TolvaneUser>> cancelled(showUserSelection(ui, source, QStringLiteral("Выбор")));
        ui.answer(ui.top(), QVariant());
        ASSERT_TRUE(cancelled.wait());
        EXPECT_FALSE(cancelled.value().has_value());
    }
    {
        TaskProbe<std::optional<TolvaneUser>> switched(showUserSelection(ui, source, QStringLiteral("Выбор")));
        host.signOut();
        ui.answer(ui.top(), userSelectionRow(makeUser(QStringLiteral("11"), QStringLiteral("anna"))));
        ASSERT_TRUE(switched.wait());
        EXPECT_FALSE(switched.value().has_value());
    }
}

} // namespace
} // namespace vesk::test
