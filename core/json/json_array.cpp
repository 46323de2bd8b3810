#include "core/json/json_value.h"

#include "core/json/json_value_data.h"

#include <algorithm>
#include <utility>

namespace vesk {

JsonArray::JsonArray() noexcept = default;

JsonArray::JsonArray(std::initializer_list<JsonValue> values)
{
    if (values.size() > 0) {
        d = new JsonArrayData(std::vector<JsonValue>(values));
    }
}

JsonArray::JsonArray(std::vector<JsonValue> values)
{
    if (!values.empty()) {
        d = new JsonArrayData(std::move(values));
    }
}

JsonArray::JsonArray(const JsonArray& other) noexcept = default;
JsonArray::JsonArray(JsonArray&& other) noexcept = default;
JsonArray& JsonArray::operator=(const JsonArray& other) noexcept = default;
JsonArray& JsonArray::operator=(JsonArray&& other) noexcept = default;
JsonArray::~JsonArray() = default;

qsizetype JsonArray::size() const noexcept
{
    return d ? static_cast<qsizetype>(d->values.size()) : 0;
}

const JsonValue& JsonArray::at(qsizetype index) const noexcept
{
    if (index < 0 || index >= size()) {
        return JsonValue::null();
    }
    return d->values[static_cast<std::size_t>(index)];
}

void JsonArray::append(JsonValue value)
{
    detach();
    d->values.push_back(std::move(value));
}

JsonArray::const_iterator JsonArray::begin() const noexcept
{
    return d ? d->values.data() : nullptr;
}

JsonArray::const_iterator JsonArray::end() const noexcept
{
    return d ? d->values.data() + d->values.size() : nullptr;
}

void JsonArray::detach()
{
    if (!d) {
        d = new JsonArrayData;
    } else {
        d.detach();
    }
}

bool operator==(const JsonArray& a, const JsonArray& b)
{
    if (a.d == b.d) {
        return true;
    }
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace vesk
