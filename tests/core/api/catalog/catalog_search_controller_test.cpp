#include "core/api/catalog/catalog_search_controller.h"
#include "core/api/tolvane_api_exception.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vesk {
namespace {

// One call of the search operation; the test answers it when it wants.
struct SearchCall {
    QString query;
    QString scope;
    std::optional<QString> cursor;
    OneShot<CatalogSearchPage> answer;
};

CatalogSearchPage usersPage(const QStringList& ids, std::optional<QString> next = {}, bool more = false,
                            const QString& name = {})
{
    CatalogSearchPage page;
    for (const QString& id : ids) {
        page.results.append(TolvaneUser::fromJson(
            JsonObject{{QStringLiteral("id"), id}, {QStringLiteral("username"), name.isEmpty() ? id : name}}));
    }
    page.nextCursor = std::move(next);
    page.hasMore = more;
    return page;
}

QStringList idsOf(const CatalogSearchSource& source)
{
    QStringList ids;
    for (const CatalogSearchRecord& record : source.results) {
        ids.append(catalogSearchRecordId(record));
    }
    return ids;
}

class CatalogSearchTest : public ::testing::Test {
protected:
    CatalogSearchTest()
        : controller([this] { return identity; },
                     [this](QString query, QString scope, std::optional<QString> cursor) {
                         SearchCall call{query, scope, cursor, OneShot<CatalogSearchPage>()};
                         calls.append(call);
                         return call.answer.wait();
                     },
                     timers)
    {
    }

    // Answers what the test left open, so no load is left waiting.
    ~CatalogSearchTest() override
    {
        for (SearchCall& call : calls) {
            call.answer.fail(std::make_exception_ptr(TolvaneApiException(0, QStringLiteral("network_error"))));
        }
    }

    QList<SearchCall> callsFor(const QString& scope) const
    {
        QList<SearchCall> found;
        for (const SearchCall& call : calls) {
            if (call.scope == scope) {
                found.append(call);
            }
        }
        return found;
    }

    void debounce() { clock.advance(CatalogSearchController::kDebounceMicros); }

    [[nodiscard]] const CatalogSearchSource& users() const { return *controller.source(QStringLiteral("users")); }

    FakeClock clock;
    FakeTimerSource timers{clock};
    QString identity = QStringLiteral("account-1");
    QList<SearchCall> calls;
    CatalogSearchController controller;
};

TEST_F(CatalogSearchTest, TypingWithinTheDebounceSendsOneSetForTheFinalText)
{
    for (const QString& text : {QStringLiteral("к"), QStringLiteral("ко"), QStringLiteral("кош"), QStringLiteral("кошк")}) {
        controller.update(text);
        clock.advance(100'000);
    }
    EXPECT_TRUE(calls.isEmpty());
    clock.advance(280'000);
    ASSERT_EQ(calls.size(), 5);
    QStringList scopes;
    for (const SearchCall& call : calls) {
        EXPECT_EQ(call.query, QStringLiteral("кошк"));
        EXPECT_FALSE(call.cursor.has_value());
        scopes.append(call.scope);
    }
    EXPECT_EQ(scopes, catalogSearchScopes());
    EXPECT_TRUE(users().loading);
}

TEST_F(CatalogSearchTest, QueryLengthsAndSignedOut)
{
    const auto searchedFor = [this](const QString& text) {
        const qsizetype before = calls.size();
        controller.update(text);
        debounce();
        return calls.size() - before;
    };
    EXPECT_EQ(searchedFor(QStringLiteral("a")), 0);
    EXPECT_EQ(searchedFor(QString(121, u'q')), 0);
    EXPECT_EQ(searchedFor(QStringLiteral("ab")), 5);
    EXPECT_EQ(searchedFor(QString(120, u'q')), 5);
    identity.clear();
    EXPECT_EQ(searchedFor(QStringLiteral("signed out")), 0);
}

TEST_F(CatalogSearchTest, SameTextWithBlanksChangesNothing)
{
    controller.update(QStringLiteral("music"));
    QSignalSpy spy(&controller, &CatalogSearchController::changed);
    controller.update(QStringLiteral("  music "));
    EXPECT_EQ(spy.count(), 0);
    debounce();
    EXPECT_EQ(calls.size(), 5);
}

TEST_F(CatalogSearchTest, PagesMergeByIdKeepingTheFirstPosition)
{
    controller.update(QStringLiteral("music"));
    debounce();
    callsFor(QStringLiteral("users")).first().answer.complete(usersPage({QStringLiteral("u1"), QStringLiteral("u2")},
                                                                        QStringLiteral("c1"), true));
    EXPECT_TRUE(users().loaded);
    EXPECT_TRUE(users().hasMore);
    EXPECT_FALSE(users().loading);
    const QCoro::Task<void> more = controller.load(QStringLiteral("users"));
    ASSERT_EQ(callsFor(QStringLiteral("users")).size(), 2);
    EXPECT_EQ(callsFor(QStringLiteral("users")).last().cursor, QStringLiteral("c1"));
    callsFor(QStringLiteral("users")).last().answer.complete(
        usersPage({QStringLiteral("u2"), QStringLiteral("u3")}, std::nullopt, false, QStringLiteral("renamed")));
    EXPECT_EQ(idsOf(users()), (QStringList{QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("u3")}));
    EXPECT_EQ(std::get<TolvaneUser>(users().results[1]).username(), QStringLiteral("renamed"));
    // Loaded, no more pages, no error: nothing to ask.
    const QCoro::Task<void> again = controller.load(QStringLiteral("users"));
    EXPECT_EQ(callsFor(QStringLiteral("users")).size(), 2);
}

TEST_F(CatalogSearchTest, CursorThatDoesNotAdvanceIsAnErrorThatKeepsTheResults)
{
    controller.update(QStringLiteral("music"));
    debounce();
    callsFor(QStringLiteral("users")).first().answer.complete(usersPage({QStringLiteral("u1")}, QStringLiteral("c1"), true));
    const QCoro::Task<void> more = controller.load(QStringLiteral("users"));
    callsFor(QStringLiteral("users")).last().answer.complete(usersPage({QStringLiteral("u9")}, QStringLiteral("c1"), true));
    EXPECT_EQ(users().error, QStringLiteral("Не удалось загрузить результаты. Повторите попытку."));
    EXPECT_EQ(idsOf(users()), QStringList{QStringLiteral("u1")});
    EXPECT_EQ(users().cursor, QStringLiteral("c1"));
}

TEST_F(CatalogSearchTest, ExpiredCursorMarksTheScopeStaleAndTheNextLoadStartsOver)
{
    controller.update(QStringLiteral("music"));
    debounce();
    callsFor(QStringLiteral("users")).first().answer.complete(usersPage({QStringLiteral("u1")}, QStringLiteral("c1"), true));
    const QCoro::Task<void> second = controller.load(QStringLiteral("users"));
    callsFor(QStringLiteral("users")).last().answer.fail(std::make_exception_ptr(
        TolvaneApiException(400, QStringLiteral("Bad cursor"), JsonObject{{QStringLiteral("detail"), QStringLiteral("invalid_cursor")}})));
    EXPECT_TRUE(users().stale);
    EXPECT_EQ(users().error, QStringLiteral("Результаты устарели. Обновите поиск."));
    EXPECT_EQ(idsOf(users()), QStringList{QStringLiteral("u1")});
    const QCoro::Task<void> retry = controller.load(QStringLiteral("users"));
    ASSERT_EQ(callsFor(QStringLiteral("users")).size(), 3);
    EXPECT_FALSE(callsFor(QStringLiteral("users")).last().cursor.has_value());
    EXPECT_TRUE(users().results.isEmpty());
    callsFor(QStringLiteral("users")).last().answer.complete(usersPage({QStringLiteral("u7")}));
    EXPECT_EQ(idsOf(users()), QStringList{QStringLiteral("u7")});
    EXPECT_FALSE(users().error.has_value());
}

TEST_F(CatalogSearchTest, FailureTexts)
{
    struct Row {
        std::exception_ptr error;
        QString text;
        bool stale;
    };
    const std::vector<Row> rows{
        {std::make_exception_ptr(TolvaneApiException(429, QStringLiteral("throttled"))),
         QStringLiteral("Слишком много запросов. Подождите минуту и повторите."), false},
        {std::make_exception_ptr(TolvaneApiException(400, QStringLiteral("invalid_cursor: too old"))),
         QStringLiteral("Результаты устарели. Обновите поиск."), true},
        {std::make_exception_ptr(TolvaneApiException(404, QStringLiteral("invalid_cursor"))),
         QStringLiteral("Не удалось загрузить результаты. Повторите попытку."), false},
        {std::make_exception_ptr(FormatError(QStringLiteral("Invalid search response"))),
         QStringLiteral("Не удалось загрузить результаты. Повторите попытку."), false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        controller.update(QStringLiteral("query ") + QString::number(++n));
        debounce();
        callsFor(QStringLiteral("users")).last().answer.fail(row.error);
        EXPECT_EQ(users().error, row.text);
        EXPECT_EQ(users().stale, row.stale);
        EXPECT_FALSE(users().loading);
    }
}

TEST_F(CatalogSearchTest, LateAnswersChangeNothingAndNotifyNoOne)
{
    controller.update(QStringLiteral("first"));
    debounce();
    SearchCall old = callsFor(QStringLiteral("users")).first();
    controller.update(QStringLiteral("second"));
    QSignalSpy spy(&controller, &CatalogSearchController::changed);
    old.answer.complete(usersPage({QStringLiteral("stale")}));
    EXPECT_TRUE(users().results.isEmpty());
    EXPECT_EQ(spy.count(), 0);

    debounce();
    SearchCall beforeSignOut = callsFor(QStringLiteral("users")).last();
    identity = QStringLiteral("account-2");
    spy.clear();
    beforeSignOut.answer.complete(usersPage({QStringLiteral("other")}));
    EXPECT_TRUE(users().results.isEmpty());
    EXPECT_EQ(spy.count(), 0);

    identity = QStringLiteral("account-1");
    controller.update(QStringLiteral("third"));
    debounce();
    SearchCall beforeDispose = callsFor(QStringLiteral("users")).last();
    int notified = 0;
    QObject::connect(&controller, &CatalogSearchController::changed, [&notified] { ++notified; });
    controller.dispose();
    beforeDispose.answer.complete(usersPage({QStringLiteral("gone")}));
    EXPECT_TRUE(users().results.isEmpty());
    EXPECT_EQ(notified, 0);
    controller.update(QStringLiteral("after dispose"));
    debounce();
    EXPECT_EQ(callsFor(QStringLiteral("users")).size(), 3);
}

TEST_F(CatalogSearchTest, OneLoadPerScopeAtATime)
{
    controller.update(QStringLiteral("music"));
    debounce();
    const QCoro::Task<void> twice = controller.load(QStringLiteral("users"));
    EXPECT_EQ(callsFor(QStringLiteral("users")).size(), 1);
    const QCoro::Task<void> unknown = controller.load(QStringLiteral("stories"));
    EXPECT_EQ(calls.size(), 5);
}

} // namespace
} // namespace vesk
