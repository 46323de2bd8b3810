#include "core/crypto/canonical_json.h"

#include "core/json/json_write_parts.h"
#include "core/json/json_writer.h"

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

void writeCanonical(QByteArray& out, const JsonValue& value)
{
    switch (value.type()) {
    case JsonValue::Type::Array: {
        out.append('[');
        bool first = true;
        for (const JsonValue& item : value.toArray()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            writeCanonical(out, item);
        }
        out.append(']');
        return;
    }
    case JsonValue::Type::Object: {
        const JsonObject& object = value.toObject();
        std::vector<const JsonObject::Entry*> entries;
        entries.reserve(size_t(object.size()));
        for (const JsonObject::Entry& entry : object) {
            entries.push_back(&entry);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const JsonObject::Entry* a, const JsonObject::Entry* b) { return a->key < b->key; });
        out.append('{');
        bool first = true;
        for (const JsonObject::Entry* entry : entries) {
            if (!first) {
                out.append(',');
            }
            first = false;
            json_detail::appendQuoted(out, entry->key);
            out.append(':');
            writeCanonical(out, entry->value);
        }
        out.append('}');
        return;
    }
    default:
        // A scalar reads the same in both forms: the ordered writer's.
        out.append(writeJson(value));
        return;
    }
}

} // namespace

QByteArray canonicalJsonUtf8(const JsonValue& value)
{
    QByteArray out;
    writeCanonical(out, value);
    return out;
}

JsonArray jsonByteList(QByteArrayView bytes)
{
    std::vector<JsonValue> values;
    values.reserve(size_t(bytes.size()));
    for (const char byte : bytes) {
        values.emplace_back(int(static_cast<unsigned char>(byte)));
    }
    return JsonArray(std::move(values));
}

} // namespace vesk
