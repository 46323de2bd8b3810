#include "core/json/json_value.h"

#include "core/json/json_value_data.h"

#include <utility>

namespace vesk {

qsizetype JsonObjectData::indexOf(QStringView key) const noexcept
{
    if (!index.isEmpty()) {
        return index.value(key, -1);
    }
    const qsizetype count = static_cast<qsizetype>(entries.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (QStringView(entries[static_cast<std::size_t>(i)].key) == key) {
            return i;
        }
    }
    return -1;
}

void JsonObjectData::rebuildIndex()
{
    index.clear();
    if (static_cast<qsizetype>(entries.size()) <= kLinearLimit) {
        return;
    }
    index.reserve(static_cast<qsizetype>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        index.insert(QStringView(entries[i].key), static_cast<qsizetype>(i));
    }
}

JsonObject::JsonObject() noexcept = default;

JsonObject::JsonObject(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries) {
        insert(entry.key, entry.value);
    }
}

JsonObject::JsonObject(const JsonObject& other) noexcept = default;
JsonObject::JsonObject(JsonObject&& other) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject& other) noexcept = default;
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;
JsonObject::~JsonObject() = default;

qsizetype JsonObject::size() const noexcept
{
    return d ? static_cast<qsizetype>(d->entries.size()) : 0;
}

const JsonValue* JsonObject::find(QStringView key) const noexcept
{
    if (!d) {
        return nullptr;
    }
    const qsizetype i = d->indexOf(key);
    return i < 0 ? nullptr : &d->entries[static_cast<std::size_t>(i)].value;
}

const JsonValue& JsonObject::value(QStringView key) const noexcept
{
    const JsonValue* found = find(key);
    return found ? *found : JsonValue::null();
}

void JsonObject::insert(QString key, JsonValue value)
{
    detach();
    const qsizetype existing = d->indexOf(key);
    if (existing >= 0) {
        d->entries[static_cast<std::size_t>(existing)].value = std::move(value);
        return;
    }
    d->entries.push_back(Entry{std::move(key), std::move(value)});
    const qsizetype count = static_cast<qsizetype>(d->entries.size());
    if (count == JsonObjectData::kLinearLimit + 1) {
        d->rebuildIndex();
    } else if (count > JsonObjectData::kLinearLimit) {
        d->index.insert(QStringView(d->entries.back().key), count - 1);
    }
}

void JsonObject::remove(QStringView key)
{
    if (!d || d->indexOf(key) < 0) {
        return;
    }
    detach();
    const qsizetype i = d->indexOf(key);
    d->entries.erase(d->entries.begin() + i);
    d->rebuildIndex();
}

QStringList JsonObject::keys() const
{
    QStringList result;
    result.reserve(size());
    for (const Entry& entry : *this) {
        result.append(entry.key);
    }
    return result;
}

JsonObject::const_iterator JsonObject::begin() const noexcept
{
    return d ? d->entries.data() : nullptr;
}

JsonObject::const_iterator JsonObject::end() const noexcept
{
    return d ? d->entries.data() + d->entries.size() : nullptr;
}

void JsonObject::detach()
{
    if (!d) {
        d = new JsonObjectData;
    } else if (d->ref.loadRelaxed() != 1) {
        d.detach();
    }
}

bool operator==(const JsonObject& a, const JsonObject& b)
{
    if (a.d == b.d) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    for (const JsonObject::Entry& entry : a) {
        const JsonValue* other = b.find(entry.key);
        if (!other || !(*other == entry.value)) {
            return false;
        }
    }
    return true;
}

} // namespace vesk
