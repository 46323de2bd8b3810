#include "core/api/catalog/catalog_search_page.h"

#include "core/util/errors.h"

namespace vesk {

namespace {

[[noreturn]] void invalid()
{
    throw FormatError(QStringLiteral("Invalid search response"));
}

CatalogSearchRecord readRecord(const QString& scope, const JsonObject& json)
{
    if (scope == u"users") {
        return TolvaneUser::fromJson(json);
    }
    if (scope == u"vesks") {
        return VeskItem::fromJson(json);
    }
    if (scope == u"shorts") {
        return ShortItem::fromJson(json);
    }
    if (scope == u"posts") {
        return PostItem::fromJson(json);
    }
    if (scope == u"channel_posts") {
        return CreatorChannelPostItem::fromJson(json);
    }
    throw FormatError(QStringLiteral("Unknown search scope"));
}

} // namespace

QString catalogSearchRecordId(const CatalogSearchRecord& record)
{
    return std::visit([](const auto& item) { return item.id(); }, record);
}

const QStringList& catalogSearchScopes()
{
    static const QStringList scopes{QStringLiteral("users"), QStringLiteral("vesks"), QStringLiteral("shorts"),
                                    QStringLiteral("posts"), QStringLiteral("channel_posts")};
    return scopes;
}

CatalogSearchPage CatalogSearchPage::fromJson(const QString& scope, const JsonObject& json)
{
    const JsonValue& results = json.value(u"results");
    const JsonValue& answeredScope = json.value(u"scope");
    const JsonValue& hasMore = json.value(u"has_more");
    if (!results.isArray() || !answeredScope.isString() || answeredScope.toString() != scope || !hasMore.isBool()) {
        invalid();
    }
    const JsonValue& cursor = json.value(u"next_cursor");
    if (hasMore.toBool() && (!cursor.isString() || cursor.toString().isEmpty())) {
        throw FormatError(QStringLiteral("Missing search cursor"));
    }
    CatalogSearchPage page;
    for (const JsonValue& element : results.toArray()) {
        if (!element.isObject()) {
            invalid();
        }
        CatalogSearchRecord record = readRecord(scope, element.toObject());
        if (!catalogSearchRecordId(record).isEmpty()) {
            page.results.append(std::move(record));
        }
    }
    if (cursor.isString()) {
        page.nextCursor = cursor.toString();
    }
    page.hasMore = hasMore.toBool();
    return page;
}

} // namespace vesk
