#pragma once

#include "core/json/json_value.h"
#include "core/models/creator_channel_post_item.h"
#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace vesk {

// One result of a catalog search: the record of its scope.
using CatalogSearchRecord = std::variant<TolvaneUser, VeskItem, ShortItem, PostItem, CreatorChannelPostItem>;

[[nodiscard]] QString catalogSearchRecordId(const CatalogSearchRecord& record);

// "users", "vesks", "shorts", "posts", "channel_posts", in this order.
[[nodiscard]] const QStringList& catalogSearchScopes();

// One page of one scope's results, read strictly: a page that does not
// answer the question asked is a format error, not an empty result.
struct CatalogSearchPage {
    QList<CatalogSearchRecord> results;
    std::optional<QString> nextCursor;
    bool hasMore = false;

    // Throws FormatError "Invalid search response", "Missing search cursor"
    // or "Unknown search scope".
    [[nodiscard]] static CatalogSearchPage fromJson(const QString& scope, const JsonObject& json);
};

} // namespace vesk
