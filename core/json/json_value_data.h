#pragma once

// Storage behind JsonValue, JsonArray and JsonObject; only their sources see it.

#include "core/json/json_value.h"

#include <QHash>
#include <QSharedData>

namespace vesk {

struct JsonStringData : QSharedData {
    explicit JsonStringData(QString value) : text(std::move(value)) {}
    QString text;
};

struct JsonArrayData : QSharedData {
    JsonArrayData() = default;
    explicit JsonArrayData(std::vector<JsonValue> v) : values(std::move(v)) {}
    std::vector<JsonValue> values;
};

struct JsonObjectData : QSharedData {
    // Objects up to this size are searched linearly; larger ones keep an index.
    static constexpr qsizetype kLinearLimit = 8;

    std::vector<JsonObject::Entry> entries;
    // Views into the keys of `entries`. A moved or copied QString keeps its
    // character buffer, so the views stay valid while the entries live.
    QHash<QStringView, qsizetype> index;

    [[nodiscard]] qsizetype indexOf(QStringView key) const noexcept;
    void rebuildIndex();
};

} // namespace vesk
