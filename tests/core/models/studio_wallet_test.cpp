#include "core/models/creator_studio_items.h"
#include "core/models/saved_collection_info.h"
#include "core/models/trash_item.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::jo;

namespace {

TEST(WalletSnapshot, WhichMapAndFirstPresentKey)
{
    struct Case {
        const char* json;
        qint64 spend, withdraw, hold, ad;
    };
    const Case cases[] = {
        {R"({"wallet":{"stars":5},"available_to_spend":99})", 5, 0, 0, 0},
        {R"({"wallet":[{"stars":5}],"stars":120})", 120, 0, 0, 0},
        {R"({"available_to_spend":0,"stars":120})", 0, 0, 0, 0},
        {R"({"available":"7","withdrawable":3,"hold":2.5,"creator_ad_balance":4})", 7, 3, 3, 4},
        {R"({"available_to_spend":null,"stars":1,"available_to_withdraw":8,"on_hold":1,"ad_balance":2,
             "advertising_balance":9})", 1, 8, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const WalletSnapshot w = WalletSnapshot::fromJson(jo(c.json));
        EXPECT_EQ(w.availableToSpend(), c.spend);
        EXPECT_EQ(w.availableToWithdraw(), c.withdraw);
        EXPECT_EQ(w.onHold(), c.hold);
        EXPECT_EQ(w.adBalance(), c.ad);
    }
}

TEST(CreatorInsights, SummaryAndRecent)
{
    const CreatorInsights i = CreatorInsights::fromJson(
        jo(R"({"summary":{"followers":10,"posts":"2","stories":1,"shorts":3},"recent":{"followers_gained":4}})"));
    EXPECT_EQ(i.followers(), 10);
    EXPECT_EQ(i.posts(), 2);
    EXPECT_EQ(i.stories(), 1);
    EXPECT_EQ(i.shorts(), 3);
    EXPECT_EQ(i.followersGained(), 4);
    EXPECT_EQ(CreatorInsights::fromJson(jo(R"({"summary":{"followers":1}})")).followersGained(), 0);
    EXPECT_EQ(CreatorInsights::fromJson(jo(R"({"followers":1})")), CreatorInsights());
    EXPECT_EQ(CreatorStudioSnapshot::fromJson(jo(R"({"requirements":[{"id":1},2]})")), CreatorStudioSnapshot());
}

TEST(SavedCollectionInfo, ContentKeysCountAndContains)
{
    const SavedCollectionInfo c = SavedCollectionInfo::fromJson(jo(R"({"id":3,"items":[
        {"kind":"post","content_id":42},{"kind":"post","content_id":" 42"},{"kind":"post"},{"content_id":1},
        {"kind":"Post","content_id":"9"},{"kind":" short","content_id":"s"}]})"));
    EXPECT_EQ(c.contentKeys(),
              (QStringList{QStringLiteral("post:42"), QStringLiteral("Post:9"), QStringLiteral(" short:s")}));
    EXPECT_EQ(c.itemCount(), 3);
    EXPECT_EQ(c.title(), QStringLiteral("Подборка"));
    EXPECT_EQ(c.emoji(), QStringLiteral("🔖"));
    EXPECT_TRUE(c.contains(QStringLiteral("post"), JsonValue(42)));
    EXPECT_TRUE(c.contains(QStringLiteral("post"), JsonValue(QStringLiteral("42"))));
    EXPECT_FALSE(c.contains(QStringLiteral("short"), JsonValue(42)));
    EXPECT_FALSE(c.contains(QStringLiteral("post"), JsonValue(QStringLiteral("9"))));

    EXPECT_EQ(SavedCollectionInfo::fromJson(jo(R"({"items_count":10,"items":[{"kind":"post","content_id":1}]})"))
                  .itemCount(),
              10);
    EXPECT_EQ(SavedCollectionInfo::fromJson(jo(R"({"items":{"kind":"post"}})")).itemCount(), 0);
}

TEST(TrashItem, ReaderDefaults)
{
    const TrashItem t = TrashItem::fromJson(jo(R"({"type":"post","id":" 5 "})"));
    EXPECT_EQ(t.type(), QStringLiteral("post"));
    EXPECT_EQ(t.id(), QStringLiteral(" 5 "));
    EXPECT_EQ(t.title(), QStringLiteral("Без названия"));
    EXPECT_FALSE(t.canRestore());
    EXPECT_FALSE(t.restoreUntil());
    const TrashItem r = TrashItem::fromJson(
        jo(R"({"type":"short","id":7,"title":"Клип","can_restore":"yes","restore_until":"2024-05-01T10:00:00+03:00"})"));
    EXPECT_EQ(r.id(), QStringLiteral("7"));
    EXPECT_TRUE(r.canRestore());
    ASSERT_TRUE(r.restoreUntil());
    EXPECT_EQ(r.restoreUntil()->toIso8601Utc(), QStringLiteral("2024-05-01T07:00:00.000000Z"));
}

} // namespace
