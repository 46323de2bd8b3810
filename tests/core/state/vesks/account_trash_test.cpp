#include "core/state/vesks/account_trash.h"
#include "tests/core/state/vesks/vesks_fixture.h"

namespace vesk::test {
namespace {

// Vesk and content parts whose reloads count themselves and can fail.
class ReloadingVesks final : public NeutralAppStateVesks {
public:
    QCoro::Task<void> loadVesks() override
    {
        ++loads;
        if (fail) {
            throw StateError(QStringLiteral("vesks down"));
        }
        co_return;
    }
    int loads = 0;
    bool fail = false;
};

class ReloadingContent final : public NeutralAppStateContent {
public:
    QCoro::Task<void> loadProfileContent() override
    {
        ++loads;
        co_return;
    }
    int loads = 0;
};

class AccountTrashTest : public VesksFixture {
protected:
    ReloadingVesks reloadingVesks;
    ReloadingContent reloadingContent;
    AccountTrash trash{host, security, reloadingVesks, reloadingContent};
    const QString kTrash = QStringLiteral("/api/social/trash/");
};

TrashItem entry(const QString& type, const QString& id)
{
    TrashItem::Fields fields;
    fields.type = type;
    fields.id = id;
    return TrashItem(fields);
}

QStringList titlesOf(const QList<TrashItem>& items)
{
    QStringList titles;
    for (const TrashItem& item : items) {
        titles.append(item.title());
    }
    return titles;
}

TEST_F(AccountTrashTest, PagesAppendAndAnEntryReturnedAgainReplacesItsPlace)
{
    service.enqueue("GET", kTrash, ScriptedResponse::json(200, R"({"results":[
        {"type":"post","id":"1","title":"One"},{"type":"short","id":"1","title":"Clip"}],"next_cursor":"c 1","has_more":true})"));
    service.enqueue("GET", kTrash, ScriptedResponse::json(200, R"({"results":[
        {"type":"post","id":"1","title":"One again"},{"type":"story","id":"2"}],"next_cursor":"c2","has_more":true})"));
    blockingWait(trash.loadTrash());
    EXPECT_TRUE(trash.trashHasMore());
    EXPECT_EQ(trash.trashNextCursor(), QStringLiteral("c 1"));
    blockingWait(trash.loadTrash(true));
    EXPECT_EQ(titlesOf(trash.trashItems()), QStringList({QStringLiteral("One again"), QStringLiteral("Clip"),
                                                         QStringLiteral("Без названия")}));
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].rawQuery, QByteArray("limit=50"));
    EXPECT_EQ(service.requests()[1].rawQuery, QByteArray("limit=50&cursor=c%201"));
    EXPECT_FALSE(trash.trashLoading());
    EXPECT_EQ(trash.trashGeneration(), 2);
}

TEST_F(AccountTrashTest, ACursorThatRepeatsEndsPagingAndLoadMoreWithoutACursorSendsNothing)
{
    blockingWait(trash.loadTrash(true));
    EXPECT_TRUE(service.requests().isEmpty());
    service.enqueue("GET", kTrash, ScriptedResponse::json(200, R"({"results":[],"next_cursor":"c1","has_more":true})"));
    service.enqueue("GET", kTrash, ScriptedResponse::json(200, R"({"results":[],"next_cursor":"c1","has_more":true})"));
    blockingWait(trash.loadTrash());
    blockingWait(trash.loadTrash(true));
    EXPECT_FALSE(trash.trashHasMore());
    blockingWait(trash.loadTrash(true));
    EXPECT_EQ(service.requests().size(), 2);
}

TEST_F(AccountTrashTest, OnlyOneLoadRunsAndAFailureKeepsTheEntries)
{
    service.enqueue("GET", kTrash, ScriptedResponse::json(200, R"({"results":[{"type":"post","id":"1"}]})"));
    blockingWait(trash.loadTrash());
    service.on("GET", kTrash, ScriptedResponse::held(ScriptedResponse::json(500, R"({"detail":"down"})")));
    TaskProbe<void> load(trash.loadTrash());
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_TRUE(trash.trashLoading());
    blockingWait(trash.loadTrash());
    EXPECT_EQ(service.requests().size(), 2);
    service.releaseHeld();
    ASSERT_TRUE(load.wait());
    EXPECT_EQ(trash.trashItems().size(), 1);
    EXPECT_EQ(trash.trashError(), QStringLiteral("Не удалось загрузить корзину."));
    EXPECT_EQ(host.message, QStringLiteral("Не удалось загрузить корзину."));
    EXPECT_EQ(host.error(), std::optional<QString>(QStringLiteral("TolvaneApiException(500): down")));
    EXPECT_FALSE(trash.trashLoading());
}

TEST_F(AccountTrashTest, RestoringWhileAPageLoadsDropsThatPageAndEndsTheLoading)
{
    service.enqueue("GET", kTrash, ScriptedResponse::json(200, R"({"results":[{"type":"post","id":"1"},{"type":"vesk","id":"v/1"}]})"));
    blockingWait(trash.loadTrash());
    service.on("GET", kTrash, ScriptedResponse::held(ScriptedResponse::json(200, R"({"results":[{"type":"story","id":"9"}]})")));
    service.on("POST", QStringLiteral("*"), ScriptedResponse::json(200, "{}"));
    TaskProbe<void> load(trash.loadTrash());
    ASSERT_TRUE(service.waitForHeld(1));
    reloadingVesks.unavailable = {QStringLiteral("v/1")};
    TaskProbe<bool> restored(trash.restoreTrashItem(trash.trashItems()[1]));
    EXPECT_EQ(host.message, QStringLiteral("Восстанавливаем..."));
    ASSERT_TRUE(restored.wait());
    EXPECT_TRUE(restored.value());
    EXPECT_FALSE(trash.trashLoading());
    EXPECT_EQ(service.requests().last().rawPath, QByteArray("/api/social/trash/vesk/v%2F1/restore/"));
    EXPECT_TRUE(reloadingVesks.unavailable.isEmpty());
    EXPECT_EQ(reloadingVesks.listRevision, 1);
    EXPECT_EQ(reloadingVesks.veskRevisions.value(QStringLiteral("v/1")), 1);
    EXPECT_EQ(reloadingVesks.loads, 1);
    EXPECT_EQ(reloadingContent.loads, 1);
    EXPECT_EQ(host.message, QStringLiteral("Восстановлено."));
    service.releaseHeld();
    ASSERT_TRUE(load.wait());
    ASSERT_EQ(trash.trashItems().size(), 1);
    EXPECT_EQ(trash.trashItems()[0].type(), QStringLiteral("post"));
}

TEST_F(AccountTrashTest, RestoringAPostLiftsItsDeletionMarks)
{
    service.on("POST", QStringLiteral("*"), ScriptedResponse::json(200, "{}"));
    reloadingContent.deletedPostIds = {QStringLiteral("p1"), QStringLiteral("p2")};
    reloadingContent.deletedPublicationKeys = {QStringLiteral("post:p1")};
    ASSERT_TRUE(blockingWait(trash.restoreTrashItem(entry(QStringLiteral("post"), QStringLiteral("p1")))));
    EXPECT_EQ(reloadingContent.deletedPostIds, QSet<QString>({QStringLiteral("p2")}));
    EXPECT_TRUE(reloadingContent.deletedPublicationKeys.isEmpty());
}

TEST_F(AccountTrashTest, AFailedReloadAfterARestoreOnlySetsTheErrorText)
{
    service.on("POST", QStringLiteral("*"), ScriptedResponse::json(200, "{}"));
    reloadingVesks.fail = true;
    TaskProbe<bool> restored(trash.restoreTrashItem(entry(QStringLiteral("short"), QStringLiteral("s1"))));
    ASSERT_TRUE(restored.wait());
    EXPECT_TRUE(restored.value());
    EXPECT_EQ(host.message, QStringLiteral("Восстановлено."));
    EXPECT_EQ(host.error(), std::optional<QString>(QStringLiteral("Bad state: vesks down")));
    EXPECT_EQ(reloadingContent.loads, 1);
}

TEST_F(AccountTrashTest, ARefusedRestoreKeepsTheEntryAndShowsTheFriendlyText)
{
    service.enqueue("GET", kTrash, ScriptedResponse::json(200, R"({"results":[{"type":"post","id":"1"}]})"));
    blockingWait(trash.loadTrash());
    service.on("POST", QStringLiteral("*"), ScriptedResponse::json(410, R"({"detail":"Срок восстановления истёк"})"));
    EXPECT_FALSE(blockingWait(trash.restoreTrashItem(trash.trashItems()[0])));
    EXPECT_EQ(trash.trashItems().size(), 1);
    EXPECT_EQ(host.message, QStringLiteral("Срок восстановления истёк"));
    EXPECT_EQ(reloadingVesks.loads, 0);
    EXPECT_FALSE(blockingWait(trash.restoreTrashItem(entry(QString(), QStringLiteral("1")))));
    EXPECT_FALSE(blockingWait(trash.restoreTrashItem(entry(QStringLiteral(".."), QStringLiteral("1")))));
    EXPECT_EQ(service.requests().size(), 2);
}

TEST_F(AccountTrashTest, ARestoreWhoseAccountChangedChangesNothing)
{
    service.enqueue("GET", kTrash, ScriptedResponse::json(200, R"({"results":[{"type":"post","id":"1"}]})"));
    blockingWait(trash.loadTrash());
    service.on("POST", QStringLiteral("*"), ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    TaskProbe<bool> restored(trash.restoreTrashItem(trash.trashItems()[0]));
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(restored.wait());
    EXPECT_FALSE(restored.value());
    EXPECT_EQ(trash.trashItems().size(), 1);
    EXPECT_EQ(reloadingVesks.loads, 0);
    trash.reset();
    EXPECT_TRUE(trash.trashItems().isEmpty());
    EXPECT_EQ(trash.trashGeneration(), 2);
}

} // namespace
} // namespace vesk::test
