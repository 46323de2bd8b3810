#include "core/state/state_json.h"

#include "core/models/json_readers.h"
#include "core/util/uuid.h"
#include "core/util/random_source.h"

#include <array>

namespace vesk::state {

JsonObject map(const JsonValue& value)
{
    return value.toObject();
}

QList<JsonObject> list(const JsonValue& value)
{
    QList<JsonObject> objects;
    if (!value.isArray()) {
        return objects;
    }
    for (const JsonValue& element : value.toArray()) {
        if (element.isObject()) {
            objects.append(element.toObject());
        }
    }
    return objects;
}

qint64 asInt(const JsonValue& value, qint64 fallback)
{
    return models::readInt(value, fallback);
}

bool payloadBool(const JsonValue& value, bool fallback)
{
    switch (value.type()) {
    case JsonValue::Type::Bool:
        return value.toBool();
    case JsonValue::Type::Int:
    case JsonValue::Type::Double:
        return value.toDouble() != 0.0;
    case JsonValue::Type::String: {
        const QString text = value.toString().trimmed().toLower();
        if (text == u"true" || text == u"1" || text == u"yes") {
            return true;
        }
        if (text == u"false" || text == u"0" || text == u"no") {
            return false;
        }
        return fallback;
    }
    default:
        return fallback;
    }
}

QList<JsonObject> responseItems(const JsonObject& answer, const QStringList& keys)
{
    for (const QStringView container : {u"results", u"items", u"data"}) {
        const JsonValue& value = answer.value(container);
        if (QList<JsonObject> items = list(value); !items.isEmpty()) {
            return items;
        }
        const JsonObject& inner = value.toObject();
        if (inner.isEmpty()) {
            continue;
        }
        for (const QString& key : keys) {
            if (QList<JsonObject> items = list(inner.value(key)); !items.isEmpty()) {
                return items;
            }
        }
    }
    for (const QString& key : keys) {
        if (QList<JsonObject> items = list(answer.value(key)); !items.isEmpty()) {
            return items;
        }
    }
    return {};
}

QString randomUuidV4(RandomSource& random)
{
    return vesk::randomUuidV4(random);
}

} // namespace vesk::state
