#pragma once

#include "core/api/catalog/catalog_search_page.h"

namespace vesk {

// The result state of one search scope as the results view reads it.
struct CatalogSearchSource {
    QList<CatalogSearchRecord> results;
    std::optional<QString> cursor;
    // A Russian text for the view, with its retry action.
    std::optional<QString> error;
    bool loading = false;
    bool loaded = false;
    bool hasMore = false;
    // The service said the cursor is no longer valid: the next load starts over.
    bool stale = false;
    int loadSerial = 0;
};

} // namespace vesk
