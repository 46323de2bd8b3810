#include "core/json/json_value.h"

#include "core/json/json_value_data.h"

#include <new>
#include <utility>

namespace vesk {

JsonValue::JsonValue(QString value) : m_type(Type::String), m_string(new JsonStringData(std::move(value)))
{
    m_string->ref.ref();
}

JsonValue::JsonValue(JsonArray value) noexcept : m_type(Type::Array)
{
    new (&m_array) JsonArray(std::move(value));
}

JsonValue::JsonValue(JsonObject value) noexcept : m_type(Type::Object)
{
    new (&m_object) JsonObject(std::move(value));
}

JsonValue::JsonValue(const JsonValue& other) noexcept : m_type(Type::Null)
{
    copyFrom(other);
}

JsonValue::JsonValue(JsonValue&& other) noexcept : m_type(Type::Null)
{
    moveFrom(std::move(other));
}

JsonValue& JsonValue::operator=(const JsonValue& other) noexcept
{
    if (this != &other) {
        // Hold the other value first: it may live inside this one.
        JsonValue keep(other);
        release();
        moveFrom(std::move(keep));
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    if (this != &other) {
        JsonValue keep(std::move(other));
        release();
        moveFrom(std::move(keep));
    }
    return *this;
}

JsonValue::~JsonValue()
{
    release();
}

void JsonValue::release() noexcept
{
    switch (m_type) {
    case Type::String:
        if (!m_string->ref.deref()) {
            delete m_string;
        }
        break;
    case Type::Array:
        m_array.~JsonArray();
        break;
    case Type::Object:
        m_object.~JsonObject();
        break;
    default:
        break;
    }
    m_type = Type::Null;
    m_int = 0;
}

void JsonValue::copyFrom(const JsonValue& other) noexcept
{
    switch (other.m_type) {
    case Type::Null:
        m_int = 0;
        break;
    case Type::Bool:
        m_bool = other.m_bool;
        break;
    case Type::Int:
        m_int = other.m_int;
        break;
    case Type::Double:
        m_double = other.m_double;
        break;
    case Type::String:
        m_string = other.m_string;
        m_string->ref.ref();
        break;
    case Type::Array:
        new (&m_array) JsonArray(other.m_array);
        break;
    case Type::Object:
        new (&m_object) JsonObject(other.m_object);
        break;
    }
    m_type = other.m_type;
}

void JsonValue::moveFrom(JsonValue&& other) noexcept
{
    switch (other.m_type) {
    case Type::String:
        m_string = std::exchange(other.m_string, nullptr);
        m_type = Type::String;
        other.m_type = Type::Null;
        other.m_int = 0;
        break;
    case Type::Array:
        new (&m_array) JsonArray(std::move(other.m_array));
        m_type = Type::Array;
        other.release();
        break;
    case Type::Object:
        new (&m_object) JsonObject(std::move(other.m_object));
        m_type = Type::Object;
        other.release();
        break;
    default:
        copyFrom(other);
        break;
    }
}

double JsonValue::toDouble(double def) const noexcept
{
    switch (m_type) {
    case Type::Int:
        return static_cast<double>(m_int);
    case Type::Double:
        return m_double;
    default:
        return def;
    }
}

QString JsonValue::toString(const QString& def) const
{
    return isString() ? m_string->text : def;
}

const JsonArray& JsonValue::toArray() const noexcept
{
    static const JsonArray empty;
    return isArray() ? m_array : empty;
}

const JsonObject& JsonValue::toObject() const noexcept
{
    static const JsonObject empty;
    return isObject() ? m_object : empty;
}

const JsonValue& JsonValue::operator[](QStringView key) const noexcept
{
    return isObject() ? m_object.value(key) : null();
}

const JsonValue& JsonValue::operator[](qsizetype index) const noexcept
{
    return isArray() ? m_array.at(index) : null();
}

const JsonValue& JsonValue::null() noexcept
{
    static const JsonValue value;
    return value;
}

bool operator==(const JsonValue& a, const JsonValue& b)
{
    if (a.m_type != b.m_type) {
        return false;
    }
    switch (a.m_type) {
    case JsonValue::Type::Null:
        return true;
    case JsonValue::Type::Bool:
        return a.m_bool == b.m_bool;
    case JsonValue::Type::Int:
        return a.m_int == b.m_int;
    case JsonValue::Type::Double:
        return a.m_double == b.m_double;
    case JsonValue::Type::String:
        return a.m_string == b.m_string || a.m_string->text == b.m_string->text;
    case JsonValue::Type::Array:
        return a.m_array == b.m_array;
    case JsonValue::Type::Object:
        return a.m_object == b.m_object;
    }
    return false;
}

static_assert(sizeof(JsonValue) == 16, "JsonValue should stay two words");

} // namespace vesk
