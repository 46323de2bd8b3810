#include "core/api/catalog/catalog_search_page.h"
#include "core/json/json_parser.h"
#include "core/util/errors.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

JsonObject parse(const char* text)
{
    return parseJson(QByteArray(text)).toObject();
}

QString failure(const QString& scope, const char* text)
{
    try {
        (void)CatalogSearchPage::fromJson(scope, parse(text));
        return QStringLiteral("read");
    } catch (const FormatError& error) {
        return error.message();
    }
}

TEST(CatalogSearchPage, ReadsEachScopeWithItsRecordReader)
{
    struct Row {
        const char* scope;
        std::size_t index;
    };
    for (const Row& row : {Row{"users", 0}, Row{"vesks", 1}, Row{"shorts", 2}, Row{"posts", 3}, Row{"channel_posts", 4}}) {
        SCOPED_TRACE(row.scope);
        const QString scope = QString::fromLatin1(row.scope);
        const JsonObject json{{QStringLiteral("scope"), scope},
                              {QStringLiteral("results"), parseJson(QByteArray(R"([{"id":"a1"},{"id":"a2"}])"))},
                              {QStringLiteral("has_more"), true},
                              {QStringLiteral("next_cursor"), QStringLiteral("c2")}};
        const CatalogSearchPage page = CatalogSearchPage::fromJson(scope, json);
        ASSERT_EQ(page.results.size(), 2);
        EXPECT_EQ(page.results[0].index(), row.index);
        EXPECT_EQ(catalogSearchRecordId(page.results[0]), QStringLiteral("a1"));
        EXPECT_EQ(catalogSearchRecordId(page.results[1]), QStringLiteral("a2"));
        EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
        EXPECT_TRUE(page.hasMore);
    }
}

TEST(CatalogSearchPage, StrictAboutTheAnswer)
{
    const QString invalid = QStringLiteral("Invalid search response");
    EXPECT_EQ(failure(QStringLiteral("users"), R"({"scope":"vesks","results":[],"has_more":false})"), invalid);
    EXPECT_EQ(failure(QStringLiteral("users"), R"({"scope":"users","results":{},"has_more":false})"), invalid);
    EXPECT_EQ(failure(QStringLiteral("users"), R"({"scope":"users","results":[],"has_more":"false"})"), invalid);
    EXPECT_EQ(failure(QStringLiteral("users"), R"({"scope":"users","results":[],"has_more":0})"), invalid);
    EXPECT_EQ(failure(QStringLiteral("users"), R"({"scope":"users","results":[]})"), invalid);
    EXPECT_EQ(failure(QStringLiteral("users"), R"({"scope":"users","results":[1],"has_more":false})"), invalid);
    EXPECT_EQ(failure(QStringLiteral("users"), R"({"scope":"users","results":[],"has_more":true})"),
              QStringLiteral("Missing search cursor"));
    EXPECT_EQ(failure(QStringLiteral("users"), R"({"scope":"users","results":[],"has_more":true,"next_cursor":""})"),
              QStringLiteral("Missing search cursor"));
    EXPECT_EQ(failure(QStringLiteral("stories"), R"({"scope":"stories","results":[{"id":"s"}],"has_more":false})"),
              QStringLiteral("Unknown search scope"));
    EXPECT_EQ(failure(QStringLiteral("stories"), R"({"scope":"stories","results":[],"has_more":false})"),
              QStringLiteral("read"));
}

TEST(CatalogSearchPage, DropsResultsWithoutAnIdAndKeepsATrailingCursor)
{
    const CatalogSearchPage page = CatalogSearchPage::fromJson(
        QStringLiteral("users"),
        parse(R"({"scope":"users","results":[{"id":""},{"id":"u2"}],"has_more":false,"next_cursor":"tail"})"));
    ASSERT_EQ(page.results.size(), 1);
    EXPECT_EQ(catalogSearchRecordId(page.results[0]), QStringLiteral("u2"));
    EXPECT_EQ(page.nextCursor, QStringLiteral("tail"));
    EXPECT_FALSE(page.hasMore);
}

} // namespace
} // namespace vesk
